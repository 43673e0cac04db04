/*
 * Checks the 8x8 font table against glyphs drawn by hand and against rules a range of glyphs must
 * meet. Each parameterized case packs its drawing into row bytes, then turns both that and the
 * table's entry back into text, so a mismatch prints as two pictures. The half-block test instead
 * asks pixel by pixel whether a coordinate is covered, which pins down the orientation without a
 * drawing. The last test needs no expected shapes: it scans a run of character codes for blanks
 * and repeats.
 */
#include "display/font_8x8.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>

namespace {

using display::font_8x8;
using display::Glyph;

// A glyph drawn as eight rows of eight characters, '#' for a set pixel, the
// top row first and the leftmost pixel first.
using Art = std::array<char const*, 8>;

// Column 0 goes to the top bit, so "..##...." becomes 0x20 | 0x10 = 0x30. Every row must hold at
// least eight characters, since the length is not checked.
Glyph from_art(Art const& art)
{
    Glyph glyph {};
    for (std::size_t row = 0; row < 8; ++row) {
        std::uint8_t bits = 0;
        for (std::size_t col = 0; col < 8; ++col) {
            // Anything but '#' leaves the bit clear, so a mistyped character counts as an unset
            // pixel.
            if (art[row][col] == '#')
                bits |= static_cast<std::uint8_t>(0x80u >> col);
        }
        glyph[row] = bits;
    }
    return glyph;
}

// Different glyphs always give different text, so comparing the strings is as strict as comparing
// the bytes.
std::string to_art(Glyph const& glyph)
{
    std::string out;
    for (std::uint8_t bits : glyph) {
        // The break comes before each row, so the first row also starts at the margin and lines up
        // with the rest in a failure message.
        out += '\n';
        for (int col = 0; col < 8; ++col)
            out += (bits & (0x80u >> col)) ? '#' : '.';
    }
    return out;
}

// Both coordinates must lie in 0 to 7; neither is checked. x = 0 shifts by 7 and so reads the top
// bit, the same order the drawings use.
bool pixel(Glyph const& glyph, int x, int y)
{
    return (glyph[static_cast<std::size_t>(y)] >> (7 - x)) & 1u;
}

struct GlyphCase {
    // Becomes part of the test's name, so it must be unique among the cases and hold only letters,
    // digits or underscores.
    char const* name;
    std::uint8_t code;
    Art art;
};

// GoogleTest prints a parameter through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& os, GlyphCase const& c)
{
    return os << c.name;
}

class FontGlyphTest : public testing::TestWithParam<GlyphCase> { };

TEST_P(FontGlyphTest, MatchesDrawing)
{
    GlyphCase const& c = GetParam();
    EXPECT_EQ(to_art(font_8x8[c.code]), to_art(from_art(c.art)));
}

// "L" and "F" are lopsided both ways: a mirrored bit order or a reversed row
// order turns them into something else.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Font8x8, FontGlyphTest,
    testing::Values(
        GlyphCase{"A", 0x41,
                  {"..##....",
                   ".####...",
                   "##..##..",
                   "##..##..",
                   "######..",
                   "##..##..",
                   "##..##..",
                   "........"}},
        GlyphCase{"Minus", 0x2D,
                  {"........",
                   "........",
                   "........",
                   "######..",
                   "........",
                   "........",
                   "........",
                   "........"}},
        GlyphCase{"Greater", 0x3E,
                  {".##.....",
                   "..##....",
                   "...##...",
                   "....##..",
                   "...##...",
                   "..##....",
                   ".##.....",
                   "........"}},
        GlyphCase{"L", 0x4C,
                  {"####....",
                   ".##.....",
                   ".##.....",
                   ".##.....",
                   ".##...#.",
                   ".##..##.",
                   "#######.",
                   "........"}},
        GlyphCase{"F", 0x46,
                  {"#######.",
                   ".##...#.",
                   ".##.#...",
                   ".####...",
                   ".##.#...",
                   ".##.....",
                   "####....",
                   "........"}},
        GlyphCase{"LightVertical", 0xB3,
                  {"...##...",
                   "...##...",
                   "...##...",
                   "...##...",
                   "...##...",
                   "...##...",
                   "...##...",
                   "...##..."}},
        GlyphCase{"LightDownAndRight", 0xDA,
                  {"........",
                   "........",
                   "........",
                   "........",
                   "...#####",
                   "...##...",
                   "...##...",
                   "...##..."}},
        GlyphCase{"FullBlock", 0xDB,
                  {"########",
                   "########",
                   "########",
                   "########",
                   "########",
                   "########",
                   "########",
                   "########"}},
        GlyphCase{"Nul", 0x00,
                  {"........",
                   "........",
                   "........",
                   "........",
                   "........",
                   "........",
                   "........",
                   "........"}},
        GlyphCase{"Space", 0x20,
                  {"........",
                   "........",
                   "........",
                   "........",
                   "........",
                   "........",
                   "........",
                   "........"}}),
    [](testing::TestParamInfo<GlyphCase> const& info) { return std::string(info.param.name); });
// clang-format on

// The half blocks say directly where pixel (0, 0) lives: top left.
TEST(Font8x8, HalfBlocksCoverTheirHalf)
{
    struct HalfCase {
        std::uint8_t code;
        char const* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        bool (*covers)(int x, int y);
    };
    HalfCase const cases[] = {
        { 0xDC, "lower half", [](int, int y) { return y >= 4; } },
        { 0xDD, "left half", [](int x, int) { return x < 4; } },
        { 0xDE, "right half", [](int x, int) { return x >= 4; } },
        { 0xDF, "upper half", [](int, int y) { return y < 4; } },
    };
    for (HalfCase const& c : cases) {
        SCOPED_TRACE(c.name);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                // Clear pixels are compared as well as set ones, so a full block would fail here.
                // EXPECT rather than ASSERT lets one run list every wrong pixel.
                EXPECT_EQ(pixel(font_8x8[c.code], x, y), c.covers(x, y)) << "x=" << x << " y=" << y;
            }
        }
    }
}

// A table copied from the wrong place, or shifted by a few bytes, shows up as
// blank or repeated glyphs among the visible ASCII characters.
TEST(Font8x8, VisibleAsciiGlyphsAreDrawnAndDistinct)
{
    std::set<Glyph> seen;
    // The range starts after the space, 0x20, which is rightly blank and would fail the check
    // below.
    for (int code = 0x21; code <= 0x7E; ++code) {
        Glyph const& glyph = font_8x8[static_cast<std::size_t>(code)];
        EXPECT_NE(glyph, Glyph {}) << "blank glyph for '" << static_cast<char>(code) << "'";
        // insert reports false in second when an equal glyph is already in the set, so the later
        // code of a matching pair is the one named.
        EXPECT_TRUE(seen.insert(glyph).second)
            << "glyph for '" << static_cast<char>(code) << "' repeats an earlier one";
    }
}

}  // namespace
