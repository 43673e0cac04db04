#include "display/text_console.h"

#include "display/font_8x8.h"
#include "display/glyph_row.h"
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

void TextConsole::refuse_locate()
{
    refuse_call("text_console.locate");
}

void TextConsole::refuse_text_colour()
{
    refuse_call("text_console.set_text_colour");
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
    m_surface.note_pixels_changed(
        { 0, static_cast<std::int16_t>(first), raster_width - 1, static_cast<std::int16_t>(last) });
}

void TextConsole::paint_glyph(std::uint8_t byte, std::int16_t row, std::int16_t column, std::uint8_t colour)
{
    // print_line only paints cells on the grid; a direct call is held to it too.
    if (row < 1 || row > m_surface.text_rows() || column < 1 || column > m_surface.text_columns() || colour > 15)
        refuse_call("text_console.paint_glyph");
    paint_cell(byte, row, column, colour);
}

void TextConsole::paint_tall_cell(std::uint8_t byte, std::int16_t row, std::int16_t column, std::uint8_t colour)
{
    Raster& pixels = m_surface.raster_for_text();
    Glyph const& glyph = font_8x8[byte];
    int const height = m_surface.cell_height();
    int const left = text_cell_width * (column - 1);
    int const top = height * (row - 1);
    // In the 14-pixel cells of the 25-row grid the 8x8 glyph fills the top
    // eight pixel rows and the rest of the cell is cleared.
    std::uint8_t* const cell = pixels.data() + top * raster_width + left;
    for (int i = 0; i < height; ++i) {
        if (top + i >= raster_height)
            break;
        std::uint8_t const bits = i < glyph_size ? glyph[static_cast<std::size_t>(i)] : 0;
        paint_glyph_row(bits, colour, cell + i * raster_width);
    }
    int const bottom = std::min(top + height, int { raster_height }) - 1;
    m_surface.note_pixels_changed({ static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
        static_cast<std::int16_t>(left + 7), static_cast<std::int16_t>(bottom) });
}

}  // namespace display
