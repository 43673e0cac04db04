/*
 * Checks the integer arithmetic that fits a 640x350 raster picture into a window: its size at a
 * given aspect, the first window size, the letterboxed rectangle and the whole-number prescale.
 * picture_shape turns an AspectMode into the shape that the sizing functions take, and
 * prescale_factors takes a rectangle of the kind picture_rect returns. Every test walks a table of
 * worked cases and puts the case in a SCOPED_TRACE, so a failure can be matched to its row.
 */
#include "hosts/picture/geometry.h"

#include <gtest/gtest.h>

namespace {

using hosts::AspectMode;
using hosts::picture::initial_window_size;
using hosts::picture::picture_rect;
using hosts::picture::picture_shape;
using hosts::picture::prescale_factors;
using hosts::picture::prescale_is_exact;
using hosts::picture::Rect;
using hosts::picture::Size;

// Being constexpr, these two need picture_shape to stay usable at compile time; the loops below
// call it at run time as well.
constexpr auto four_by_three = picture_shape(AspectMode::four_by_three);
constexpr auto square = picture_shape(AspectMode::square);

TEST(WindowGeometry, PictureWidthIsRoundedToTheNearestPixel)
{
    struct Case {
        AspectMode aspect;
        int height;
        int width;
    };
    Case const cases[] = {
        { AspectMode::four_by_three, 1050, 1400 }, { AspectMode::four_by_three, 700, 933 },  // 933.3
        { AspectMode::four_by_three, 350, 467 },  // 466.7
        { AspectMode::four_by_three, 1200, 1600 }, { AspectMode::four_by_three, 1, 1 },  // 1.3
        { AspectMode::square, 350, 640 }, { AspectMode::square, 700, 1280 }, { AspectMode::square, 360, 658 },  // 658.3
        { AspectMode::square, 100, 183 },  // 182.86
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.height);
        EXPECT_EQ(hosts::picture::picture_width_for_height(picture_shape(c.aspect), c.height), c.width);
    }
    // The opposite direction must round to nearest too: truncating would turn the 641 case into
    // 480.
    EXPECT_EQ(hosts::picture::picture_height_for_width(four_by_three, 1400), 1050);
    EXPECT_EQ(hosts::picture::picture_height_for_width(four_by_three, 641), 481);  // 480.75
    EXPECT_EQ(hosts::picture::picture_height_for_width(square, 1280), 700);
}

// The height is the largest multiple of 350 that fits, provided the width that goes with it fits
// as well. A usable height of 1049 is one short of 3 * 350, so the size drops to 2 * 350 = 700
// lines and 933 columns. At 900x1200 three lines would fit in height, but 1400 and then 933
// columns are too wide, which leaves 467x350.
TEST(WindowGeometry, FirstSizeHasWholeScreenLinesPerRasterLineWhereOneFits)
{
    struct Case {
        AspectMode aspect;
        Size usable;
        Size expected;
    };
    Case const cases[] = {
        { AspectMode::four_by_three, { 1600, 1200 }, { 1400, 1050 } },
        { AspectMode::four_by_three, { 1400, 1050 }, { 1400, 1050 } },
        { AspectMode::four_by_three, { 1920, 1080 }, { 1400, 1050 } },
        { AspectMode::four_by_three, { 1920, 1049 }, { 933, 700 } },
        { AspectMode::four_by_three, { 1366, 728 }, { 933, 700 } },
        { AspectMode::four_by_three, { 3840, 2160 }, { 2800, 2100 } },
        // Too narrow for 3 or 2 lines per line at 4:3.
        { AspectMode::four_by_three, { 900, 1200 }, { 467, 350 } },
        { AspectMode::four_by_three, { 800, 600 }, { 467, 350 } },
        { AspectMode::square, { 1600, 1200 }, { 1280, 700 } },
        { AspectMode::square, { 3840, 2160 }, { 3840, 2100 } },
        { AspectMode::square, { 1279, 1200 }, { 640, 350 } },
        // Not even one line per line fits: the largest picture that does.
        { AspectMode::four_by_three, { 400, 300 }, { 400, 300 } },
        { AspectMode::four_by_three, { 600, 300 }, { 400, 300 } },
        { AspectMode::square, { 320, 480 }, { 320, 175 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.usable.width << "x" << c.usable.height);
        Size const size = initial_window_size(c.usable, picture_shape(c.aspect));
        EXPECT_EQ(size.width, c.expected.width);
        EXPECT_EQ(size.height, c.expected.height);
    }
}

// The side that limits the picture fills the area and the other is derived from it, with the spare
// pixels split in two. An odd remainder puts the smaller half first: an area of 1x1000 gives a
// picture one line high and (1000 - 1) / 2 = 499 lines above it. An area with either side zero
// gives an all-zero rectangle, not a centred empty one.
TEST(WindowGeometry, PictureIsLetterboxedAndCentred)
{
    struct Case {
        AspectMode aspect;
        Size area;
        Rect expected;
    };
    Case const cases[] = {
        { AspectMode::four_by_three, { 1400, 1050 }, { 0, 0, 1400, 1050 } },
        { AspectMode::four_by_three, { 1600, 1050 }, { 100, 0, 1400, 1050 } },  // bars left and right
        { AspectMode::four_by_three, { 1400, 1200 }, { 0, 75, 1400, 1050 } },  // bars above and below
        { AspectMode::four_by_three, { 480, 360 }, { 0, 0, 480, 360 } },
        { AspectMode::four_by_three, { 641, 481 }, { 0, 0, 641, 481 } },
        { AspectMode::four_by_three, { 1920, 1080 }, { 240, 0, 1440, 1080 } },
        { AspectMode::square, { 1280, 720 }, { 0, 10, 1280, 700 } },
        { AspectMode::square, { 1400, 1050 }, { 0, 142, 1400, 766 } },  // 765.6
        { AspectMode::square, { 1920, 700 }, { 320, 0, 1280, 700 } },
        { AspectMode::four_by_three, { 1, 1000 }, { 0, 499, 1, 1 } },
        { AspectMode::four_by_three, { 0, 0 }, { 0, 0, 0, 0 } },
        { AspectMode::four_by_three, { 1400, 0 }, { 0, 0, 0, 0 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.area.width << "x" << c.area.height);
        Rect const rect = picture_rect(c.area, picture_shape(c.aspect));
        EXPECT_EQ(rect.x, c.expected.x);
        EXPECT_EQ(rect.y, c.expected.y);
        EXPECT_EQ(rect.width, c.expected.width);
        EXPECT_EQ(rect.height, c.expected.height);
    }
}

// Each factor is the picture side divided by the raster side, rounded down, capped by what the
// texture limit holds and never below 1. With a limit of 4096, a 5760x4320 picture gets 4096 / 640
// = 6 and 4096 / 350 = 11 instead of 9 and 12.
TEST(WindowGeometry, PrescaleIsTheWholePartOfTheScaleWithinTheLargestTexture)
{
    struct Case {
        Rect picture;
        Size largest;
        Size factors;
        // True when the factors alone reach the picture size on both axes: 1400x1050 is exact in
        // height but 2 * 640 = 1280 misses the width.
        bool exact;
    };
    Case const cases[] = {
        { { 0, 0, 1400, 1050 }, { 16384, 16384 }, { 2, 3 }, false },
        { { 0, 0, 933, 700 }, { 16384, 16384 }, { 1, 2 }, false },
        { { 0, 0, 1280, 700 }, { 16384, 16384 }, { 2, 2 }, true },
        { { 0, 0, 640, 350 }, { 16384, 16384 }, { 1, 1 }, true },
        { { 0, 0, 480, 360 }, { 16384, 16384 }, { 1, 1 }, false },  // shrinking: no prescale
        { { 0, 0, 100, 75 }, { 0, 0 }, { 1, 1 }, false }, { { 0, 0, 5760, 4320 }, { 16384, 16384 }, { 9, 12 }, false },
        { { 0, 0, 5760, 4320 }, { 4096, 4096 }, { 6, 11 }, false },
        { { 0, 0, 1920, 1050 }, { 0, 0 }, { 3, 3 }, true },  // no limit reported
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width << "x" << c.picture.height);
        Size const factors = prescale_factors(c.picture, c.largest);
        EXPECT_EQ(factors.width, c.factors.width);
        EXPECT_EQ(factors.height, c.factors.height);
        EXPECT_EQ(prescale_is_exact(c.picture, factors), c.exact);
    }
}

}  // namespace
