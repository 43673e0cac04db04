// ANSI art and UTF-8 text files of the cell picture (see the header).
#include "hosts/terminal/ansi_art.h"

#include <array>
#include <bit>
#include <climits>
#include <optional>

namespace hosts::terminal {

namespace {

// The order settles ties: ansi_art_cell replaces its choice only for a strictly smaller pixel
// difference, so moving an entry can change the picture written.
constexpr std::array<std::uint8_t, 11> dots_and_blocks
    = { 0xFA, 0xF9, 0x2E, 0x27, 0x60, 0x2C, 0xDF, 0xDC, 0xDD, 0xDE, 0xDB };

// The PC colour's ANSI number 0..7 (red and blue swap places).
constexpr std::array<int, 8> ansi_number = { 0, 4, 2, 6, 1, 5, 3, 7 };

// Low byte first, and value bits beyond the given byte count are dropped: 43 in two bytes is 2B
// 00.
void append_little_endian(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Adds exactly width bytes whatever the text's length, so the fields after it keep their offsets.
// The cut counts bytes, not characters.
void append_field(std::string& out, std::string_view text, std::size_t width, char pad)
{
    std::string_view const cut = text.substr(0, width);
    out += cut;
    out.append(width - cut.size(), pad);
}

}  // namespace

AnsiArtCell ansi_art_cell(display::Raster const& raster, display::Palette const& palette, int row, int column)
{
    CellPixels const cell = cell_pixels(raster, row, column);
    if (cell.lit == 0)
        return {};
    std::optional<GlyphMatch> const match = nearest_glyph(cell);
    // A match below 0x20 falls through to the search for a substitute byte, but its colour is
    // still used at the end.
    if (match && match->code >= 0x20)
        return { match->code, match->colour };
    int best_distance = INT_MAX;
    std::uint8_t best = dots_and_blocks[0];
    for (std::uint8_t const code : dots_and_blocks) {
        // The exclusive or leaves a bit set for each pixel that is lit in one and dark in the
        // other.
        int const distance = std::popcount(cell.lit ^ glyph_pixels(code));
        if (distance < best_distance) {
            best_distance = distance;
            best = code;
        }
    }
    // The colour the cell renderer gives the cell.
    return { best, match ? match->colour : brightest_colour(cell, palette) };
}

std::string ansi_art(display::Raster const& raster, display::Palette const& palette, std::string_view title)
{
    std::string out = "\x1b[0m";
    // No cell has colour -1, so the first lit cell sends its colour. The value carries over from
    // row to row, because a line end does not reset SGR.
    int colour = -1;
    bool wrapped = false;
    for (int row = 0; row < ansi_art_rows; ++row) {
        std::array<AnsiArtCell, picture_columns> cells {};
        int length = 0;
        for (int column = 0; column < picture_columns; ++column) {
            cells[static_cast<std::size_t>(column)] = ansi_art_cell(raster, palette, row, column);
            if (cells[static_cast<std::size_t>(column)].code != ' ')
                length = column + 1;
        }
        // Without this space, a terminal still holding the wrap would spend the CR LF on leaving
        // the full row, and the empty row would vanish.
        if (wrapped && length == 0)
            length = 1;
        for (int column = 0; column < length; ++column) {
            AnsiArtCell const cell = cells[static_cast<std::size_t>(column)];
            if (cell.code != ' ' && cell.colour != colour) {
                // The leading 0 clears the bold left by an earlier bright colour. Colour 12 gives
                // ESC[0;1;31m, as 12 & 7 is 4 and ansi_number[4] is 1.
                out += cell.colour >= 8 ? "\x1b[0;1;3" : "\x1b[0;3";
                append_number(out, ansi_number[cell.colour & 7]);
                out += 'm';
                colour = cell.colour;
            }
            out += static_cast<char>(cell.code);
        }
        wrapped = length == picture_columns;
        if (!wrapped)
            out += "\r\n";
    }
    out += "\x1b[0m";
    // Taken before the 0x1A is added, so the size recorded covers the picture and its final reset
    // only.
    auto const file_size = static_cast<std::uint32_t>(out.size());

    out += '\x1a';
    // From here to the end the fields add up to sauce_size, 128 bytes. Readers look for the record
    // at that distance from the end of the file, so no width may change and nothing may follow it.
    out += "SAUCE00";
    append_field(out, title, 35, ' ');
    append_field(out, "", 20, ' ');  // author
    append_field(out, "", 20, ' ');  // group
    append_field(out, "", 8, ' ');  // date: none, so the file depends on nothing but the picture
    append_little_endian(out, file_size, 4);
    out += '\x01';  // character
    out += '\x01';  // ANSi
    append_little_endian(out, picture_columns, 2);
    append_little_endian(out, ansi_art_rows, 2);
    append_little_endian(out, 0, 2);
    append_little_endian(out, 0, 2);
    out += '\0';  // no comment block
    // Letter spacing 8 pixels (bits 1-2 = 01), legacy aspect (bits 3-4 = 01).
    out += '\x0a';
    append_field(out, "IBM EGA43", 22, '\0');
    return out;
}

std::string picture_text(display::Raster const& raster, display::Palette const& palette)
{
    Picture picture;
    render_picture(raster, palette, true, picture);
    std::string const background = "\x1b[0m\x1b[" + sgr_colour(ColourDepth::direct24, palette, 0, true) + "m";
    std::array<std::string, 16> foreground;
    for (std::size_t colour = 0; colour < foreground.size(); ++colour)
        foreground[colour]
            = "\x1b[" + sgr_colour(ColourDepth::direct24, palette, static_cast<std::uint8_t>(colour), false) + "m";
    std::string out;
    for (int row = 0; row < picture_rows; ++row) {
        // Every line starts afresh, so any one of them shows on its own.
        out += background;
        // The reset that ends each line also drops the foreground, so the colour must be sent
        // again.
        int colour = -1;
        for (int column = 0; column < picture_columns; ++column) {
            Cell const cell = picture[static_cast<std::size_t>(row * picture_columns + column)];
            if (cell.character != U' ' && cell.colour != colour) {
                out += foreground[cell.colour & 15];
                colour = cell.colour;
            }
            append_utf8(out, cell.character);
        }
        // Resetting before the line feed keeps the background colour from spilling into the next
        // line if the terminal scrolls.
        out += "\x1b[0m\n";
    }
    return out;
}

}  // namespace hosts::terminal
