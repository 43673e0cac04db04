// The XBIN file (see the header).
#include "hosts/headless/xbin.h"

#include "display/font_8x8.h"

namespace hosts {

std::string xbin(display::Raster const& raster, display::Palette const& palette, terminal::SauceFields const& fields)
{
    constexpr int columns = terminal::picture_columns;
    constexpr int rows = terminal::ansi_art_rows;
    std::string out = "XBIN\x1a";
    // Low byte first: 80 columns become 0x50 0x00 and 43 rows 0x2B 0x00.
    out += static_cast<char>(columns & 0xFF);
    out += static_cast<char>(columns >> 8);
    out += static_cast<char>(rows & 0xFF);
    out += static_cast<char>(rows >> 8);
    out += static_cast<char>(display::glyph_size);
    out += '\x03';  // a palette and a font follow
    for (display::Rgb const colour : palette) {
        // Dropping the low two bits turns 8-bit levels into 6-bit ones: 255 becomes 63 and 170
        // becomes 42.
        out += static_cast<char>(colour.red >> 2);
        out += static_cast<char>(colour.green >> 2);
        out += static_cast<char>(colour.blue >> 2);
    }
    for (display::Glyph const& glyph : display::font_8x8)
        for (std::uint8_t const line : glyph)
            out += static_cast<char>(line);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            terminal::AnsiArtCell const cell = terminal::binary_cell(raster, palette, row, column);
            out += static_cast<char>(cell.code);
            // The mask keeps the high four bits of the attribute clear, which leaves the
            // background at 0.
            out += static_cast<char>(cell.colour & 0x0F);
        }
    }
    // Taken before the trailer is appended, so it counts the XBIN data alone: 11 bytes of header,
    // 48 of palette, 2048 of font and 6880 of cells, 8987 in all.
    std::size_t const file_size = out.size();
    out += terminal::sauce_trailer(fields,
        terminal::SauceKind { .data_type = 6, .file_type = 0, .width = columns, .lines = rows, .flags = 0, .font = "" },
        file_size);
    return out;
}

}  // namespace hosts
