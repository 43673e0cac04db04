#include "hosts/terminal/terminal_renderer.h"

#include "display/font_8x8.h"
#include "intro/intro_driver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using hosts::TerminalColours;
using hosts::terminal::Cell;
using hosts::terminal::ColourDepth;
using hosts::terminal::FrameWriter;
using hosts::terminal::Picture;
using hosts::terminal::render_cell;

constexpr auto const& palette = display::default_palette;

std::unique_ptr<display::Raster> blank_raster()
{
    return std::make_unique<display::Raster>();
}

void set_pixel(display::Raster& raster, int x, int y, std::uint8_t colour)
{
    raster[static_cast<std::size_t>(y * display::raster_width + x)] = colour;
}

// Paints a glyph as the text console does: its pixels in `colour`, the rest 0.
void paint_glyph(display::Raster& raster, std::uint8_t code, int row, int column, std::uint8_t colour)
{
    display::Glyph const& glyph = display::font_8x8[code];
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
            set_pixel(
                raster, column * 8 + x, row * 8 + y, (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) ? colour : 0);
    }
}

std::string utf8(char32_t character)
{
    std::string text;
    hosts::terminal::append_utf8(text, character);
    return text;
}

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
        set_pixel(*raster, 8 * 7 + c.x, 8 * c.row + c.y, 15);
        EXPECT_EQ(render_cell(*raster, palette, c.row, 7, true), (Cell { c.braille, 15 }))
            << "row " << c.row << " pixel " << c.x << "," << c.y;
    }
}

TEST(TerminalCells, CutOrStarredGlyphsBecomeBraille)
{
    auto raster = blank_raster();
    // A minus sign (row 3: six pixels from the left) with its two right-hand
    // pixels cut away: only the left block of dot row 2 stays lit.
    paint_glyph(*raster, '-', 2, 2, 12);
    set_pixel(*raster, 2 * 8 + 4, 2 * 8 + 3, 0);
    set_pixel(*raster, 2 * 8 + 5, 2 * 8 + 3, 0);
    EXPECT_EQ(render_cell(*raster, palette, 2, 2, true), (Cell { U'\u2802', 12 }));

    // An underscore in blue with a dark grey star in its top left corner:
    // the glyph's dots and the star's, in the brighter grey.
    paint_glyph(*raster, '_', 6, 6, 1);
    set_pixel(*raster, 6 * 8, 6 * 8, 8);
    EXPECT_EQ(render_cell(*raster, palette, 6, 6, true), (Cell { U'\u28C1', 8 }));

    // Without Braille the same cells are dots; the glyph stays a glyph.
    EXPECT_EQ(render_cell(*raster, palette, 6, 6, false), (Cell { U'.', 8 }));
    paint_glyph(*raster, 'Q', 9, 9, 3);
    EXPECT_EQ(render_cell(*raster, palette, 9, 9, false), (Cell { U'Q', 3 }));
    EXPECT_EQ(render_cell(*raster, palette, 0, 0, false), Cell {});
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
        for (bool const swapped : { false, true }) {
            auto raster = blank_raster();
            set_pixel(*raster, 0, 0, swapped ? c.second : c.first);
            set_pixel(*raster, 7, 7, swapped ? c.first : c.second);
            EXPECT_EQ(render_cell(*raster, palette, 0, 0, true).colour, c.brightest)
                << int(c.first) << " and " << int(c.second);
        }
    }
}

TEST(TerminalCells, TheIntrosTextRowsComeOutAsText)
{
    intro::KeyQueue keys;
    auto driver = std::make_unique<intro::IntroDriver>(intro::KeyboardInput { &keys, nullptr });
    driver->set_up();
    Picture picture;
    hosts::terminal::render_picture(driver->surface().pixels(), driver->surface().palette(), true, picture);
    std::string bottom_row;
    for (int column = 0; column < 80; ++column)
        bottom_row += utf8(picture[static_cast<std::size_t>(42 * 80 + column)].character);
    EXPECT_NE(bottom_row.find("tHe FaRoLiX-TeAMZ [WHQ]"), std::string::npos) << bottom_row;
    EXPECT_EQ(picture[42 * 80 + 27], (Cell { U't', 15 }));
}

struct ColourCase {
    ColourDepth depth;
    std::uint8_t colour;
    bool background;
    char const* parameters;
};

TEST(TerminalColours, PaletteColoursInEachDepth)
{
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
        EXPECT_EQ(hosts::terminal::choose_colour_depth(c.option, c.colorterm, c.term), c.depth)
            << (c.colorterm ? c.colorterm : "-") << " " << (c.term ? c.term : "-");
    }
    EXPECT_FALSE(hosts::terminal::terminal_has_braille("linux"));
    EXPECT_TRUE(hosts::terminal::terminal_has_braille("xterm-256color"));
    EXPECT_TRUE(hosts::terminal::terminal_has_braille(nullptr));
}

constexpr std::string_view begin = "\x1b[?2026h";
constexpr std::string_view end = "\x1b[?2026l";

std::string frame(FrameWriter& writer, Picture const& picture)
{
    std::string out;
    writer.write_frame(picture, out);
    return out;
}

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
        std::string const expected = step.sent.empty() ? "" : std::string(begin) + step.sent + std::string(end);
        EXPECT_EQ(frame(writer, picture), expected) << step.what;
    }
}

TEST(TerminalFrames, ARedrawSendsEveryCellAgain)
{
    FrameWriter writer(ColourDepth::direct24, palette);
    Picture picture {};
    at(picture, 0, 1) = { U'a', 14 };
    at(picture, 43, 79) = { U'\u2880', 8 };
    std::string const first = frame(writer, picture);
    EXPECT_EQ(first,
        std::string(begin) + "\x1b[0m\x1b[48;2;0;0;0m\x1b[H\x1b[2J" + "\x1b[C\x1b[38;2;255;255;85ma"
            + "\x1b[44;80H\x1b[38;2;85;85;85m\xe2\xa2\x80" + std::string(end));
    EXPECT_EQ(frame(writer, picture), "");
    writer.invalidate();
    EXPECT_EQ(frame(writer, picture), first);
    writer.set_terminal_size(100, 50);
    EXPECT_EQ(frame(writer, picture), first) << "a resize redraws";
    writer.set_terminal_size(100, 50);
    EXPECT_EQ(frame(writer, picture), "") << "the same size again does not";
}

TEST(TerminalFrames, ASmallTerminalShowsTheTopLeftAndAHint)
{
    FrameWriter writer(ColourDepth::ansi16, palette);
    writer.set_terminal_size(40, 20);
    EXPECT_TRUE(writer.too_small());
    EXPECT_EQ(writer.visible_columns(), 40);
    EXPECT_EQ(writer.visible_rows(), 19);
    Picture picture {};
    Cell const block { U'\u2588', 15 };
    at(picture, 0, 39) = block;  // shown
    at(picture, 0, 40) = block;  // beyond the last column
    at(picture, 18, 0) = block;  // shown
    at(picture, 19, 0) = block;  // the hint's line
    std::string const sent = frame(writer, picture);
    std::string const full_block = utf8(block.character);
    EXPECT_EQ(sent,
        std::string(begin) + "\x1b[0m\x1b[40m\x1b[H\x1b[2J" + "\x1b[39C\x1b[97m" + full_block + "\x1b[19H" + full_block
            + "\x1b[20H\x1b[37mResize to at least 80x44 (now 40x20)" + std::string(end));

    // A hint wider than the terminal is cut at its edge.
    writer.set_terminal_size(12, 44);
    std::string const narrow = frame(writer, picture);
    EXPECT_NE(narrow.find("\x1b[44H\x1b[37mResize to at" + std::string(end)), std::string::npos) << narrow;
    EXPECT_EQ(writer.visible_rows(), 43);
}

}  // namespace
