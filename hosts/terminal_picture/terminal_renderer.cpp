// The terminal host's cell renderer and frame writer (see the header for the
// cell rules and the Braille mapping). Pure code: no I/O; depends on the
// display layer's raster, palette and font and the core's code page 437
// table.
#include "hosts/terminal_picture/terminal_renderer.h"

#include "display/font_8x8.h"
#include "hosts/terminal_picture/ansi_art.h"
#include "intro/code_page_437.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <optional>
#include <string_view>

namespace hosts::terminal {

namespace {

// The Braille dot bit for dot row r, dot column c (see the header).
constexpr std::uint8_t braille_dot[4][2] = { { 0x01, 0x08 }, { 0x02, 0x10 }, { 0x04, 0x20 }, { 0x40, 0x80 } };

// The Braille dots of a cell's lit pixels.
std::uint8_t braille_dots(std::uint64_t lit)
{
    std::uint8_t dots = 0;
    for (int r = 0; r < 4; ++r) {
        // One lit pixel is enough to set the dot for its block of four by two. For r = 3, c = 1
        // the mask is 0x0F0F, the right half of the two bottom pixel rows.
        for (int c = 0; c < 2; ++c) {
            // Pixel rows 2r and 2r+1, pixel columns 4c..4c+3 of the cell.
            std::uint64_t const block = (std::uint64_t { 0xF0 } >> (4 * c)) * 0x0101 << (8 * (6 - 2 * r));
            if ((lit & block) != 0)
                dots |= braille_dot[r][c];
        }
    }
    return dots;
}

struct GlyphEntry {
    std::uint64_t key = 0;
    std::uint8_t code = 0;
};

// Every glyph with at least one lit pixel, sorted by its pixels. The blank
// glyphs (0x00, 0x20, 0xFF) are the only ones that share a bitmap, and a
// blank cell is a space anyway.
struct GlyphTable {
    // Only the first `size` entries are filled. The rest keep key 0, so a search must stop at
    // `size` or it would leave the sorted part.
    std::array<GlyphEntry, 256> entries {};
    std::size_t size = 0;

    GlyphTable()
    {
        for (int code = 0; code < 256; ++code) {
            std::uint64_t const key = glyph_pixels(static_cast<std::uint8_t>(code));
            if (key != 0)
                entries[size++] = { key, static_cast<std::uint8_t>(code) };
        }
        // The lookup by bisection in find() needs this order by key. The code breaks ties, so
        // equal bitmaps would give the lowest code.
        std::sort(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(size),
            [](GlyphEntry a, GlyphEntry b) { return a.key < b.key || (a.key == b.key && a.code < b.code); });
    }

    std::optional<std::uint8_t> find(std::uint64_t key) const
    {
        auto const end = entries.begin() + static_cast<std::ptrdiff_t>(size);
        auto const found
            = std::lower_bound(entries.begin(), end, key, [](GlyphEntry e, std::uint64_t k) { return e.key < k; });
        // lower_bound gives the first key that is not smaller, which need not be the one asked
        // for.
        if (found == end || found->key != key)
            return std::nullopt;
        return found->code;
    }
};

GlyphTable const& glyph_table()
{
    // Built and sorted once, at the first use, and shared by the exact lookup and the search.
    static GlyphTable const table;
    return table;
}

// The ANSI colour number of each PC colour: the PC numbers blue as 1 and
// red as 4, ANSI the other way round, and PC brown is ANSI's dark yellow.
constexpr std::array<int, 16> ansi_foreground = { 30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97 };

constexpr std::array<std::uint8_t, 6> cube_levels = { 0, 95, 135, 175, 215, 255 };

// Takes 16..255 only: 16..231 are the colour cube and 232..255 the grey ramp. A smaller index
// would give negative subscripts.
display::Rgb indexed_colour_rgb(int index)
{
    if (index >= 232) {
        // The ramp runs from 8 at index 232 to 238 at index 255, so black and white come from the
        // cube alone.
        auto const level = static_cast<std::uint8_t>(8 + 10 * (index - 232));
        return { level, level, level };
    }
    // The cube counts in base 6 with red as the highest digit: index 196 gives 180, digits 5, 0, 0
    // and so the colour 255, 0, 0.
    int const cube = index - 16;
    return { cube_levels[static_cast<std::size_t>(cube / 36)], cube_levels[static_cast<std::size_t>(cube / 6 % 6)],
        cube_levels[static_cast<std::size_t>(cube % 6)] };
}

}  // namespace

// The first font byte ends up in the highest byte, where cell_pixels puts pixel row 0. Glyphs and
// cells can therefore be compared as plain integers, and a change to one layout has to be made to
// the other.
std::uint64_t glyph_pixels(std::uint8_t code)
{
    std::uint64_t pixels = 0;
    for (std::uint8_t const bits : display::font_8x8[code])
        pixels = (pixels << 8) | bits;
    return pixels;
}

int luminance(display::Rgb colour)
{
    // The weights add up to 10000, so white gives 2,550,000, well within an int, and no rounding
    // blurs the comparison.
    return 2126 * colour.red + 7152 * colour.green + 722 * colour.blue;
}

CellPixels cell_pixels(display::Raster const& raster, int row, int column)
{
    int const top = row * 8;
    int const left = column * 8;
    // The 44th line holds the six pixel rows below the text grid.
    int const height = std::min(8, display::raster_height - top);
    CellPixels cell;
    for (int y = 0; y < height; ++y) {
        std::uint8_t const* const pixels = raster.data() + (top + y) * display::raster_width + left;
        for (int x = 0; x < 8; ++x) {
            // Only the low four bits name the colour. Colour 0 is the background and is recorded
            // nowhere, so `lit` is the union of the masks of colours 1..15, and a pixel is in just
            // one of them.
            std::uint8_t const colour = pixels[x] & 15;
            if (colour == 0)
                continue;
            // The top left pixel is bit 63 and the bottom right one bit 0.
            std::uint64_t const bit = std::uint64_t { 1 } << (63 - (y * 8 + x));
            cell.lit |= bit;
            cell.by_colour[colour] |= bit;
        }
    }
    return cell;
}

std::uint8_t brightest_colour(CellPixels const& cell, display::Palette const& palette)
{
    std::uint8_t brightest = 0;
    // Below any luminance, so that a colour the palette shows as black can still be chosen. The
    // result is 0 only for a cell without lit pixels.
    int brightest_luminance = -1;
    // Ties go to the higher colour number.
    for (int colour = 1; colour < 16; ++colour) {
        if (cell.by_colour[static_cast<std::size_t>(colour)] == 0)
            continue;
        int const light = luminance(palette[static_cast<std::size_t>(colour)]);
        if (light >= brightest_luminance) {
            brightest = static_cast<std::uint8_t>(colour);
            brightest_luminance = light;
        }
    }
    return brightest;
}

Cell render_cell(display::Raster const& raster, display::Palette const& palette, int row, int column, bool braille)
{
    CellPixels const cell = cell_pixels(raster, row, column);
    if (cell.lit == 0)
        return {};
    // The 44th line's cells are six pixel rows high: no glyph fits them.
    if (row * 8 + 8 <= display::raster_height) {
        // A glyph brings its own colour from the match. Only a cell without one goes on to the
        // Braille dots or the mark below, which have a single colour for all the cell's pixels and
        // take the brightest.
        if (std::optional<GlyphMatch> const match = nearest_glyph(cell))
            return { intro::code_page_437[match->code], match->colour };
    }
    return { braille ? static_cast<char32_t>(braille_blank + braille_dots(cell.lit)) : no_braille_mark,
        brightest_colour(cell, palette) };
}

std::optional<GlyphMatch> nearest_glyph(CellPixels const& cell)
{
    if (cell.lit == 0)
        return std::nullopt;
    GlyphTable const& table = glyph_table();
    // Nearly every cell with text is one glyph exactly.
    for (int colour = 1; colour < 16; ++colour) {
        // Equal masks mean that the whole cell is in this one colour.
        if (cell.by_colour[static_cast<std::size_t>(colour)] != cell.lit)
            continue;
        if (std::optional<std::uint8_t> const code = table.find(cell.lit))
            return GlyphMatch { *code, static_cast<std::uint8_t>(colour), 0 };
        // No other colour can hold all the lit pixels as well, so trying further ones is
        // pointless; the search below allows for differences.
        break;
    }
    return nearest_glyph_by_search(cell);
}

// Compares the cell with every glyph in every colour the cell contains. The distance is the number
// of pixels that would come out wrong if the glyph were drawn in that one colour; the match must
// be close and must have no equal.
std::optional<GlyphMatch> nearest_glyph_by_search(CellPixels const& cell)
{
    if (cell.lit == 0)
        return std::nullopt;
    // A colour that is not in the cell would count each of the glyph's pixels as wrong, so only
    // those present are tried.
    std::array<std::uint8_t, 16> colours {};
    std::size_t colour_count = 0;
    for (int colour = 1; colour < 16; ++colour) {
        if (cell.by_colour[static_cast<std::size_t>(colour)] != 0)
            colours[colour_count++] = static_cast<std::uint8_t>(colour);
    }
    // The empty cell competes too: its distance is the number of lit pixels.
    int best = std::popcount(cell.lit);
    // The distance of the runner-up, kept only to tell a clear winner from a tie.
    int second = INT_MAX;
    std::optional<GlyphMatch> found;
    GlyphTable const& table = glyph_table();
    for (std::size_t entry = 0; entry < table.size; ++entry) {
        std::uint64_t const glyph = table.entries[entry].key;
        // Lit pixels off the glyph differ whatever its colour.
        int const outside = std::popcount(cell.lit & ~glyph);
        int distance = INT_MAX;
        std::uint8_t distance_colour = 0;
        for (std::size_t i = 0; i < colour_count; ++i) {
            std::uint8_t const colour = colours[i];
            // Adds the glyph's pixels that the cell has unlit or in another colour. A glyph drawn
            // in colour 7 with one pixel missing and one stray pixel beside it has distance 1 + 1
            // = 2.
            int const d = outside + std::popcount(glyph & ~cell.by_colour[colour]);
            if (d < distance) {
                distance = d;
                distance_colour = colour;
            }
        }
        // A glyph as good as the best so far does not replace it but becomes the runner-up at the
        // same distance, which the test after the loop takes as a tie.
        if (distance < best) {
            second = best;
            best = distance;
            found = GlyphMatch { table.entries[entry].code, distance_colour, distance };
        } else if (distance < second) {
            second = distance;
        }
    }
    // Refuses a cell when no glyph beats the empty cell, when two candidates are equally near, or
    // when the errors exceed half the glyph's own pixels: a glyph of 20 pixels may have 10 wrong,
    // not 11.
    if (!found || second <= best || 2 * best > std::popcount(glyph_pixels(found->code)))
        return std::nullopt;
    return found;
}

void render_picture(display::Raster const& raster, display::Palette const& palette, bool braille, Picture& picture)
{
    for (int row = 0; row < picture_rows; ++row) {
        for (int column = 0; column < picture_columns; ++column)
            picture[static_cast<std::size_t>(row * picture_columns + column)]
                = render_cell(raster, palette, row, column, braille);
    }
}

void render_cp437_picture(display::Raster const& raster, display::Palette const& palette, Picture& picture)
{
    for (int row = 0; row < picture_rows; ++row) {
        for (int column = 0; column < picture_columns; ++column) {
            AnsiArtCell const cell = ansi_art_cell(raster, palette, row, column);
            // The character here is the raw code page 437 byte, not a Unicode code point, so this
            // picture needs a FrameWriter with Charset::cp437, which sends the low eight bits as
            // they are.
            picture[static_cast<std::size_t>(row * picture_columns + column)] = { cell.code, cell.colour };
        }
    }
}

std::uint8_t nearest_indexed_colour(display::Rgb colour)
{
    int best = 16;
    int best_distance = INT_MAX;
    // Starts at 16 because the first sixteen colours are commonly redefined in a terminal's
    // settings. On equal distances the lower index stays; a grey of 128 finds index 244, whose
    // level is 8 + 10 * 12 = 128.
    for (int index = 16; index < 256; ++index) {
        display::Rgb const candidate = indexed_colour_rgb(index);
        int const red = candidate.red - colour.red;
        int const green = candidate.green - colour.green;
        int const blue = candidate.blue - colour.blue;
        int const distance = red * red + green * green + blue * blue;
        if (distance < best_distance) {
            best = index;
            best_distance = distance;
        }
    }
    return static_cast<std::uint8_t>(best);
}

// Gives only the parameters, without ESC [ and m, so the caller has to wrap them. In the 16-colour
// form a background is the foreground number plus 10: colour 1 gives 34 or 44, colour 15 gives 97
// or 107.
std::string sgr_colour(ColourDepth depth, display::Palette const& palette, std::uint8_t colour, bool background)
{
    display::Rgb const rgb = palette[colour & 15];
    std::string out;
    switch (depth) {
    case ColourDepth::ansi16:
        append_number(out, ansi_foreground[colour & 15] + (background ? 10 : 0));
        break;
    case ColourDepth::indexed256:
        out = background ? "48;5;" : "38;5;";
        append_number(out, nearest_indexed_colour(rgb));
        break;
    case ColourDepth::direct24:
        out = background ? "48;2;" : "38;2;";
        append_number(out, rgb.red);
        out += ';';
        append_number(out, rgb.green);
        out += ';';
        append_number(out, rgb.blue);
        break;
    }
    return out;
}

// An explicit choice wins over the environment. Otherwise COLORTERM is looked at before TERM, so a
// terminal that sets both gets the finer depth; null pointers count as unset and lead to the 16
// colours.
ColourDepth choose_colour_depth(TerminalColours choice, char const* colorterm, char const* term)
{
    switch (choice) {
    case TerminalColours::ansi16:
        return ColourDepth::ansi16;
    case TerminalColours::indexed256:
        return ColourDepth::indexed256;
    case TerminalColours::direct24:
        return ColourDepth::direct24;
    case TerminalColours::automatic:
        break;
    }
    std::string_view const colour_term = colorterm ? colorterm : "";
    if (colour_term == "truecolor" || colour_term == "24bit")
        return ColourDepth::direct24;
    if (term && std::string_view(term).ends_with("256color"))
        return ColourDepth::indexed256;
    return ColourDepth::ansi16;
}

bool terminal_has_braille(char const* term)
{
    std::string_view const name = term ? term : "";
    return !(name == "linux" || name.starts_with("linux-"));
}

// The size returned has to go to end_synchronized, which learns from it whether anything was
// written in between.
std::size_t begin_synchronized(std::string& out)
{
    out += synchronized_begin;
    return out.size();
}

void end_synchronized(std::string& out, std::size_t body)
{
    // Nothing was added, so the opening marker is taken back and an unchanged frame costs no
    // output at all.
    if (out.size() == body)
        out.resize(body - synchronized_begin.size());
    else
        out += synchronized_end;
}

void append_number(std::string& out, int number)
{
    // Room for the longest int, "-2147483648" with 11 characters, so to_chars cannot run out of
    // space. It writes no terminating zero; the end comes from result.ptr.
    char digits[12];
    auto const result = std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, result.ptr);
}

void append_utf8(std::string& out, char32_t character)
{
    auto const put = [&](unsigned value) { out += static_cast<char>(value); };
    auto const code = static_cast<unsigned>(character);
    if (code < 0x80) {
        put(code);
    } else if (code < 0x800) {
        put(0xC0 | (code >> 6));
        put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // U+2588 becomes E2 96 88: the top four bits go into the first byte and six bits into each
        // of the other two.
        put(0xE0 | (code >> 12));
        put(0x80 | ((code >> 6) & 0x3F));
        put(0x80 | (code & 0x3F));
    } else {
        put(0xF0 | (code >> 18));
        put(0x80 | ((code >> 12) & 0x3F));
        put(0x80 | ((code >> 6) & 0x3F));
        put(0x80 | (code & 0x3F));
    }
}

FrameWriter::FrameWriter(ColourDepth depth, display::Palette const& palette, Charset charset)
    : m_charset(charset)
{
    if (charset == Charset::cp437) {
        // Each colour in full, attributes reset first; set_colour shortens
        // it where the bold attribute stays as it is.
        for (std::size_t colour = 0; colour < m_foreground.size(); ++colour) {
            // Colours 8..15 are the lower eight with the bold attribute: 12 has base colour 4,
            // ANSI red, and becomes ESC [0;1;40;31m. The leading 0 clears a bold left by an
            // earlier colour, and 40 then has to set the black background again.
            m_foreground[colour] = colour >= 8 ? "\x1b[0;1;40;3" : "\x1b[0;40;3";
            append_number(m_foreground[colour], ansi_foreground[colour & 7] - 30);
            m_foreground[colour] += 'm';
        }
        m_background = "\x1b[0;40m";
        return;
    }
    // Built once for all sixteen colours, so that a colour change in a frame is a plain append and
    // the search for the nearest indexed colour is not repeated.
    for (std::size_t colour = 0; colour < m_foreground.size(); ++colour)
        m_foreground[colour] = "\x1b[" + sgr_colour(depth, palette, static_cast<std::uint8_t>(colour), false) + "m";
    m_background = "\x1b[0m\x1b[" + sgr_colour(depth, palette, 0, true) + "m";
}

void FrameWriter::set_terminal_size(int columns, int rows)
{
    // Calling this with an unchanged size is cheap and keeps the record of what is shown. A new
    // size moves the picture, so the next frame has to be drawn in full.
    if (columns == m_columns && rows == m_rows)
        return;
    m_columns = columns;
    m_rows = rows;
    m_layout = screen_layout({ columns, rows });
    m_shown_valid = false;
}

void FrameWriter::move_cursor(int row, int column, std::string& out)
{
    // The tracked position is where the next character will land. It is -1, -1 when unknown, which
    // equals no target and so forces an absolute move.
    if (row == m_cursor_row && column == m_cursor_column)
        return;
    if (m_charset == Charset::cp437) {
        out += "\x1b[";
        append_number(out, row + 1);
        out += ';';
        append_number(out, column + 1);
        out += 'H';
    } else if (row == m_cursor_row && column > m_cursor_column && m_cursor_column >= 0) {
        // A move to the right in the same row is relative: from column 10 to 14 it is ESC [ 4 C. A
        // gap of 1 leaves the number out, as 1 is the default.
        int const gap = column - m_cursor_column;
        out += "\x1b[";
        if (gap > 1)
            append_number(out, gap);
        out += 'C';
    } else {
        out += "\x1b[";
        // Parameters left out count as 1: the top left corner is ESC [ H and the start of row 4
        // (0-based) is ESC [ 5 H, while column 9 of row 0 needs both numbers, ESC [ 1 ; 10 H.
        if (row != 0 || column != 0)
            append_number(out, row + 1);
        if (column != 0) {
            out += ';';
            append_number(out, column + 1);
        }
        out += 'H';
    }
    m_cursor_row = row;
    m_cursor_column = column;
}

void FrameWriter::set_colour(std::uint8_t colour, std::string& out)
{
    if (colour == m_colour)
        return;
    // While bold stays the same, the base colour is enough: going from 12 to 9 sends ESC [34m. A
    // negative m_colour means that the attributes are unknown, and then the full sequence with its
    // reset is needed.
    if (m_charset == Charset::cp437 && m_colour >= 0 && (m_colour >= 8) == (colour >= 8)) {
        out += "\x1b[3";
        append_number(out, ansi_foreground[colour & 7] - 30);
        out += 'm';
    } else {
        out += m_foreground[colour & 15];
    }
    m_colour = colour;
}

void FrameWriter::put_cell(Cell cell, int row, int column, std::string& out)
{
    move_cursor(row, column, out);
    // A space shows only the background, whatever the foreground is.
    if (cell.character != U' ')
        set_colour(cell.colour, out);
    if (m_charset == Charset::cp437)
        out += static_cast<char>(cell.character & 0xFF);
    else
        append_utf8(out, cell.character);
    // In the last column the cursor stays put with a wrap pending; where the
    // next character would go is then up to the terminal.
    if (column + 1 >= m_columns)
        m_cursor_row = m_cursor_column = -1;
    else
        ++m_cursor_column;
}

void FrameWriter::write_frame(Picture const& picture, std::string& out)
{
    // The markers that let a terminal show the frame in one go are sent only with UTF-8 output.
    bool const synchronized = m_charset == Charset::utf8;
    std::size_t const body = synchronized ? begin_synchronized(out) : out.size();
    bool const full = !m_shown_valid;
    if (full) {
        // Reset the attributes, paint the whole screen in colour 0 (terminals
        // erase with the current background) and start from the top left.
        out += m_background;
        out += m_charset == Charset::cp437 ? "\x1b[1;1H\x1b[2J" : "\x1b[H\x1b[2J";
        // The reset in m_background has undone the last foreground, so the first visible cell must
        // send its colour again.
        m_colour = -1;
        m_cursor_row = 0;
        m_cursor_column = 0;
    }
    if (m_layout.too_small) {
        // The message is written only on a full redraw and then stays, since nothing in it changes
        // until the size does.
        if (full && m_rows > 0 && m_columns > 0) {
            std::string const message = too_small_message({ m_columns, m_rows });
            // Not into the last cell of a one-line screen.
            int const room = m_rows == 1 ? m_columns - 1 : m_columns;
            set_colour(7, out);
            // Cut to the screen's width, so that it does not wrap; on a screen of one row and one
            // column there is room for nothing.
            out.append(message, 0, static_cast<std::size_t>(std::clamp(room, 0, static_cast<int>(message.size()))));
            // The text may have reached the last column, where the cursor's place is uncertain.
            m_cursor_row = m_cursor_column = -1;
        }
    } else {
        for (int line = 0; line < m_layout.row_count; ++line) {
            int const row = m_layout.first_row + line;
            int const screen_row = m_layout.top + line;
            for (int column = 0; column < picture_columns; ++column) {
                // The index follows the picture, not the screen, and is the same for m_shown, so
                // old and new cells are compared in place.
                auto const index = static_cast<std::size_t>(row * picture_columns + column);
                Cell const cell = picture[index];
                // After the clear every cell is a space already.
                if (full ? cell == Cell {} : cell == m_shown[index])
                    continue;
                int const screen_column = m_layout.left + column;
                // A character in the bottom right corner can make the screen scroll and shift the
                // whole picture, so this one cell is left out. It arises only on a screen exactly
                // 80 columns wide and at most 44 rows high.
                if (m_charset == Charset::cp437 && screen_row + 1 == m_rows && screen_column + 1 == m_columns)
                    continue;
                put_cell(cell, screen_row, screen_column, out);
            }
        }
    }
    // Taken over whole, including rows that the layout leaves out. That does no harm, because a
    // new layout clears m_shown_valid and the next frame does not compare with this copy.
    m_shown = picture;
    m_shown_valid = true;
    if (synchronized)
        end_synchronized(out, body);
}

}  // namespace hosts::terminal
