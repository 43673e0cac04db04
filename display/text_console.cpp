#include "display/text_console.h"

#include "display/font_8x8.h"
#include "display/run_time_error.h"

#include <algorithm>
#include <cstring>

namespace display {

TextConsole::TextConsole(GraphicsSurface& surface)
    : m_surface(surface)
{
    m_surface.attach_text_cursor(&m_cursor);
}

TextConsole::~TextConsole()
{
    m_surface.attach_text_cursor(nullptr);
}

void TextConsole::locate(std::int16_t row, std::int16_t column)
{
    bool const row_ok
        = (row >= m_surface.scroll_top() && row <= m_surface.scroll_bottom()) || row == m_surface.text_rows();
    bool const column_ok = column >= 1 && column <= m_surface.text_columns();
    if (!row_ok || !column_ok)
        refuse_call("text_console.locate");
    m_cursor = TextCursor { row, column };
}

void TextConsole::set_text_colour(std::int16_t colour)
{
    if (colour < 0 || colour > 15)
        refuse_call("text_console.set_text_colour");
    m_surface.set_foreground_colour(static_cast<std::uint8_t>(colour));
}

void TextConsole::print_line(std::span<std::uint8_t const> text)
{
    int const columns = m_surface.text_columns();
    int const room = columns - (m_cursor.column - 1);
    if (m_cursor.column != 1 && static_cast<long>(text.size()) > room)
        end_line();
    for (std::uint8_t const byte : text) {
        if (m_cursor.column > columns)
            end_line();
        paint_glyph(byte, m_cursor.row, m_cursor.column, m_surface.foreground_colour());
        ++m_cursor.column;
    }
    end_line();
}

void TextConsole::end_line()
{
    m_cursor.column = 1;
    if (m_cursor.row == m_surface.text_rows())
        m_cursor.row = m_surface.scroll_bottom();
    if (m_cursor.row == m_surface.scroll_bottom())
        scroll_text_up();
    else
        ++m_cursor.row;
}

void TextConsole::scroll_text_up()
{
    // Everything in the region moves, stars included; the viewport does not
    // limit the scroll.
    Raster& pixels = m_surface.raster_for_text();
    int const height = m_surface.cell_height();
    int const first = (m_surface.scroll_top() - 1) * height;
    int const last = m_surface.scroll_bottom() * height - 1;
    auto const row_start = [&](int y) { return pixels.begin() + y * raster_width; };
    // Top row down, each pixel row taking the one a cell height below it.
    for (int y = first; y + height <= last; ++y)
        std::copy_n(row_start(y + height), raster_width, row_start(y));
    std::fill(row_start(last - height + 1), row_start(last + 1), std::uint8_t { 0 });
    m_surface.note_pixels_changed();
}

void TextConsole::paint_glyph(std::uint8_t byte, std::int16_t row, std::int16_t column, std::uint8_t colour)
{
    // print_line only paints cells on the grid; a direct call is held to it too.
    if (row < 1 || row > m_surface.text_rows() || column < 1 || column > m_surface.text_columns() || colour > 15)
        refuse_call("text_console.paint_glyph");
    Raster& pixels = m_surface.raster_for_text();
    Glyph const& glyph = font_8x8[byte];
    int const height = m_surface.cell_height();
    int const left = 8 * (column - 1);
    int const top = height * (row - 1);
    // In the 14-pixel cells of the 25-row grid the 8x8 glyph fills the top
    // eight pixel rows and the rest of the cell is cleared.
    for (int i = 0; i < height; ++i) {
        int const y = top + i;
        if (y >= raster_height)
            break;
        std::uint8_t const bits = i < 8 ? glyph[static_cast<std::size_t>(i)] : 0;
        auto const out = pixels.begin() + y * raster_width + left;
        for (int j = 0; j < 8; ++j)
            out[j] = (bits & (0x80 >> j)) ? colour : std::uint8_t { 0 };
    }
    m_surface.note_pixels_changed();
}

}  // namespace display
