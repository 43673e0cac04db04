// The terminal host's picture: the raster as a grid of text cells, and the
// escape sequences that take a terminal from the last picture sent to the
// next one.
//
// The grid is the raster's 80x43 text cells plus a 44th line for pixel rows
// 344..349. A cell whose pixels read as one glyph of font_8x8 in one colour
// becomes that character (code page 437 shown as Unicode); any other cell
// with lit pixels becomes a Braille pattern, or "." where the terminal has
// no Braille; an empty cell is a space.
//
// The cell rule. Stars write single pixels: one crossing a letter adds or
// covers one pixel, and one that passes through erases the text pixels on
// its way, which stay erased where the text is never painted again (the
// first credit line). So a letter is taken for a letter while it is still
// nearer to itself than to anything else:
//   - the distance of a cell to glyph g in colour k is the number of its 64
//     pixels that differ from g painted in k on colour 0 (a pixel of another
//     colour differs, on the glyph or off it);
//   - the nearest (g, k), over the 254 distinct glyph bitmaps and the
//     colours present in the cell, is shown when every other bitmap,
//     the empty cell included, is strictly farther (in any colour), and when
//     the distance is at most half of g's lit pixels.
// Otherwise the cell is Braille. Ties between colours for one glyph go to
// the lower colour number. The empty cell as a rival is what keeps stars
// stars: a cell with one star pixel is one pixel from empty and at least one
// from any glyph (the smallest has two pixels), so it never reads as text.
// For a letter that has only lost pixels the empty cell already demands
// the half; the bound turns away cells that need pixels added to become g.
//
// Chosen from these data. Among the 254 distinct bitmaps the nearest
// neighbours are 1 pixel apart for 10 of them (I and l, i and U+00ED, four
// box-drawing pairs), 2 for 17, and 3 or more for the rest; the intro's
// letters are 2 (o, <, >, .) to 14 (4) pixels from any other, except i (1).
// In real runs the first credit line loses pixels steadily: after 15,000
// iterations (one minute at the default pace) its worst letter is 9 pixels
// off (Z, 30 pixels) and every letter is still strictly nearest to itself.
// Over 100 runs of 2,500 to 250,000 iterations its letters were strictly
// nearest to themselves in 755 of 3,600 cells, and "strictly nearest"
// alone shows every one of them; it also shows a different glyph in 146
// cells (a worn m as U+00F9, a worn s as U+00FA: small glyphs the worn
// letter's pixels lie around). The half bound keeps all 755 and cuts the
// others to 46, between 35,000 and 87,500 iterations and at most 4 in a
// picture: a worn letter that has become nearer to another (B as b, K as F,
// o as c, U as U+00EF, S as 3, L as [), as the raster then reads too. A
// third would cut them to 10 but turn 155 of the 755 letters into Braille,
// from 20,000 iterations on (up to 9 of the 36 in a picture); an absolute
// bound turns away more letters (8 pixels: 155, and 66 other glyphs shown;
// 5 pixels: 347).
// The banner is painted again every 481 steps, so its letters are at most a
// pixel or two off and always read.
// tools/cell_rule_data.py prints these numbers again.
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
// the raster, palette and font, and on the core (intro/) for code page
// 437's Unicode forms.
#pragma once

#include "display/graphics_surface.h"
#include "display/palette.h"
#include "hosts/terminal_picture/screen_layout.h"
#include "hosts/terminal_picture/terminal_settings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hosts::terminal {

inline constexpr int picture_columns = 80;
inline constexpr int picture_rows = 44;

enum class ColourDepth { ansi16, indexed256, direct24 };
enum class Charset { utf8, cp437 };

struct Cell {
    // Unicode; in a code page 437 picture, the byte.
    char32_t character = U' ';
    // The palette colour of the character; 0 for a space, whose colour does
    // not show.
    std::uint8_t colour = 0;

    friend bool operator==(Cell, Cell) = default;
};

using Picture = std::array<Cell, picture_columns * picture_rows>;

inline constexpr char32_t braille_blank = U'\u2800';
inline constexpr char32_t no_braille_mark = U'.';

// The pixels of one 8x8 cell as bit masks, top left pixel in bit 63, row by
// row: which pixels are lit, and which hold each colour.
struct CellPixels {
    std::uint64_t lit = 0;
    std::array<std::uint64_t, 16> by_colour {};
};

struct GlyphMatch {
    std::uint8_t code = 0;
    std::uint8_t colour = 0;
    int distance = 0;

    friend bool operator==(GlyphMatch, GlyphMatch) = default;
};

// The pixels of font_8x8's glyph `code`, as CellPixels holds a cell's.
std::uint64_t glyph_pixels(std::uint8_t code);

// The 8x8 cell at 0-based `row` (0..43; the 44th line's cells have no
// pixels in their last two rows) and `column` (0..79).
CellPixels cell_pixels(display::Raster const& raster, int row, int column);
// The brightest colour among a cell's lit pixels (see the Braille mapping);
// 0 for an empty cell.
std::uint8_t brightest_colour(CellPixels const& cell, display::Palette const& palette);

// The glyph a cell reads as under the cell rule above, if any. The first
// looks for an exact glyph before it searches; the second always searches.
// Both give the same answer for every cell.
std::optional<GlyphMatch> nearest_glyph(CellPixels const& cell);
std::optional<GlyphMatch> nearest_glyph_by_search(CellPixels const& cell);

// The cell at 0-based `row` (0..43) and `column` (0..79).
Cell render_cell(display::Raster const& raster, display::Palette const& palette, int row, int column, bool braille);
void render_picture(display::Raster const& raster, display::Palette const& palette, bool braille, Picture& picture);
// The picture in code page 437 bytes: each cell as the ANSI art export
// makes it (ansi_art.h), a letter as itself, a star or a worn fragment as
// the nearest of a few dot and block marks.
void render_cp437_picture(display::Raster const& raster, display::Palette const& palette, Picture& picture);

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

// Turns pictures into escape sequences, sending only what changed. It keeps
// a copy of what the terminal shows, where its cursor is and which colour is
// selected, so that it moves the cursor only where the next changed cell is
// not under it and never repeats a colour code. The picture goes where the
// screen layout puts it (screen_layout.h).
//
// UTF-8: every update is wrapped in synchronized-output brackets
// (CSI ?2026h ... CSI ?2026l), so a terminal that knows them shows whole
// frames only.
//
// Code page 437: the picture's characters are sent as bytes; the only
// sequences are CSI row ; column H, SGR (0, 1 for the bright half, 30..37,
// background 40) and CSI 2 J, which every ANSI-BBS terminal knows; and the
// last cell of the screen's last row is never written, as writing it
// scrolls many of them.
class FrameWriter {
public:
    FrameWriter(ColourDepth depth, display::Palette const& palette, Charset charset = Charset::utf8);

    // The terminal's size in cells. A change makes the next frame a full
    // redraw.
    void set_terminal_size(int columns, int rows);
    // What the terminal shows is unknown (after a suspend or a resize): the
    // next frame clears the screen and draws every cell.
    void invalidate() { m_shown_valid = false; }
    // Where the cursor is is unknown (something else moved it): the next
    // change is addressed.
    void forget_cursor() { m_cursor_row = m_cursor_column = -1; }

    // Appends to `out` what brings the terminal from the last picture to
    // `picture`; appends nothing when nothing visible changed.
    void write_frame(Picture const& picture, std::string& out);

    ScreenLayout const& layout() const { return m_layout; }

private:
    void move_cursor(int row, int column, std::string& out);
    void set_colour(std::uint8_t colour, std::string& out);
    void put_cell(Cell cell, int row, int column, std::string& out);

    Charset m_charset;
    std::array<std::string, 16> m_foreground;
    std::string m_background;
    int m_columns = picture_columns;
    int m_rows = picture_rows;
    ScreenLayout m_layout = screen_layout({ picture_columns, picture_rows });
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

// A frame goes out as one synchronized update: begin_synchronized opens it
// in `out` and gives where its body starts; end_synchronized closes it, or
// takes the opening back out when the body stayed empty (nothing changed).
std::size_t begin_synchronized(std::string& out);
void end_synchronized(std::string& out, std::size_t body);

// The decimal digits of `number`.
void append_number(std::string& out, int number);
void append_utf8(std::string& out, char32_t character);

}  // namespace hosts::terminal
