// ANSI art and UTF-8 text files of the cell picture (see the header).
#include "hosts/terminal_picture/ansi_art.h"

#include <array>
#include <bit>
#include <climits>
#include <optional>

namespace hosts::terminal {

namespace {

// Turns the raster into two kinds of text: one-byte characters with ANSI colour codes and a
// fixed-layout trailer, and UTF-8 lines with 24-bit colours. The byte form picks each cell in
// cell_of, which takes a matching glyph's code or falls back on the closest of this short list;
// the UTF-8 form takes its cells from render_picture instead. Both walk a CellRows range, and the
// shorter overloads pass the whole range on. Nothing is kept between calls.
constexpr std::array<std::uint8_t, 11> dots_and_blocks
    = { 0xFA, 0xF9, 0x2E, 0x27, 0x60, 0x2C, 0xDF, 0xDC, 0xDD, 0xDE, 0xDB };

// The PC colour's ANSI number 0..7 (red and blue swap places).
constexpr std::array<int, 8> ansi_number = { 0, 4, 2, 6, 1, 5, 3, 7 };

void append_little_endian(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void append_field(std::string& out, std::string_view text, std::size_t width, char pad)
{
    // Longer text is cut to `width` bytes, so the padding count below cannot wrap under zero and
    // later fields keep their offsets.
    std::string_view const cut = text.substr(0, width);
    out += cut;
    out.append(width - cut.size(), pad);
}

}  // namespace

namespace {

AnsiArtCell cell_of(
    display::Raster const& raster, display::Palette const& palette, int row, int column, std::uint8_t lowest_code)
{
    CellPixels const cell = cell_pixels(raster, row, column);
    if (cell.lit == 0)
        return {};
    std::optional<GlyphMatch> const match = nearest_glyph(cell);
    // A match below lowest_code is refused as a character, but its colour is still used at the
    // end: with 0x20 as the limit, code 0x07 falls through to the list.
    if (match && match->code >= lowest_code)
        return { match->code, match->colour };
    int best_distance = INT_MAX;
    std::uint8_t best = dots_and_blocks[0];
    for (std::uint8_t const code : dots_and_blocks) {
        // The XOR leaves one bit for each pixel lit in only one of the two shapes, so the distance
        // is the number of wrong pixels.
        int const distance = std::popcount(cell.lit ^ glyph_pixels(code));
        // Strictly less: on a tie the earlier entry of the list stays.
        if (distance < best_distance) {
            best_distance = distance;
            best = code;
        }
    }
    // The colour the cell renderer gives the cell.
    return { best, match ? match->colour : brightest_colour(cell, palette) };
}

}  // namespace

AnsiArtCell ansi_art_cell(display::Raster const& raster, display::Palette const& palette, int row, int column)
{
    return cell_of(raster, palette, row, column, 0x20);
}

AnsiArtCell binary_cell(display::Raster const& raster, display::Palette const& palette, int row, int column)
{
    return cell_of(raster, palette, row, column, 0x00);
}

CellRows cell_rows(int rows)
{
    // The last `rows` rows of the range; ansi_art_rows itself gives first 0, and a larger count
    // would make it negative.
    return { ansi_art_rows - rows, rows };
}

std::string ansi_colour(std::uint8_t colour)
{
    // The leading 0 clears bold left by an earlier bright colour. Colour 12 is bright, 12 & 7 is
    // 4, and ansi_number[4] is 1, giving "0;1;31".
    std::string out = colour >= 8 ? "\x1b[0;1;3" : "\x1b[0;3";
    append_number(out, ansi_number[colour & 7]);
    out += 'm';
    return out;
}

std::string sauce_trailer(SauceFields const& fields, SauceKind const& kind, std::size_t file_size)
{
    // The 0x1A stands before the record, whose fields add up to 128 bytes; their order and widths
    // are the format.
    std::string out = "\x1a";
    out += "SAUCE00";
    append_field(out, fields.title, 35, ' ');
    append_field(out, fields.author, 20, ' ');
    append_field(out, fields.group, 20, ' ');
    append_field(out, fields.date, 8, ' ');
    append_little_endian(out, static_cast<std::uint32_t>(file_size), 4);
    out += static_cast<char>(kind.data_type);
    out += static_cast<char>(kind.file_type);
    append_little_endian(out, kind.width, 2);
    append_little_endian(out, kind.lines, 2);
    append_little_endian(out, 0, 2);
    append_little_endian(out, 0, 2);
    out += '\0';  // no comment block
    out += static_cast<char>(kind.flags);
    append_field(out, kind.font, 22, '\0');
    return out;
}

std::string ansi_art(display::Raster const& raster, display::Palette const& palette, std::string_view title)
{
    return ansi_art(raster, palette, SauceFields { .title = std::string(title) }, cell_rows(ansi_art_rows));
}

std::string ansi_art(
    display::Raster const& raster, display::Palette const& palette, SauceFields const& fields, CellRows rows)
{
    std::string out = "\x1b[0m";
    int colour = -1;
    bool wrapped = false;
    for (int row = rows.first; row < rows.first + rows.count; ++row) {
        std::array<AnsiArtCell, picture_columns> cells {};
        int length = 0;
        for (int column = 0; column < picture_columns; ++column) {
            cells[static_cast<std::size_t>(column)] = ansi_art_cell(raster, palette, row, column);
            if (cells[static_cast<std::size_t>(column)].code != ' ')
                length = column + 1;
        }
        // After a full row no line break was written, so the cursor may still be waiting to wrap.
        // A blank row would then be swallowed by its own CR LF; one space forces the wrap.
        if (wrapped && length == 0)
            length = 1;
        for (int column = 0; column < length; ++column) {
            AnsiArtCell const cell = cells[static_cast<std::size_t>(column)];
            // Spaces show no foreground, so they neither emit nor change the current colour.
            if (cell.code != ' ' && cell.colour != colour) {
                out += ansi_colour(cell.colour);
                colour = cell.colour;
            }
            out += static_cast<char>(cell.code);
        }
        wrapped = length == picture_columns;
        // A full row moves on by wrapping; a CR LF as well could leave an empty line.
        if (!wrapped)
            out += "\r\n";
    }
    out += "\x1b[0m";
    // Measured before the trailer is added, so it counts the picture and its final reset only.
    std::size_t const file_size = out.size();
    out += sauce_trailer(fields, SauceKind { .lines = static_cast<std::uint16_t>(rows.count) }, file_size);
    return out;
}

std::string picture_text(display::Raster const& raster, display::Palette const& palette)
{
    return picture_text(raster, palette, cell_rows(ansi_art_rows));
}

std::string picture_text(display::Raster const& raster, display::Palette const& palette, CellRows rows)
{
    // The whole grid takes the 44th line along.
    int const last = rows.count == ansi_art_rows ? picture_rows : rows.first + rows.count;
    Picture picture;
    render_picture(raster, palette, true, picture);
    std::string const background = "\x1b[0m\x1b[" + sgr_colour(ColourDepth::direct24, palette, 0, true) + "m";
    std::array<std::string, 16> foreground;
    for (std::size_t colour = 0; colour < foreground.size(); ++colour)
        foreground[colour]
            = "\x1b[" + sgr_colour(ColourDepth::direct24, palette, static_cast<std::uint8_t>(colour), false) + "m";
    std::string out;
    for (int row = rows.first; row < last; ++row) {
        // Every line starts afresh, so any one of them shows on its own.
        out += background;
        // The reset in `background` dropped the foreground, so the line's first visible character
        // must select its colour again.
        int colour = -1;
        for (int column = 0; column < picture_columns; ++column) {
            Cell const cell = picture[static_cast<std::size_t>(row * picture_columns + column)];
            if (cell.character != U' ' && cell.colour != colour) {
                out += foreground[cell.colour & 15];
                colour = cell.colour;
            }
            append_utf8(out, cell.character);
        }
        // Resetting before the newline keeps the background from spilling past the picture.
        out += "\x1b[0m\n";
    }
    return out;
}

}  // namespace hosts::terminal
