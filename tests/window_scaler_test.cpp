/*
 * Checks the software scaler that draws the raster at any window size. sharp_taps and nearest_taps
 * work out, for each output column or row, which two source pixels to read and how to weigh them,
 * and blend mixes two colours by that weight. PictureScaler is set up with a size and a filter,
 * then draws whole pictures or just the region a change affects. The first tests pin the helpers
 * with worked numbers; the drawing tests then use those helpers to predict the scaler's pixels, so
 * a helper failure should be looked at first.
 */
#include "hosts/picture/picture_scaler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

using hosts::ScaleFilter;
using hosts::picture::blend;
using hosts::picture::nearest_taps;
using hosts::picture::PictureScaler;
using hosts::picture::Rect;
using hosts::picture::sharp_taps;
using hosts::picture::Size;
using hosts::picture::Tap;

// At a whole factor the prescaled size equals the output size, so each output pixel centre lands
// on a prescaled pixel and the weight is 0. With factor 3, pixel 7 reads source pixel 7 / 3 = 2
// for both taps.
TEST(WindowScaler, SharpTapsAtWholeFactorsAreNearestNeighbour)
{
    struct Case {
        int source;
        int output;
        int factor;
    };
    Case const cases[] = { { 350, 1050, 3 }, { 640, 1280, 2 }, { 640, 640, 1 }, { 350, 700, 2 } };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.output);
        auto const taps = sharp_taps(c.source, c.output, c.factor);
        ASSERT_EQ(taps.size(), static_cast<std::size_t>(c.output));
        for (int n = 0; n < c.output; ++n) {
            Tap const expected { static_cast<std::uint16_t>(n / c.factor), static_cast<std::uint16_t>(n / c.factor),
                0 };
            ASSERT_EQ(taps[static_cast<std::size_t>(n)], expected) << "pixel " << n;
        }
    }
}

TEST(WindowScaler, SharpTapsSmoothOnlyBetweenPrescaledBlocks)
{
    // 640 columns, prescaled twice to 1280, then to 1400: a screen column
    // at prescaled position u = (n + 0.5) * 1280 / 1400 - 0.5 blends the
    // prescaled pixels floor(u) and floor(u) + 1 by the fraction of u, and
    // only where they belong to two raster columns.
    auto const taps = sharp_taps(640, 1400, 2);
    struct Case {
        int n;
        Tap tap;
    };
    // Weights are in 256ths, rounded to nearest: pixel 13 has the fraction 0.8429, and 0.8429 *
    // 256 = 215.8 gives 216. At the right edge u = 1279.04 would need prescaled pixel 1280, which
    // does not exist, so both taps stay on column 639.
    Case const cases[] = {
        { 0, { 0, 0, 0 } },  // u = -0.04: clamped to the edge
        { 1, { 0, 0, 0 } },  // u = 0.87: both halves of raster column 0
        { 2, { 0, 1, 201 } },  // u = 1.79: prescaled 1 and 2, raster 0 and 1
        { 3, { 1, 1, 0 } },  // u = 2.70
        { 4, { 1, 2, 157 } },  // u = 3.61
        { 12, { 5, 5, 0 } },  // u = 10.93: 10 and 11 are both raster 5
        { 13, { 5, 6, 216 } },  // u = 11.84: 11 and 12 are raster 5 and 6
        { 1399, { 639, 639, 0 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(taps[static_cast<std::size_t>(c.n)], c.tap);
    }
    // Every tap reads neighbouring raster columns, left to right.
    for (std::size_t n = 1; n < taps.size(); ++n) {
        ASSERT_LE(taps[n - 1].first, taps[n].first);
        ASSERT_TRUE(taps[n].second == taps[n].first || taps[n].second == taps[n].first + 1);
        // A tap that does not blend has one form only: both indices equal and weight 0. The
        // comparisons with whole Tap values above depend on that.
        ASSERT_EQ(taps[n].weight == 0, taps[n].second == taps[n].first);
    }
}

// Output pixel n reads the source pixel that holds (n + 0.5) * source / output, rounded down. From
// 640 to 320 the first centre is exactly 1.0, on the border between two pixels, and goes to the
// right-hand one.
TEST(WindowScaler, NearestTapsTakeThePixelUnderTheCentre)
{
    auto const shrunk = nearest_taps(640, 320);
    EXPECT_EQ(shrunk[0], (Tap { 1, 1, 0 }));
    EXPECT_EQ(shrunk[319], (Tap { 639, 639, 0 }));
    auto const grown = nearest_taps(350, 1050);
    EXPECT_EQ(grown[0], (Tap { 0, 0, 0 }));
    EXPECT_EQ(grown[2], (Tap { 0, 0, 0 }));
    EXPECT_EQ(grown[3], (Tap { 1, 1, 0 }));
    EXPECT_EQ(grown[1049], (Tap { 349, 349, 0 }));
    auto const stretched = nearest_taps(640, 1400);
    EXPECT_EQ(stretched[1], (Tap { 0, 0, 0 }));  // centre 1.5 * 640 / 1400 = 0.69
    EXPECT_EQ(stretched[2], (Tap { 1, 1, 0 }));  // centre 2.5 * 640 / 1400 = 1.14
}

// Each channel is (a * (256 - weight) + b * weight) / 256 with the fraction dropped, so 255 at
// weight 128 gives 127, or 0x7F. Weight 255 stops just short of the second colour, at 0xFE. Equal
// colours must come back unchanged at any weight, or flat areas would shift in brightness where
// taps blend.
TEST(WindowScaler, BlendsChannelsByWeight)
{
    EXPECT_EQ(blend(0xFF000000u, 0xFFFFFFFFu, 0), 0xFF000000u);
    EXPECT_EQ(blend(0xFF000000u, 0xFFFFFFFFu, 128), 0xFF7F7F7Fu);
    EXPECT_EQ(blend(0xFF000000u, 0xFFFFFFFFu, 255), 0xFFFEFEFEu);
    EXPECT_EQ(blend(0xFF0000AAu, 0xFFAA5500u, 64), 0xFF2A157Fu);
    EXPECT_EQ(blend(0xFF123456u, 0xFF123456u, 200), 0xFF123456u);
}

// Gives each test its own raster and colours, and a draw helper that returns the finished pixels.
// Tests may change the raster freely, since the fixture is built anew for each one.
class WindowScalerDraw : public testing::Test {
protected:
    void SetUp() override
    {
        raster = std::make_unique<display::Raster>();
        // Colours run three columns wide and step by one, and each row is shifted by five from the
        // one above. A line taken from a neighbouring row is therefore wrong at every column,
        // while a column that is off by one shows at the edges of the runs.
        for (int y = 0; y < display::raster_height; ++y) {
            for (int x = 0; x < display::raster_width; ++x)
                (*raster)[static_cast<std::size_t>(y * display::raster_width + x)]
                    = static_cast<std::uint8_t>((x / 3 + y * 5) % 16);
        }
        colours = hosts::picture::argb_colour_table(display::default_palette);
    }

    std::uint32_t raster_colour(int x, int y) const
    {
        // No mask is needed here: the tests store only values below 16.
        return colours[(*raster)[static_cast<std::size_t>(y * display::raster_width + x)]];
    }

    // Draws at `size` into rows padded by 3 words; checks the padding.
    std::vector<std::uint32_t> draw(Size size, ScaleFilter filter)
    {
        // A new scaler for each call, so no taps or buffers from an earlier size can affect the
        // result.
        PictureScaler scaler;
        scaler.set_up(size, filter);
        EXPECT_EQ(scaler.size(), size);
        // The stride differs from the width, so code that steps rows by the width instead of the
        // pitch writes to the wrong place.
        row_words = static_cast<std::size_t>(size.width) + 3;
        std::vector<std::uint32_t> pixels(row_words * static_cast<std::size_t>(size.height), 0x12345678u);
        scaler.draw(*raster, colours, pixels.data(), row_words * sizeof(std::uint32_t));
        for (std::size_t y = 0; y < static_cast<std::size_t>(size.height); ++y) {
            for (std::size_t x = static_cast<std::size_t>(size.width); x < row_words; ++x)
                EXPECT_EQ(pixels[y * row_words + x], 0x12345678u);
        }
        return pixels;
    }

    std::unique_ptr<display::Raster> raster;
    hosts::picture::ColourTable colours {};
    // Words per row of the latest draw, needed to index its pixels. Another draw at a different
    // size overwrites it, so check one picture before drawing the next, or draw both at the same
    // size.
    std::size_t row_words = 0;
};

// Both axes are whole multiples of the raster, 2 across and 3 down, so sharp has nothing to blend
// and must match nearest.
TEST_F(WindowScalerDraw, WholeFactorsRepeatEveryPixel)
{
    for (ScaleFilter const filter : { ScaleFilter::sharp, ScaleFilter::nearest }) {
        auto const pixels = draw({ 1280, 1050 }, filter);
        for (int y = 0; y < 1050; ++y) {
            for (int x = 0; x < 1280; ++x)
                ASSERT_EQ(pixels[static_cast<std::size_t>(y) * row_words + static_cast<std::size_t>(x)],
                    raster_colour(x / 2, y / 3))
                    << "x " << x << " y " << y;
        }
    }
}

TEST_F(WindowScalerDraw, SharpSmoothsOnlyTheFractionalStep)
{
    // 4:3 at three lines per line: rows are repeated exactly, columns go
    // through the taps.
    auto const pixels = draw({ 1400, 1050 }, ScaleFilter::sharp);
    auto const taps = sharp_taps(640, 1400, 2);
    // A step of 7 is not a multiple of 3, so the sampled rows fall on all three screen lines of a
    // group in turn.
    for (int y = 0; y < 1050; y += 7) {
        for (int x = 0; x < 1400; ++x) {
            Tap const tap = taps[static_cast<std::size_t>(x)];
            std::uint32_t const expected
                = blend(raster_colour(tap.first, y / 3), raster_colour(tap.second, y / 3), tap.weight);
            ASSERT_EQ(pixels[static_cast<std::size_t>(y) * row_words + static_cast<std::size_t>(x)], expected)
                << "x " << x << " y " << y;
        }
    }
}

TEST_F(WindowScalerDraw, SharpBlendsRowsWhereLinesAreNotWhole)
{
    // 933x700: columns at 1.46 (no prescale), rows at exactly 2.
    auto const pixels = draw({ 933, 700 }, ScaleFilter::sharp);
    auto const columns = sharp_taps(640, 933, 1);
    // An odd step samples both the first and the second screen line of the pairs.
    for (int y = 0; y < 700; y += 5) {
        for (int x = 0; x < 933; ++x) {
            Tap const tap = columns[static_cast<std::size_t>(x)];
            std::uint32_t const expected
                = blend(raster_colour(tap.first, y / 2), raster_colour(tap.second, y / 2), tap.weight);
            ASSERT_EQ(pixels[static_cast<std::size_t>(y) * row_words + static_cast<std::size_t>(x)], expected);
        }
    }
    // 480x360 shrinks columns and stretches rows slightly: a row between two
    // raster rows is the blend of the two rows as drawn across.
    auto const small = draw({ 480, 360 }, ScaleFilter::sharp);
    // The factor is 1 on both axes: 480 / 640 rounds down to 0 and is raised to 1, and 360 / 350
    // rounds down to 1.
    auto const small_columns = sharp_taps(640, 480, 1);
    auto const small_rows = sharp_taps(350, 360, 1);
    int blended_rows = 0;
    for (int y = 0; y < 360; ++y) {
        Tap const row = small_rows[static_cast<std::size_t>(y)];
        blended_rows += row.weight != 0;
        for (int x = 0; x < 480; ++x) {
            Tap const column = small_columns[static_cast<std::size_t>(x)];
            // Columns are blended first, then rows. The order matters for an exact comparison,
            // because each blend drops fractions and the other order can end one step away.
            std::uint32_t const upper
                = blend(raster_colour(column.first, row.first), raster_colour(column.second, row.first), column.weight);
            std::uint32_t const lower = blend(
                raster_colour(column.first, row.second), raster_colour(column.second, row.second), column.weight);
            ASSERT_EQ(small[static_cast<std::size_t>(y) * row_words + static_cast<std::size_t>(x)],
                blend(upper, lower, row.weight))
                << "x " << x << " y " << y;
        }
    }
    // Guards the test itself: if the row taps hardly ever blended, the loop above would pass
    // without exercising the vertical step.
    EXPECT_GT(blended_rows, 300);
}

TEST_F(WindowScalerDraw, NearestNeverBlends)
{
    auto const pixels = draw({ 1400, 1050 }, ScaleFilter::nearest);
    for (int y = 0; y < 1050; y += 3) {
        for (int x = 0; x < 1400; ++x) {
            // The centre rule of nearest_taps in whole numbers: (x + 0.5) * 640 / 1400 with both
            // sides doubled. For x = 2 that is 5 * 640 / 2800 = 1.
            int const source_x = (2 * x + 1) * 640 / 2800;
            ASSERT_EQ(pixels[static_cast<std::size_t>(y) * row_words + static_cast<std::size_t>(x)],
                raster_colour(source_x, y / 3));
        }
    }
}

// The crt filter is checked as the sharp picture with some lines darkened. Both draws use the same
// size, so row_words holds for either.
TEST_F(WindowScalerDraw, CrtDimsTheLastLineOfEachRasterLineAndNothingAcross)
{
    struct Case {
        Size size;
        // Screen lines per raster line from the whole factor; 1: no scan lines.
        int factor;
    };
    Case const cases[] = { { { 1400, 1050 }, 3 }, { { 1280, 700 }, 2 }, { { 1600, 1200 }, 3 }, { { 800, 600 }, 1 } };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width) + "x" + std::to_string(c.size.height));
        auto const sharp = draw(c.size, ScaleFilter::sharp);
        auto const crt = draw(c.size, ScaleFilter::crt);
        // One brightness per screen line, where 256 means full and leaves the sharp pixel as it
        // is.
        auto const light = hosts::picture::scan_line_light(display::raster_height, c.size.height, c.factor);
        int dimmed = 0;
        for (int y = 0; y < c.size.height; ++y) {
            std::uint32_t const line_light = light[static_cast<std::size_t>(y)];
            dimmed += line_light < 256 ? 1 : 0;
            // Each screen pixel is the sharp one at its line's brightness:
            // the same across the line, so nothing is smeared sideways.
            for (int x = 0; x < c.size.width; ++x) {
                std::size_t const at = static_cast<std::size_t>(y) * row_words + static_cast<std::size_t>(x);
                ASSERT_EQ(crt[at], line_light < 256 ? hosts::picture::dim(sharp[at], line_light) : sharp[at])
                    << "x " << x << " y " << y;
            }
        }
        // With one screen line per raster line, the last line of each group would be the whole
        // group, and dimming it would darken the entire picture.
        if (c.factor == 1) {
            EXPECT_EQ(dimmed, 0);
        } else if (c.size.height == c.factor * display::raster_height) {
            // An exact factor: the last of every group, at the dimmed brightness.
            for (int y = 0; y < c.size.height; ++y)
                EXPECT_EQ(light[static_cast<std::size_t>(y)],
                    y % c.factor == c.factor - 1 ? hosts::picture::dimmed_scan_line : 256u)
                    << "y " << y;
        } else {
            // Past an exact factor the last step blends them; about one line in `factor`.
            EXPECT_GT(dimmed, c.size.height / c.factor / 2);
            // For 1200 lines at factor 3 the two bounds are 200 and 800, around the expected 400
            // or so.
            EXPECT_LT(dimmed, c.size.height * 2 / c.factor);
        }
    }
}

// Redrawing just a changed region over the old picture must leave the same pixels as drawing
// everything afresh. The changes add up: the raster keeps them from one size to the next, while
// the shown buffer starts anew with each size.
TEST_F(WindowScalerDraw, RegionsDrawWhatTheWholeDrawDoes)
{
    // Up and down, both filters; changes as the intro makes them (pixels,
    // a glyph cell) and at the raster's edges and corners.
    struct Case {
        Size size;
        ScaleFilter filter;
    };
    // Left, top, right and bottom, with the last two included, so the first entry is a single
    // pixel and the second an 8x8 cell.
    std::vector<display::PixelRect> const changes = {
        { 320, 175, 320, 175 },
        { 112, 168, 119, 175 },
        { 0, 0, 0, 0 },
        { 639, 349, 639, 349 },
        { 0, 100, 639, 102 },
        { 600, 0, 639, 9 },
    };
    // The fixed seed gives the same sequence of colours on every run, so a failure can be
    // repeated.
    std::mt19937 random(481);
    for (Case const c : { Case { { 1400, 1050 }, ScaleFilter::sharp }, Case { { 1400, 1050 }, ScaleFilter::nearest },
             Case { { 800, 350 }, ScaleFilter::sharp }, Case { { 1999, 1001 }, ScaleFilter::sharp },
             Case { { 300, 200 }, ScaleFilter::sharp }, Case { { 300, 200 }, ScaleFilter::nearest } }) {
        SCOPED_TRACE(testing::Message() << c.size.width << "x" << c.size.height);
        PictureScaler scaler;
        scaler.set_up(c.size, c.filter);
        auto const words = static_cast<std::size_t>(c.size.width);
        std::vector<std::uint32_t> shown(words * static_cast<std::size_t>(c.size.height));
        scaler.draw(*raster, colours, shown.data(), words * sizeof(std::uint32_t));
        for (display::PixelRect const change : changes) {
            for (int y = change.top; y <= change.bottom; ++y) {
                for (int x = change.left; x <= change.right; ++x)
                    (*raster)[static_cast<std::size_t>(y * display::raster_width + x)]
                        = static_cast<std::uint8_t>(random() % 16);
            }
            Rect const drawn
                = scaler.draw_region(*raster, colours, shown.data(), words * sizeof(std::uint32_t), change);
            // Scaled down, a changed pixel may be one no screen pixel shows.
            if (c.size.width >= display::raster_width && c.size.height >= display::raster_height) {
                // At 300x200 with nearest, the first screen column has its centre at 0.5 * 640 /
                // 300 = 1.07 and reads raster column 1, so a change at column 0 shows nowhere.
                // From the raster's own size upwards no pixel is skipped.
                EXPECT_GT(drawn.width * drawn.height, 0);
            }
            PictureScaler whole;
            whole.set_up(c.size, c.filter);
            std::vector<std::uint32_t> expected(shown.size());
            whole.draw(*raster, colours, expected.data(), words * sizeof(std::uint32_t));
            // Comparing the whole buffer catches a region that is too small as well as one drawn
            // wrongly. Under sharp, a screen pixel beside the change can blend in a changed pixel:
            // at 1400 wide, screen column 2 reads raster columns 0 and 1, so a change to either
            // must redraw it.
            ASSERT_TRUE(shown == expected) << "after the change at " << change.left << ", " << change.top;
        }
    }
}

// set_up has to accept a zero size, and draw must then return without writing. The target is a
// single word, so even one stray pixel would alter it.
TEST_F(WindowScalerDraw, AnEmptySizeDrawsNothing)
{
    PictureScaler scaler;
    scaler.set_up({ 0, 0 }, ScaleFilter::sharp);
    std::uint32_t untouched = 7;
    scaler.draw(*raster, colours, &untouched, 4);
    EXPECT_EQ(untouched, 7u);
}

}  // namespace
