/*
 * Checks how a pixel raster becomes terminal output, in three stages: an 8x8 cell is turned into a
 * character and a colour, a palette colour into escape parameters, and a whole picture into the
 * bytes sent to the terminal. The cell tests first paint single cells by hand on a blank raster,
 * then take rasters from runs of the real intro, where stars wear the text away. Expected
 * characters in the run tests come from the raster, the font and the intro's own strings. The
 * frame tests keep one writer across several frames, since what it sends depends on what it sent
 * before.
 */
#include "hosts/terminal_picture/terminal_renderer.h"

#include "display/font_8x8.h"
#include "hosts/keyboard/terminal_input_decoder.h"
#include "intro/banner_typer.h"
#include "intro/intro_driver.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using hosts::TerminalColours;
using hosts::terminal::braille_blank;
using hosts::terminal::Cell;
using hosts::terminal::cell_pixels;
using hosts::terminal::CellPixels;
using hosts::terminal::ColourDepth;
using hosts::terminal::FrameWriter;
using hosts::terminal::GlyphMatch;
using hosts::terminal::nearest_glyph;
using hosts::terminal::nearest_glyph_by_search;
using hosts::terminal::Picture;
using hosts::terminal::render_cell;
using test_support::paint_glyph;
using test_support::set_pixel;

constexpr auto const& palette = display::default_palette;

// make_unique value-initialises the raster, so every pixel starts at colour 0. The tests rely on
// this when they expect untouched cells to equal Cell {}.
std::unique_ptr<display::Raster> blank_raster()
{
    return std::make_unique<display::Raster>();
}

std::string utf8(char32_t character)
{
    std::string text;
    hosts::terminal::append_utf8(text, character);
    return text;
}

// Row and column count text cells from 0, not pixels, so row 42, column 79 starts at pixel (632,
// 336). The code is an index into the font, which need not equal the character shown.
struct GlyphCase {
    std::uint8_t code;
    std::uint8_t colour;
    int row;
    int column;
    char32_t shown;
};

TEST(TerminalCells, AGlyphInOneColourIsItsCharacter)
{
    GlyphCase const cases[] = {
        { 'A', 14, 0, 0, U'A' }, { 'z', 1, 42, 79, U'z' },  // the last cell of the text grid
        { 0xB3, 7, 21, 20, U'\u2502' },  // the banner's light vertical bar
        { 0x01, 15, 5, 5, U'\u263A' },  // a control code's graphic form
        { 0xDB, 9, 10, 40, U'\u2588' }, { 0xFA, 15, 3, 3, U'\u00B7' },  // two lit pixels, still a glyph
    };
    for (GlyphCase const& c : cases) {
        auto raster = blank_raster();
        paint_glyph(*raster, c.code, c.row, c.column, c.colour);
        EXPECT_EQ(render_cell(*raster, palette, c.row, c.column, true), (Cell { c.shown, c.colour }))
            << "glyph " << int(c.code);
        // The neighbours stay empty.
        EXPECT_EQ(render_cell(*raster, palette, c.row, (c.column + 1) % 80, true), Cell {});
    }
}

struct DotCase {
    int row;  // of the cell
    int x;  // pixel within the cell
    int y;
    char32_t braille;
};

// Dot n is bit n - 1 of the offset from U+2800. Pixel (5, 3) lies in the right half and the second
// pair of pixel rows, which is dot 5, so the cell becomes U+2800 + 0x10 = U+2810.
TEST(TerminalCells, AStarPixelLightsTheDotOfItsBlock)
{
    // Dots: 1 2 3 7 down the left half, 4 5 6 8 down the right, each a 4x2 block.
    DotCase const cases[] = {
        { 4, 0, 0, U'\u2801' },
        { 4, 3, 1, U'\u2801' },
        { 4, 4, 0, U'\u2808' },
        { 4, 7, 1, U'\u2808' },
        { 4, 0, 2, U'\u2802' },
        { 4, 5, 3, U'\u2810' },
        { 4, 2, 4, U'\u2804' },
        { 4, 4, 5, U'\u2820' },
        { 4, 1, 6, U'\u2840' },
        { 4, 7, 7, U'\u2880' },
        // The 44th line: pixel rows 344..349, no fourth dot row.
        { 43, 0, 0, U'\u2801' },
        { 43, 6, 5, U'\u2820' },
    };
    for (DotCase const& c : cases) {
        auto raster = blank_raster();
        // The cell is in column 7, so x starts at 56. set_pixel checks no bounds: in row 43 the y
        // of a case must stay at 5 or less, as 344 + 5 = 349 is the last pixel row.
        set_pixel(*raster, 8 * 7 + c.x, 8 * c.row + c.y, 15);
        EXPECT_EQ(render_cell(*raster, palette, c.row, 7, true), (Cell { c.braille, 15 }))
            << "row " << c.row << " pixel " << c.x << "," << c.y;
    }
}

TEST(TerminalCells, StarsAndNonGlyphsBecomeBraille)
{
    auto raster = blank_raster();
    // A lone star pixel is nearer to the empty cell than to any glyph.
    set_pixel(*raster, 2 * 8 + 5, 2 * 8 + 3, 8);
    EXPECT_EQ(render_cell(*raster, palette, 2, 2, true), (Cell { U'\u2810', 8 }));

    // An underscore in blue with two of its pixel rows' worth of stars in
    // dark grey: nearer to nothing than to the underscore.
    paint_glyph(*raster, '_', 6, 6, 1);
    // The stars must come after paint_glyph, which writes all 64 pixels of the cell. The top row
    // lights dots 1 and 4 (0x09) and the underscore dots 7 and 8 (0xC0), giving U+28C9. Colour 8
    // wins over 1 as the brighter of the two.
    for (int x = 0; x < 8; ++x)
        set_pixel(*raster, 6 * 8 + x, 6 * 8, 8);
    EXPECT_EQ(render_cell(*raster, palette, 6, 6, true), (Cell { U'\u28C9', 8 }));

    // Without Braille the same cells are dots; the glyph stays a glyph.
    EXPECT_EQ(render_cell(*raster, palette, 6, 6, false), (Cell { U'.', 8 }));
    paint_glyph(*raster, 'Q', 9, 9, 3);
    EXPECT_EQ(render_cell(*raster, palette, 9, 9, false), (Cell { U'Q', 3 }));
    // A cell without lit pixels stays the default cell with Braille off too, and does not turn
    // into a dot.
    EXPECT_EQ(render_cell(*raster, palette, 0, 0, false), Cell {});
}

struct WornCase {
    char const* what;
    std::uint8_t code;
    std::uint8_t colour;
    std::vector<std::array<int, 3>> pixels;  // x, y within the cell, new colour
    Cell shown;
};

// A glyph is accepted when no other glyph, nor the empty cell, is as near, and no more than half
// of its own pixel count is off. A minus with two pixels erased is 2 off itself and 4 off empty,
// so it stays a minus. With three erased it is 3 off both, and the tie goes to Braille: the three
// left at x 0..2, y 3 light only dot 2, U+2802.
TEST(TerminalCells, AWornGlyphReadsAsItselfWhileNothingElseIsAsNear)
{
    WornCase const cases[] = {
        // A minus sign is six pixels in row 3, x 0..5.
        { "two of six pixels erased", '-', 12, { { 4, 3, 0 }, { 5, 3, 0 } }, { U'-', 12 } },
        { "three erased: as near to the empty cell", '-', 12, { { 3, 3, 0 }, { 4, 3, 0 }, { 5, 3, 0 } },
            { U'\u2802', 12 } },
        // Nearest to the minus sign (4 off: 2 erased, 2 stars in its colour
        // beside it) and to nothing else as near, but more than half of its
        // 6 pixels off.
        { "nearest, but more than half of it off", '-', 12, { { 4, 3, 0 }, { 5, 3, 0 }, { 0, 0, 12 }, { 7, 7, 12 } },
            { U'\u2883', 12 } },
        { "a star of another colour off the glyph", '_', 1, { { 0, 0, 8 } }, { U'_', 1 } },
        { "a star of another colour on the glyph", 'H', 1, { { 0, 3, 15 } }, { U'H', 1 } },
        { "a star in the glyph's own colour", 'H', 15, { { 3, 0, 15 } }, { U'H', 15 } },
        // o and c differ in two pixels of the right-hand side; without one of
        // them the cell is as near to c as to o.
        { "as near to another glyph: neither", 'o', 2, { { 5, 4, 0 } }, { U'\u28F6', 2 } },
    };
    for (WornCase const& c : cases) {
        auto raster = blank_raster();
        paint_glyph(*raster, c.code, 3, 4, c.colour);
        // The changes go on top of the painted glyph, so colour 0 erases a pixel and another
        // colour lays a star over it or beside it.
        for (auto const& [x, y, colour] : c.pixels)
            set_pixel(*raster, 4 * 8 + x, 3 * 8 + y, static_cast<std::uint8_t>(colour));
        EXPECT_EQ(render_cell(*raster, palette, 3, 4, true), c.shown) << c.what;
    }
}

TEST(TerminalCells, BrailleTakesTheBrightestColourByLuminance)
{
    struct Case {
        std::uint8_t first;
        std::uint8_t second;
        std::uint8_t brightest;
    };
    Case const cases[] = {
        { 1, 8, 8 },  // dark grey over blue
        { 12, 3, 3 },  // cyan over light red, though 12 is the higher number
        { 6, 9, 9 },  // light blue just over brown
        { 4, 2, 2 },
        { 14, 15, 15 },
    };
    for (Case const& c : cases) {
        // Each pair is tried both ways round, so that taking simply the first or the last lit
        // pixel of the cell cannot pass. Two pixels in opposite corners are nearer to the empty
        // cell than to a glyph, which makes the cell Braille.
        for (bool const swapped : { false, true }) {
            auto raster = blank_raster();
            set_pixel(*raster, 0, 0, swapped ? c.second : c.first);
            set_pixel(*raster, 7, 7, swapped ? c.first : c.second);
            EXPECT_EQ(render_cell(*raster, palette, 0, 0, true).colour, c.brightest)
                << int(c.first) << " and " << int(c.second);
        }
    }
}

// No iterations are run, so the raster is as set_up leaves it, before any star can have worn the
// text.
TEST(TerminalCells, TheIntrosTextRowsComeOutAsText)
{
    test_support::IntroRun run;
    Picture picture;
    hosts::terminal::render_picture(run.raster(), run.driver->surface().palette(), true, picture);
    std::string bottom_row;
    for (int column = 0; column < 80; ++column)
        bottom_row += utf8(picture[static_cast<std::size_t>(42 * 80 + column)].character);
    // The search accepts the text anywhere in the row; the check after it ties the first letter to
    // column 27 and to colour 15.
    EXPECT_NE(bottom_row.find("tHe FaRoLiX-TeAMZ [WHQ]"), std::string::npos) << bottom_row;
    EXPECT_EQ(picture[42 * 80 + 27], (Cell { U't', 15 }));
}

// Reads `length` cells from a position counted from 0, one character per cell. Nothing stops at
// the row's end: a length that goes past column 79 continues in the next row.
std::string picture_text(Picture const& picture, int row, int first_column, std::size_t length)
{
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
        text += utf8(picture[static_cast<std::size_t>(row * 80 + first_column) + i].character);
    return text;
}

// How a cell of the first credit line (row 40, counted from 1) differs from
// its letter in colour 1.
struct CreditCell {
    int missing = 0;  // letter pixels at colour 0
    int covered = 0;  // letter pixels in another colour
    int added = 0;  // lit pixels off the letter
    bool star_colour = false;  // a pixel neither 0 nor 1
};

// Compares the cell of the letter at `index` with its font bitmap. The line starts at row 39,
// column 14 counted from 0, so its pixels start at (112, 312). `index` must be below the size of
// the credit line.
CreditCell credit_cell(display::Raster const& raster, std::size_t index)
{
    display::Glyph const& glyph = display::font_8x8[static_cast<std::uint8_t>(intro::credit_line_1[index])];
    CreditCell cell;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            std::uint8_t const colour
                = raster[static_cast<std::size_t>((39 * 8 + y) * display::raster_width + (14 + int(index)) * 8 + x)];
            // The highest bit of a glyph byte is the leftmost pixel, hence the mask 0x80 >> x.
            bool const on_glyph = glyph[static_cast<std::size_t>(y)] & (0x80 >> x);
            cell.star_colour |= colour > 1;
            // A pixel adds to at most one count, and one that is as the letter in colour 1 would
            // have it adds to none. An extra pixel in colour 1 counts as added but does not set
            // star_colour.
            if (on_glyph && colour == 0)
                ++cell.missing;
            else if (on_glyph && colour != 1)
                ++cell.covered;
            else if (!on_glyph && colour != 0)
                ++cell.added;
        }
    }
    return cell;
}

// Watches the first credit line during one run and renders a cell the first time it shows one of
// the wanted kinds of damage. The kinds are recognised from raw pixels by credit_cell, without
// asking the renderer.
TEST(TerminalCellsFromRuns, CreditLettersReadAsLettersThroughTheStars)
{
    struct Wanted {
        char const* what;
        bool (*matches)(CreditCell const&, bool letter);
        bool found = false;
    };
    // The conditions keep the effects apart: the erasure cases demand that nothing is added and no
    // star colour is present, so a failure points to one cause. The star cases allow up to two
    // erased pixels as well.
    Wanted wanted[] = {
        { "a letter with one pixel erased",
            [](CreditCell const& c, bool letter) { return letter && c.missing == 1 && !c.star_colour && !c.added; } },
        { "a letter with two pixels erased",
            [](CreditCell const& c, bool letter) { return letter && c.missing == 2 && !c.star_colour && !c.added; } },
        { "a letter with five pixels erased",
            [](CreditCell const& c, bool letter) { return letter && c.missing == 5 && !c.star_colour && !c.added; } },
        { "a letter with a star of another colour on it",
            [](CreditCell const& c, bool letter) { return letter && c.missing <= 2 && c.covered == 1 && !c.added; } },
        { "a letter with a star of another colour beside it",
            [](CreditCell const& c, bool letter) { return letter && c.missing <= 2 && !c.covered && c.added == 1; } },
        { "a space with a star in it",
            [](CreditCell const& c, bool letter) { return !letter && c.added == 1 && c.star_colour; } },
    };
    test_support::IntroRun run;
    for (int iteration = 1; iteration <= 20'000; ++iteration) {
        run.driver->run_iteration();
        display::Raster const& raster = run.raster();
        for (std::size_t index = 0; index < intro::credit_line_1.size(); ++index) {
            char const letter = intro::credit_line_1[index];
            CreditCell const cell = credit_cell(raster, index);
            for (Wanted& w : wanted) {
                // Each kind is checked only once, at its first appearance, but one cell may serve
                // several kinds in the same iteration.
                if (w.found || !w.matches(cell, letter != ' '))
                    continue;
                w.found = true;
                Cell const shown = render_cell(raster, palette, 39, 14 + int(index), true);
                // A lit pixel must set at least one dot, so the blank pattern itself is excluded
                // here. A damaged letter, by contrast, must keep both its character and its colour
                // 1.
                if (letter == ' ')
                    EXPECT_TRUE(shown.character > braille_blank && shown.character <= U'\u28FF')
                        << w.what << " at iteration " << iteration << ": U+" << std::hex << int(shown.character);
                else
                    EXPECT_EQ(shown, (Cell { char32_t(letter), 1 })) << w.what << " at iteration " << iteration;
            }
        }
    }
    // Without this the test would pass even if a kind of damage never came up in the run and its
    // check was never made.
    for (Wanted const& w : wanted)
        EXPECT_TRUE(w.found) << "no run had " << w.what;
}

// The pixels of the cell at `row`, `column` that differ from glyph `code`
// painted in `colour` on colour 0.
int pixels_off(display::Raster const& raster, int row, int column, std::uint8_t code, std::uint8_t colour)
{
    int off = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            std::uint8_t const pixel
                = raster[static_cast<std::size_t>((row * 8 + y) * display::raster_width + column * 8 + x)];
            bool const on_glyph = display::font_8x8[code][static_cast<std::size_t>(y)] & (0x80 >> x);
            // Each differing pixel adds one, however it differs: an erased pixel, a star on the
            // glyph and a star beside it weigh the same.
            off += pixel != (on_glyph ? colour : 0);
        }
    }
    return off;
}

// Whether the cell is nearer to glyph `code` (in the best of its colours)
// than to any glyph of another bitmap, the empty one included.
bool strictly_nearest_to(display::Raster const& raster, int row, int column, std::uint8_t code)
{
    // Tries the lit colours 1 to 15 and keeps the smallest difference. 64, the number of pixels in
    // a cell, is the largest difference there can be, so it serves as the starting value.
    auto const nearest = [&](int glyph) {
        int best = 64;
        for (int colour = 1; colour < 16; ++colour)
            best = std::min(best,
                pixels_off(raster, row, column, static_cast<std::uint8_t>(glyph), static_cast<std::uint8_t>(colour)));
        return best;
    };
    int const own = nearest(code);
    for (int glyph = 0; glyph < 256; ++glyph) {
        // Codes with the same bitmap are skipped, as they would always tie with `code` and make
        // the answer false. For other bitmaps a tie is enough to fail. One call may compare up to
        // 256 * 15 * 64 = 245,760 pixels, so it is costly to use in every iteration.
        if (display::font_8x8[static_cast<std::size_t>(glyph)] != display::font_8x8[code] && nearest(glyph) <= own)
            return false;
    }
    return true;
}

TEST(TerminalCellsFromRuns, ACreditLetterNearestToItselfReadsAsItself)
{
    // The first credit line is never painted again: its letters wear away.
    test_support::IntroRun run;
    int checked = 0;
    for (int until = 5'000; until <= 100'000; until += 5'000) {
        // The driver's own count decides how far to run, so one run goes on from sample to sample:
        // 20 samples, 5,000 iterations apart.
        while (run.driver->completed_iterations() < static_cast<std::uint64_t>(until))
            run.driver->run_iteration();
        display::Raster const& raster = run.raster();
        for (std::size_t index = 0; index < intro::credit_line_1.size(); ++index) {
            auto const letter = static_cast<std::uint8_t>(intro::credit_line_1[index]);
            int const column = 14 + int(index);
            // Letters that have become ambiguous are left out, since the renderer is free to show
            // those as Braille. Only the character of the others is compared, not the colour.
            if (letter == ' ' || !strictly_nearest_to(raster, 39, column, letter))
                continue;
            ++checked;
            EXPECT_EQ(render_cell(raster, palette, 39, column, true).character, char32_t(letter))
                << "'" << letter << "' at iteration " << until << ", " << credit_cell(raster, index).missing
                << " of its pixels erased";
        }
    }
    // Guards against a run in which nearly every letter was skipped and the loop proved little.
    EXPECT_GT(checked, 200);
}

TEST(TerminalCellsFromRuns, AllTextReadsAfterAMinuteAtTheDefaultPace)
{
    // 15,000 iterations: a minute at 250 per second.
    test_support::IntroRun run(15'000);
    Picture picture;
    hosts::terminal::render_picture(run.raster(), run.driver->surface().palette(), true, picture);
    EXPECT_EQ(picture_text(picture, 39, 14, intro::credit_line_1.size()), intro::credit_line_1);
    EXPECT_EQ(picture_text(picture, 42, 27, intro::credit_line_2.size()), intro::credit_line_2);
    // The banner is held as code page 437 bytes, one per cell, so its size is the number of cells
    // to read. The expected text has to be converted to UTF-8 first, where a character such as the
    // vertical bar 0xB3 takes three bytes.
    std::string banner;
    for (char const byte : intro::banner)
        hosts::terminal::append_utf8(banner, keyboard::cp437_to_unicode(static_cast<std::uint8_t>(byte)));
    EXPECT_EQ(picture_text(picture, 21, 14, intro::banner.size()), banner);
}

// Each font byte is one pixel row, so the set bits of the eight bytes add up to the lit pixels;
// the minus sign gives 6.
int glyph_pixels(std::uint8_t code)
{
    int count = 0;
    for (std::uint8_t const bits : display::font_8x8[code])
        count += std::popcount(bits);
    return count;
}

// The counterpart of the tests that want letters to survive: after 120,000 iterations it picks the
// letters that have lost over half their pixels and expects a Braille pattern for each.
TEST(TerminalCellsFromRuns, ALetterWornPastReadingIsBraille)
{
    test_support::IntroRun run(120'000);
    display::Raster const& raster = run.raster();
    int worn = 0;
    for (std::size_t index = 0; index < intro::credit_line_1.size(); ++index) {
        auto const letter = static_cast<std::uint8_t>(intro::credit_line_1[index]);
        // The test below doubles the loss instead of halving the glyph, so odd counts are not
        // rounded: of 11 pixels, 5 lost gives 10 and is skipped, 6 lost gives 12 and is checked.
        CreditCell const cell = credit_cell(raster, index);
        // More than half of it gone.
        if (letter == ' ' || 2 * cell.missing <= glyph_pixels(letter))
            continue;
        ++worn;
        Cell const shown = render_cell(raster, palette, 39, 14 + int(index), true);
        EXPECT_TRUE(shown.character >= braille_blank && shown.character <= U'\u28FF')
            << "'" << letter << "' lost " << cell.missing << " of its pixels";
    }
    EXPECT_GT(worn, 0);
}

// nearest_glyph must give the same answer as the search for any cell, including when there is no
// match: comparing the optionals covers both presence and content. If the font or the matching
// rule changes, both functions have to follow.
TEST(TerminalCellsFromRuns, TheExactLookupAgreesWithTheSearch)
{
    test_support::IntroRun run;
    int done = 0;
    int glyphs = 0;
    for (int const until : { 0, 5'000, 15'000, 60'000, 120'000 }) {
        // `done` carries over between the snapshots, so the run continues to each mark instead of
        // starting again. The first snapshot is the screen straight after set_up.
        for (; done < until; ++done)
            run.driver->run_iteration();
        // Rows 0 to 42 are the ones with all eight pixel rows; the shorter 44th row is not
        // compared here.
        for (int row = 0; row < 43; ++row) {
            for (int column = 0; column < 80; ++column) {
                CellPixels const cell = cell_pixels(run.raster(), row, column);
                std::optional<GlyphMatch> const fast = nearest_glyph(cell);
                EXPECT_EQ(fast, nearest_glyph_by_search(cell)) << "cell " << row << "," << column << " at " << until;
                glyphs += fast.has_value();
            }
        }
    }
    // More than 350 matches over the five snapshots show that the two functions do not agree
    // merely by finding nothing.
    EXPECT_GT(glyphs, 5 * 70);
    // Every glyph with lit pixels, painted exactly, in the first and last colours.
    for (int code = 0; code < 256; ++code) {
        for (std::uint8_t const colour : { 1, 15 }) {
            auto raster = blank_raster();
            paint_glyph(*raster, static_cast<std::uint8_t>(code), 0, 0, colour);
            CellPixels const cell = cell_pixels(*raster, 0, 0);
            // The results are compared with each other and not with `code`, because different
            // codes can share a bitmap.
            EXPECT_EQ(nearest_glyph(cell), nearest_glyph_by_search(cell)) << "glyph " << code;
        }
    }
}

// `parameters` is what stands between "\x1b[" and "m" in the escape sequence; the frame tests show
// the complete form.
struct ColourCase {
    ColourDepth depth;
    std::uint8_t colour;
    bool background;
    char const* parameters;
};

// In the 256-colour cases a cube entry is 16 + 36 r + 6 g + b with levels 0 to 5. Brown, 170,85,0,
// is nearest to 175,95,0, levels 3, 1 and 0, so 16 + 108 + 6 = 130. Greys start at 232 in steps of
// 10: 170 is nearer to 168 than to the cube's 175, which gives 232 + 16 = 248.
TEST(TerminalColours, PaletteColoursInEachDepth)
{
    // For the 16 colours, bits 0 and 2 change places and bit 3 chooses the bright range. Colour 14
    // is 8 + 6; 6 is binary 110, which becomes 011, so the code is 90 + 3 = 93.
    ColourCase const cases[] = {
        // ANSI numbers red 1 and blue 4, the PC the other way round; PC
        // brown is ANSI yellow; the bright half is 90..97.
        { ColourDepth::ansi16, 0, true, "40" },
        { ColourDepth::ansi16, 0, false, "30" },
        { ColourDepth::ansi16, 1, false, "34" },
        { ColourDepth::ansi16, 4, false, "31" },
        { ColourDepth::ansi16, 6, false, "33" },
        { ColourDepth::ansi16, 7, false, "37" },
        { ColourDepth::ansi16, 8, false, "90" },
        { ColourDepth::ansi16, 9, false, "94" },
        { ColourDepth::ansi16, 14, false, "93" },
        { ColourDepth::ansi16, 15, false, "97" },
        // The nearest of the cube (0, 95, 135, 175, 215, 255) and the greys
        // (8, 18, ..., 238).
        { ColourDepth::indexed256, 0, true, "48;5;16" },
        { ColourDepth::indexed256, 1, false, "38;5;19" },  // 0,0,175
        { ColourDepth::indexed256, 6, false, "38;5;130" },  // 175,95,0
        { ColourDepth::indexed256, 7, false, "38;5;248" },  // grey 168
        { ColourDepth::indexed256, 8, false, "38;5;240" },  // grey 88
        { ColourDepth::indexed256, 14, false, "38;5;227" },  // 255,255,95
        { ColourDepth::indexed256, 15, false, "38;5;231" },
        { ColourDepth::direct24, 0, true, "48;2;0;0;0" },
        { ColourDepth::direct24, 6, false, "38;2;170;85;0" },
        { ColourDepth::direct24, 9, false, "38;2;85;85;255" },
    };
    for (ColourCase const& c : cases) {
        EXPECT_EQ(hosts::terminal::sgr_colour(c.depth, palette, c.colour, c.background), c.parameters)
            << "depth " << int(c.depth) << " colour " << int(c.colour);
    }
}

// An explicit option beats the environment. With the automatic one, "truecolor" or "24bit" in the
// first variable decides before the terminal name, which counts as 256 colours only when
// "256color" is its end: "xterm-256colors" falls back to 16. A null pointer stands for an unset
// variable.
TEST(TerminalColours, DepthFromTheOptionAndTheEnvironment)
{
    struct Case {
        TerminalColours option;
        char const* colorterm;
        char const* term;
        ColourDepth depth;
    };
    Case const cases[] = {
        { TerminalColours::automatic, "truecolor", "xterm", ColourDepth::direct24 },
        { TerminalColours::automatic, "24bit", "xterm-256color", ColourDepth::direct24 },
        { TerminalColours::automatic, nullptr, "xterm-256color", ColourDepth::indexed256 },
        { TerminalColours::automatic, "yes", "tmux-256color", ColourDepth::indexed256 },
        { TerminalColours::automatic, nullptr, "xterm-256colors", ColourDepth::ansi16 },
        { TerminalColours::automatic, nullptr, "screen", ColourDepth::ansi16 },
        { TerminalColours::automatic, nullptr, nullptr, ColourDepth::ansi16 },
        { TerminalColours::ansi16, "truecolor", "xterm-256color", ColourDepth::ansi16 },
        { TerminalColours::indexed256, "truecolor", "linux", ColourDepth::indexed256 },
        { TerminalColours::direct24, nullptr, "linux", ColourDepth::direct24 },
    };
    for (Case const& c : cases) {
        // Null must be replaced before it reaches the stream, which does not accept a null
        // character pointer.
        EXPECT_EQ(hosts::terminal::choose_colour_depth(c.option, c.colorterm, c.term), c.depth)
            << (c.colorterm ? c.colorterm : "-") << " " << (c.term ? c.term : "-");
    }
    EXPECT_FALSE(hosts::terminal::terminal_has_braille("linux"));
    EXPECT_TRUE(hosts::terminal::terminal_has_braille("xterm-256color"));
    // With no terminal name Braille is assumed to work; among these cases only "linux" turns it
    // off.
    EXPECT_TRUE(hosts::terminal::terminal_has_braille(nullptr));
}

// These switch the terminal's synchronized output on and off, so that a frame appears as a whole
// instead of piece by piece.
constexpr std::string_view begin = "\x1b[?2026h";
constexpr std::string_view end = "\x1b[?2026l";

// Every call also updates what the writer believes is on the screen, so the order of calls within
// a test matters.
std::string frame(FrameWriter& writer, Picture const& picture)
{
    std::string out;
    writer.write_frame(picture, out);
    return out;
}

// Counts from 0, while the cursor sequences count from 1: a change at (2, 5) is expected as
// "\x1b[3;6H".
Cell& at(Picture& picture, int row, int column)
{
    return picture[static_cast<std::size_t>(row * 80 + column)];
}

TEST(TerminalFrames, OnlyWhatChangedIsSent)
{
    struct Change {
        int row;
        int column;
        Cell cell;
    };
    struct Step {
        char const* what;
        std::vector<Change> changes;
        std::string sent;  // between the synchronized-output brackets
    };
    // The steps build on each other and cannot be reordered. After A at column 5 the cursor stands
    // at 6, so B needs no move; C at column 9 is then two cells on from 7, hence "\x1b[2C". E
    // needs no colour code because 15 is still set from D, the space in between having left it
    // alone.
    Step const steps[] = {
        { "the first frame clears in colour 0", {}, "\x1b[0m\x1b[40m\x1b[H\x1b[2J" },
        { "an unchanged frame sends nothing", {}, "" },
        { "one cell: move, colour, character", { { 2, 5, { U'A', 14 } } }, "\x1b[3;6H\x1b[93mA" },
        { "the next cell needs no move, the same colour no code", { { 2, 6, { U'B', 14 } }, { 2, 9, { U'C', 14 } } },
            "B\x1b[2CC" },
        { "a new colour right after", { { 2, 10, { U'D', 15 } } }, "\x1b[97mD" },
        { "a space needs no colour", { { 2, 5, {} } }, "\x1b[3;6H " },
        { "after the last column the cursor is not trusted", { { 0, 79, { U'E', 15 } }, { 1, 0, { U'\u2801', 15 } } },
            "\x1b[1;80HE\x1b[2H\xe2\xa0\x81" },
        { "home", { { 0, 0, { U'G', 1 } } }, "\x1b[H\x1b[34mG" },
        { "nothing changed again", {}, "" },
    };
    FrameWriter writer(ColourDepth::ansi16, palette);
    Picture picture {};
    for (Step const& step : steps) {
        for (Change const& change : step.changes)
            at(picture, change.row, change.column) = change.cell;
        // An unchanged frame must send nothing at all, not even an empty pair of brackets.
        std::string const expected = step.sent.empty() ? "" : std::string(begin) + step.sent + std::string(end);
        EXPECT_EQ(frame(writer, picture), expected) << step.what;
    }
}

TEST(TerminalFrames, ARedrawSendsEveryCellAgain)
{
    FrameWriter writer(ColourDepth::direct24, palette);
    Picture picture {};
    // The clear leaves the cursor at home and the screen blank, so even a full redraw sends only
    // the cells that are not empty: one step right to (0, 1), then a jump to row 44, column 80.
    at(picture, 0, 1) = { U'a', 14 };
    at(picture, 43, 79) = { U'\u2880', 8 };
    std::string const first = frame(writer, picture);
    EXPECT_EQ(first,
        std::string(begin) + "\x1b[0m\x1b[48;2;0;0;0m\x1b[H\x1b[2J" + "\x1b[C\x1b[38;2;255;255;85ma"
            + "\x1b[44;80H\x1b[38;2;85;85;85m\xe2\xa2\x80" + std::string(end));
    EXPECT_EQ(frame(writer, picture), "");
    // The writer forgets colour and cursor along with the cells, so the next frame repeats the
    // first one byte for byte, clear included.
    writer.invalidate();
    EXPECT_EQ(frame(writer, picture), first);
    // One more column: the same place on the screen.
    writer.set_terminal_size(81, 44);
    EXPECT_EQ(frame(writer, picture), first) << "a resize redraws";
    writer.set_terminal_size(81, 44);
    EXPECT_EQ(frame(writer, picture), "") << "the same size again does not";
}

TEST(TerminalFrames, ASmallTerminalShowsOneLineAskingForMore)
{
    FrameWriter writer(ColourDepth::ansi16, palette);
    Picture picture {};
    at(picture, 0, 0) = { U'\u2588', 15 };
    at(picture, 42, 27) = { U't', 14 };
    // With 40 columns the message is cut after its 40th character, the "i" of "it". The two
    // picture cells set above must not appear in the output.
    writer.set_terminal_size(40, 20);
    EXPECT_EQ(frame(writer, picture),
        std::string(begin) + "\x1b[0m\x1b[40m\x1b[H\x1b[2J" + "\x1b[37mPlease make the screen at least 80x24 (i"
            + std::string(end))
        << "cut at the screen's edge, no picture";
    EXPECT_EQ(frame(writer, picture), "") << "drawn once";
    // Enough rows but one column short still counts as too small. The new size forces a redraw,
    // and the message, 63 characters long, now fits and names the current size.
    writer.set_terminal_size(79, 30);
    EXPECT_EQ(frame(writer, picture),
        std::string(begin) + "\x1b[0m\x1b[40m\x1b[H\x1b[2J"
            + "\x1b[37mPlease make the screen at least 80x24 (it is 79x30); a key ends" + std::string(end));
}

}  // namespace
