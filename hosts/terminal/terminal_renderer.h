// The terminal host's picture: the raster as a grid of text cells, and the
// escape sequences that take a terminal from the last picture sent to the
// next one.
//
// The grid is the raster's 80x43 text cells plus a 44th line for pixel rows
// 344..349. A cell that holds exactly one glyph of font_8x8 in one colour on
// colour 0 becomes that character (code page 437 shown as Unicode); any other
// cell with lit pixels becomes a Braille pattern, or "." where the terminal
// has no Braille; an empty cell is a space.
//
// Braille mapping: the 8x8 cell is cut into 2 columns by 4 rows of blocks,
// each 4 pixels wide and 2 high. The block in dot column c (0 left, 1 right)
// and dot row r (0 top .. 3 bottom) covers pixels x = 4c..4c+3 and
// y = 2r..2r+1 of the cell and is the Unicode Braille dot
//     r\c   0   1
//     0     1   4
//     1     2   5
//     2     3   6
//     3     7   8
// (dot n is bit n-1 above U+2800). A dot is lit when any pixel of its block
// is non-zero; the cell is drawn in the brightest colour among its lit
// pixels, brightness being the Rec. 709 luminance of the palette colour.
//
// Limits: every character is taken to be one column wide; the picture's
// background is painted with palette colour 0 and never changes.
// Pure code (no terminal I/O, no termios, no clock); depends on display/ for
// the raster, palette and font, and on the keyboard library for code page
// 437's Unicode forms.
#pragma once

#include "display/graphics_surface.h"
#include "display/palette.h"
#include "hosts/common/options.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace hosts::terminal {

inline constexpr int picture_columns = 80;
inline constexpr int picture_rows = 44;

enum class ColourDepth { ansi16, indexed256, direct24 };

struct Cell {
    char32_t character = U' ';
    // The palette colour of the character; 0 for a space, whose colour does
    // not show.
    std::uint8_t colour = 0;

    friend bool operator==(Cell, Cell) = default;
};

using Picture = std::array<Cell, picture_columns * picture_rows>;

inline constexpr char32_t braille_blank = U'\u2800';
inline constexpr char32_t no_braille_mark = U'.';

// The cell at 0-based `row` (0..43) and `column` (0..79).
Cell render_cell(display::Raster const& raster, display::Palette const& palette, int row, int column, bool braille);
void render_picture(display::Raster const& raster, display::Palette const& palette, bool braille, Picture& picture);

// Luminance of a colour, Rec. 709 weights scaled to integers.
int luminance(display::Rgb colour);

// The colour of the 240 in indices 16..255 of a 256-colour terminal (the
// 6x6x6 cube and the grey ramp) nearest to `colour`.
std::uint8_t nearest_indexed_colour(display::Rgb colour);

// The SGR parameters that select palette `colour` as foreground or
// background: "34", "38;5;19", "38;2;0;0;170", ...
std::string sgr_colour(ColourDepth depth, display::Palette const& palette, std::uint8_t colour, bool background);

// The colour depth from --colors and the environment: 24-bit when COLORTERM
// is truecolor or 24bit, 256 colours when TERM ends in 256color, otherwise
// the 16 ANSI colours. Null pointers are unset variables.
ColourDepth choose_colour_depth(TerminalColours choice, char const* colorterm, char const* term);
// The Linux console's font has no Braille patterns.
bool terminal_has_braille(char const* term);

// The line shown at the bottom of a terminal too small for the picture.
std::string size_hint(int columns, int rows);

// Turns pictures into escape sequences, sending only what changed. It keeps
// a copy of what the terminal shows, where its cursor is and which colour is
// selected, so that it moves the cursor only where the next changed cell is
// not under it and never repeats a colour code. Every update is wrapped in
// synchronized-output brackets (CSI ?2026h ... CSI ?2026l), so a terminal
// that knows them shows whole frames only.
class FrameWriter {
public:
    FrameWriter(ColourDepth depth, display::Palette const& palette);

    // The terminal's size in cells. A change makes the next frame a full
    // redraw.
    void set_terminal_size(int columns, int rows);
    // What the terminal shows is unknown (after a suspend or a resize): the
    // next frame clears the screen and draws every cell.
    void invalidate() { m_shown_valid = false; }

    // Appends to `out` what brings the terminal from the last picture to
    // `picture`; appends nothing when nothing visible changed.
    void write_frame(Picture const& picture, std::string& out);

    bool too_small() const { return m_columns < picture_columns || m_rows < picture_rows; }
    // The part of the picture drawn on a terminal of the current size.
    int visible_columns() const;
    int visible_rows() const;

private:
    void move_cursor(int row, int column, std::string& out);
    void put_cell(Cell cell, int row, int column, std::string& out);

    std::array<std::string, 16> m_foreground;
    std::string m_background;
    int m_columns = picture_columns;
    int m_rows = picture_rows;
    Picture m_shown {};
    bool m_shown_valid = false;
    // 0-based; -1 when unknown (the cursor may stand past the last column
    // with a wrap pending).
    int m_cursor_row = -1;
    int m_cursor_column = -1;
    int m_colour = -1;
};

inline constexpr std::string_view synchronized_begin = "\x1b[?2026h";
inline constexpr std::string_view synchronized_end = "\x1b[?2026l";

void append_utf8(std::string& out, char32_t character);

}  // namespace hosts::terminal
