// TextConsole: text in the character cells of the graphics surface.
//
// Glyphs of `font_8x8` are painted straight into the surface's raster, one
// byte of text per cell, all 64 pixels of a cell written (glyph pixels in the
// text colour, the rest colour 0). Text ignores the viewport, the world
// window and the last point. No cursor mark is ever drawn: the cursor is just
// the cell where the next character goes.
//
// Refused arguments throw RunTimeError 5 and change nothing.
#pragma once

#include "display/font_8x8.h"
#include "display/glyph_row.h"
#include "display/graphics_surface.h"

#include <cstdint>
#include <span>

namespace display {

class TextConsole {
public:
    explicit TextConsole(GraphicsSurface& surface);
    ~TextConsole();
    TextConsole(TextConsole const&) = delete;
    TextConsole& operator=(TextConsole const&) = delete;

    // Rows scroll_top..scroll_bottom and text_rows itself; columns 1..text_columns.
    void locate(std::int16_t row, std::int16_t column);
    // 0..15.
    void set_text_colour(std::int16_t colour);
    // Paints `text` from the cursor on and ends the line. A text that does not
    // fit in the rest of the row starts on the next one, unless it is printed
    // from column 1.
    void print_line(std::span<std::uint8_t const> text);
    // print_line of the one-byte text `byte`, without the loop over a text:
    // the banner's print, once per main-loop iteration.
    void print_character_line(std::uint8_t byte);
    // locate(row, column), set_text_colour(colour) and
    // print_character_line(byte) in a row, as the banner prints each step:
    // the same refusals, cursor, colour and pixels, from the arguments at
    // hand instead of read back after the colour's store (a byte store may
    // alias the cursor, so the compiler would read it again).
    void print_character_line_at(std::int16_t row, std::int16_t column, std::int16_t colour, std::uint8_t byte);

    std::int16_t cursor_row() const { return m_cursor.row; }
    std::int16_t cursor_column() const { return m_cursor.column; }

    // The steps of print_line, public so that they can be checked on their own.
    void end_line();
    void scroll_text_up();
    void paint_glyph(std::uint8_t byte, std::int16_t row, std::int16_t column, std::uint8_t colour);

private:
    [[noreturn]] static void refuse_locate();
    [[noreturn]] static void refuse_text_colour();
    // paint_glyph without the checks, for a cell known to be on the grid.
    void paint_cell(std::uint8_t byte, std::int16_t row, std::int16_t column, std::uint8_t colour);
    // paint_cell in the 14-pixel cells of the 25-row grid.
    void paint_tall_cell(std::uint8_t byte, std::int16_t row, std::int16_t column, std::uint8_t colour);

    GraphicsSurface& m_surface;
    TextCursor m_cursor;
};

// The banner calls these once an iteration: inline.

inline void TextConsole::locate(std::int16_t row, std::int16_t column)
{
    bool const row_ok
        = (row >= m_surface.scroll_top() && row <= m_surface.scroll_bottom()) || row == m_surface.text_rows();
    bool const column_ok = column >= 1 && column <= m_surface.text_columns();
    if (!row_ok || !column_ok)
        refuse_locate();
    m_cursor = TextCursor { row, column };
}

inline void TextConsole::set_text_colour(std::int16_t colour)
{
    if (colour < 0 || colour > 15)
        refuse_text_colour();
    m_surface.set_foreground_colour(static_cast<std::uint8_t>(colour));
}

inline void TextConsole::print_character_line(std::uint8_t byte)
{
    // print_line's room check and its check before the byte come to this
    // one for a single byte.
    if (m_cursor.column > m_surface.text_columns())
        end_line();
    // The cursor is on the grid and the colour in range: locate and
    // set_text_colour saw to it.
    paint_cell(byte, m_cursor.row, m_cursor.column, m_surface.foreground_colour());
    ++m_cursor.column;
    end_line();
}

inline void TextConsole::print_character_line_at(
    std::int16_t row, std::int16_t column, std::int16_t colour, std::uint8_t byte)
{
    std::int16_t const text_rows = m_surface.text_rows();
    std::int16_t const scroll_bottom = m_surface.scroll_bottom();
    bool const row_ok = (row >= m_surface.scroll_top() && row <= scroll_bottom) || row == text_rows;
    bool const column_ok = column >= 1 && column <= m_surface.text_columns();
    if (!row_ok || !column_ok)
        refuse_locate();
    m_cursor = TextCursor { row, column };
    if (colour < 0 || colour > 15)
        refuse_text_colour();
    auto const colour_byte = static_cast<std::uint8_t>(colour);
    m_surface.set_foreground_colour(colour_byte);
    // The cursor is on the grid, so print_character_line's room check
    // passes; the cell, then its line end.
    paint_cell(byte, row, column, colour_byte);
    std::int16_t const line_row = row == text_rows ? scroll_bottom : row;
    if (line_row == scroll_bottom) {
        m_cursor = TextCursor { line_row, 1 };
        scroll_text_up();
    } else {
        m_cursor = TextCursor { static_cast<std::int16_t>(line_row + 1), 1 };
    }
}

inline void TextConsole::end_line()
{
    m_cursor.column = 1;
    if (m_cursor.row == m_surface.text_rows())
        m_cursor.row = m_surface.scroll_bottom();
    if (m_cursor.row == m_surface.scroll_bottom())
        scroll_text_up();
    else
        ++m_cursor.row;
}

inline void TextConsole::paint_cell(std::uint8_t byte, std::int16_t row, std::int16_t column, std::uint8_t colour)
{
    if (m_surface.cell_height() != short_cell_height) {
        paint_tall_cell(byte, row, column, colour);
        return;
    }
    // The intro's 8x8 cells lie wholly on the raster.
    std::array<std::uint64_t, 8> const& patterns = glyph_patterns[byte];
    int const left = text_cell_width * (column - 1);
    int const top = short_cell_height * (row - 1);
    // The bookkeeping first: the byte writes may alias any member.
    m_surface.note_pixels_changed({ static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
        static_cast<std::int16_t>(left + 7), static_cast<std::int16_t>(top + 7) });
    std::uint8_t* const cell = m_surface.raster_for_text().data() + top * raster_width + left;
    for (std::size_t i = 0; i < glyph_size; ++i)
        paint_glyph_pattern(patterns[i], colour, cell + i * raster_width);
}

}  // namespace display
