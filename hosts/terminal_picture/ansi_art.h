// The terminal's cell picture as files: ANSI art for BBS software and ANSI
// viewers, and UTF-8 text for today's terminals.
//
// ANSI art (.ans): the 43 rows of the text grid (the 44th line of the cell
// picture, pixel rows 344..349, is never drawn on), code page 437 bytes,
// colours as SGR 0 and 30..37 with 1 for the bright eight on the default
// (black) background, rows ended by CR LF, then the end-of-file byte 0x1A
// and a SAUCE record: data type character, file type ANSi, 80 columns, 43
// lines, 8-pixel letter spacing, the legacy (4:3) aspect and the font name
// "IBM EGA43". A row that reaches column 80 is not ended by CR LF, because a
// PC's ANSI driver has moved to the next line already; the row after it
// then starts with a character even if it is empty, so that terminals that
// hold the wrap until the next character agree.
//
// A cell reads as a glyph under the cell rule of the cell renderer
// (terminal_renderer.h) becomes that glyph's byte. Code page 437's glyphs
// for the control bytes 0x00..0x1F are not written (an ANSI driver would act
// on several of them), and Braille is not in the code page, so every other
// lit cell becomes the nearest of these dot and block characters, by the
// number of differing pixels: 0xFA (middle dot), 0xF9 (bullet), 0x2E (.),
// 0x27 ('), 0x60 (`), 0x2C (,), 0xDF, 0xDC, 0xDD, 0xDE (the half blocks)
// and 0xDB (the full block), the first of these on a tie. A lone star is
// 0xFA wherever it is in its cell. The cell's colour is the one the cell
// renderer gives it.
//
// UTF-8 text (.txt): the whole cell picture, the characters and the 24-bit
// SGR colours the cell renderer sends, one line of 80 columns per row on
// colour 0, ended by a line feed, and an attribute reset at the end, so that
// `cat FILE.txt` in a terminal of 80 columns or more shows the picture.
//
// A window onto the grid: --rows 25 shows grid rows 19..43 and --rows 24
// rows 20..43, which keep the banner (row 22) and both credit lines (rows 40
// and 43); the SAUCE record then gives the window's lines.
//
// The SAUCE record's title, author, group and date come from SauceFields
// (code page 437 bytes, cut at 35, 20, 20 and 8); the date stays blank when
// none is given, so that a run always writes the same file.
//
// Pure code: no I/O.
#pragma once

#include "display/graphics_surface.h"
#include "display/palette.h"
#include "hosts/terminal_picture/terminal_renderer.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace hosts::terminal {

inline constexpr int ansi_art_rows = 43;

struct AnsiArtCell {
    std::uint8_t code = ' ';
    std::uint8_t colour = 0;

    friend bool operator==(AnsiArtCell, AnsiArtCell) = default;
};

// The code page 437 byte and colour of the cell at 0-based `row` (0..42)
// and `column` (0..79).
AnsiArtCell ansi_art_cell(display::Raster const& raster, display::Palette const& palette, int row, int column);

// The whole .ans file: picture, 0x1A and the SAUCE record with `title`
// (cut at 35 bytes).
std::string ansi_art(display::Raster const& raster, display::Palette const& palette, std::string_view title);

// The whole .txt file.
std::string picture_text(display::Raster const& raster, display::Palette const& palette);

inline constexpr std::size_t sauce_size = 128;

// The rows of the grid a file shows: `first` is 0-based.
struct CellRows {
    int first = 0;
    int count = ansi_art_rows;

    friend bool operator==(CellRows, CellRows) = default;
};
// The window of `rows` lines (43, 25 or 24) that ends on the grid's last row.
CellRows cell_rows(int rows);

struct SauceFields {
    std::string title {};
    std::string author {};
    std::string group {};
    // CCYYMMDD, or empty for blanks.
    std::string date {};
};

// What a SAUCE record describes, besides the fields.
struct SauceKind {
    std::uint8_t data_type = 1;  // character
    std::uint8_t file_type = 1;  // ANSi
    std::uint16_t width = picture_columns;
    std::uint16_t lines = ansi_art_rows;
    std::uint8_t flags = 0x0a;  // 8-pixel letters, legacy aspect
    std::string_view font = "IBM EGA43";
};

// The end-of-file byte 0x1A and the SAUCE record for a file whose contents
// before them are `file_size` bytes.
std::string sauce_trailer(SauceFields const& fields, SauceKind const& kind, std::size_t file_size);

// The cell as a binary format keeps it: like ansi_art_cell, but a glyph of a
// control byte is that byte, which no driver acts on there.
AnsiArtCell binary_cell(display::Raster const& raster, display::Palette const& palette, int row, int column);

// The SGR sequence that selects colour 0..15 as the .ans files do (reset,
// bold for the bright eight, 30..37).
std::string ansi_colour(std::uint8_t colour);

// The .ans file of the rows `rows`, with the SAUCE fields.
std::string ansi_art(
    display::Raster const& raster, display::Palette const& palette, SauceFields const& fields, CellRows rows);
// The .txt file of the rows `rows` (the whole cell picture, 44 lines, when
// they are the grid's 43).
std::string picture_text(display::Raster const& raster, display::Palette const& palette, CellRows rows);

}  // namespace hosts::terminal
