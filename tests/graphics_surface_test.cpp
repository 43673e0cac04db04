// The graphics surface: modes, text-grid sizes, viewports, world windows,
// the world-to-pixel mapping with its exact halves, plotting and refusals.
#include "display/graphics_surface.h"
#include "display/numeric.h"
#include "display/run_time_error.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

using display::GraphicsSurface;
using display::PixelPoint;

namespace {

// Puts a GraphicsSurface into a known mode, viewport and world window, then checks its fields, its
// pixels and the place where world points land. A new surface is in the text screen and refuses to
// draw, so the tests start from mode_9_surface or from test_support::intro_surface, which adds the
// intro's grid, viewport and window. The quicker routes, map_point_fast, kept mappings and
// plotting in pairs, are compared with the plain ones on a second surface or through
// map_point_plain. Refused calls go through expect_refused, usually followed by a check that
// nothing moved.
void expect_refused(std::function<void()> const& call, std::string const& what)
{
    try {
        call();
        // Reached only when the call returns. An exception of another type is not caught here and
        // fails the test through GoogleTest.
        ADD_FAILURE() << what << " was accepted";
    } catch (display::RunTimeError const& error) {
        EXPECT_EQ(error.number(), display::RunTimeErrorNumber::illegal_function_call) << what;
        // The text is compared byte for byte, with the a-umlaut as its two UTF-8 bytes.
        EXPECT_STREQ(error.message(), "Unzul\xC3\xA4ssiger Funktionsaufruf") << what;
    }
}

// A surface in the graphics mode with nothing else set: no viewport, no world window, the text
// grid the mode brings along.
std::unique_ptr<GraphicsSurface> mode_9_surface()
{
    auto surface = std::make_unique<GraphicsSurface>();
    surface->set_screen_mode(display::graphics_mode_640x350);
    return surface;
}

TEST(RoundToInt16, TiesGoToEven)
{
    struct Case {
        display::Extended value;
        std::int16_t expected;
    };
    // Halves go to the even neighbour, on both sides of zero: 2.5 gives 2 but 3.5 gives 4, and
    // -0.5 gives 0 but -1.5 gives -2. Anything that is not exactly a half goes to the nearest
    // number.
    for (Case const c : { Case { 2.5, 2 }, Case { 3.5, 4 }, Case { -0.5, 0 }, Case { -1.5, -2 }, Case { 0.49999999, 0 },
             Case { 318.5, 318 }, Case { 163.5, 164 }, Case { -24.6, -25 } })
        EXPECT_EQ(display::round_to_int16(c.value), c.expected) << static_cast<double>(c.value);
}

TEST(RoundToInt16, SaturatesOutsideTheRange)
{
    // Clamping keeps far points far: taking the low 16 bits of 1e9 instead would give -13824. A
    // NaN ends at the lower limit.
    EXPECT_EQ(display::round_to_int16(1e9), 32767);
    EXPECT_EQ(display::round_to_int16(-1e9), -32768);
    EXPECT_EQ(display::round_to_int16(display::Extended::quiet_nan()), -32768);
}

TEST(GraphicsSurface, StartsInTheTextScreenWhereDrawingIsRefused)
{
    GraphicsSurface surface;
    EXPECT_EQ(surface.screen_mode(), 0);
    expect_refused([&] { surface.plot_point(1, 1, 15); }, "plot_point in mode 0");
    expect_refused([&] { surface.set_viewport(0, 0, 10, 10); }, "set_viewport in mode 0");
    expect_refused([&] { surface.set_world_window(0, 0, 1, 1); }, "set_world_window in mode 0");
    // Mode 0 is refused as an argument even though it is the mode the surface is in.
    expect_refused([&] { surface.set_screen_mode(0); }, "mode 0");
    expect_refused([&] { surface.set_screen_mode(12); }, "mode 12");
}

TEST(GraphicsSurface, ModeNineFields)
{
    auto surface = mode_9_surface();
    EXPECT_EQ(surface->screen_mode(), 9);
    EXPECT_EQ(surface->text_columns(), 80);
    EXPECT_EQ(surface->text_rows(), 25);
    // 25 rows of 14 pixels fill the 350 lines exactly. The scroll area ends at row 24, one short
    // of the grid.
    EXPECT_EQ(surface->cell_height(), 14);
    EXPECT_EQ(surface->scroll_top(), 1);
    EXPECT_EQ(surface->scroll_bottom(), 24);
    EXPECT_EQ(surface->foreground_colour(), 15);
    EXPECT_EQ(surface->background_colour(), 0);
    // Without a viewport the bounds are those of the whole screen, and they are inclusive: 639 and
    // 349, not 640 and 350.
    EXPECT_EQ(surface->view_right(), 639);
    EXPECT_EQ(surface->view_bottom(), 349);
    EXPECT_FALSE(surface->view_set());
    EXPECT_FALSE(surface->window_active());
    EXPECT_EQ(surface->last_point(), (PixelPoint { 320, 175 }));
    EXPECT_EQ(surface->palette(), display::default_palette);
    EXPECT_EQ(test_support::count_pixels_not(*surface, 0), 0);
}

TEST(GraphicsSurface, DefaultPaletteHasBrownAndTheBrightColours)
{
    // Colour 6 is brown, not dark yellow; the bright half adds 0x55.
    EXPECT_EQ(display::default_palette[6], (display::Rgb { 0xAA, 0x55, 0x00 }));
    EXPECT_EQ(display::default_palette[8], (display::Rgb { 0x55, 0x55, 0x55 }));
    EXPECT_EQ(display::default_palette[9], (display::Rgb { 0x55, 0x55, 0xFF }));
    // Bright yellow comes from 0xAA, 0xAA, 0x00. Adding 0x55 to brown would give 0xFF, 0xAA, 0x55
    // instead, so colour 14 cannot be worked out from colour 6.
    EXPECT_EQ(display::default_palette[14], (display::Rgb { 0xFF, 0xFF, 0x55 }));
}

TEST(GraphicsSurface, RepeatedModeOrSizeChangesNothing)
{
    auto surface = test_support::intro_surface();
    // This one pixel is the witness: a call that took effect would clear the screen and lose it.
    surface->plot_point(320, 175, 12);
    PixelPoint const last = surface->last_point();
    surface->set_screen_mode(9);
    surface->set_text_size(80, 43);
    // -1 leaves a dimension as it is, so these calls ask for the grid that is already there and
    // must be treated like the repeated 80 by 43 above.
    surface->set_text_size(-1, -1);
    surface->set_text_size(80, -1);
    EXPECT_EQ(test_support::count_pixels_not(*surface, 0), 1);
    EXPECT_TRUE(surface->view_set());
    EXPECT_TRUE(surface->window_active());
    EXPECT_EQ(surface->last_point(), last);
}

TEST(GraphicsSurface, TextSizeResetsGridViewportAndWindow)
{
    auto surface = test_support::intro_surface();
    surface->plot_point(100, 100, 15);
    // From the intro's 43 rows to 25, a real change: it clears the screen, drops the viewport and
    // the world window and puts last_point back to the screen's centre.
    surface->set_text_size(80, 25);
    EXPECT_EQ(surface->text_rows(), 25);
    EXPECT_EQ(surface->cell_height(), 14);
    EXPECT_EQ(surface->scroll_bottom(), 24);
    EXPECT_FALSE(surface->view_set());
    EXPECT_FALSE(surface->window_active());
    EXPECT_EQ(surface->last_point(), (PixelPoint { 320, 175 }));
    EXPECT_EQ(test_support::count_pixels_not(*surface, 0), 0);
    // The columns are kept and only the rows change; with 43 rows a cell is 8 pixels high, and the
    // scroll area again ends one row short.
    surface->set_text_size(-1, 43);
    EXPECT_EQ(surface->cell_height(), 8);
    EXPECT_EQ(surface->scroll_bottom(), 42);
}

TEST(GraphicsSurface, TextSizeRefusals)
{
    auto surface = mode_9_surface();
    struct Size {
        std::int16_t columns;
        std::int16_t rows;
    };
    // The list covers numbers past 255, negative ones other than -1, and small positive sizes that
    // are simply not on offer, 40 columns and 50 rows.
    for (Size const size :
        { Size { 256, 25 }, Size { 80, 256 }, Size { -2, 25 }, Size { 80, -5 }, Size { 40, 25 }, Size { 80, 50 } }) {
        expect_refused([&] { surface->set_text_size(size.columns, size.rows); },
            "set_text_size(" + std::to_string(size.columns) + ", " + std::to_string(size.rows) + ")");
        // Looked at after every refusal, since the one surface serves all the cases.
        EXPECT_EQ(surface->text_rows(), 25);
    }
}

TEST(GraphicsSurface, IntroViewportAndWindow)
{
    auto surface = test_support::intro_surface();
    EXPECT_EQ(surface->view_left(), 1);
    EXPECT_EQ(surface->view_top(), 1);
    EXPECT_EQ(surface->view_right(), 638);
    EXPECT_EQ(surface->view_bottom(), 328);
    EXPECT_EQ(surface->origin_x(), 1);
    EXPECT_EQ(surface->origin_y(), 1);
    // The span is right minus left, 638 - 1, one less than the number of pixels across. That makes
    // the world's right edge, 640, land on the last column inside and not one past it.
    EXPECT_EQ(surface->span_x(), 637);
    EXPECT_EQ(surface->span_y(), 327);
    // The centre is the left bound plus half the width in whole numbers: 1 + 638 / 2 is 320, and 1
    // + 328 / 2 is 165.
    EXPECT_EQ(surface->last_point(), (PixelPoint { 320, 165 }));
    EXPECT_EQ(surface->scale_x(), 637.0 / 640.0);
    EXPECT_EQ(surface->scale_y(), 327.0 / 350.0);
    EXPECT_EQ(surface->world_x_max(), 640.0);
    EXPECT_EQ(surface->world_y_max(), 350.0);
    // The set-up draws nothing.
    EXPECT_EQ(test_support::count_pixels_not(*surface, 0), 0);
}

TEST(MapPoint, CornersLimitsAndExactHalves)
{
    auto surface = test_support::intro_surface();
    struct Case {
        float x;
        float y;
        PixelPoint expected;
        char const* what;
    };
    // A point is scaled, rounded and then moved by the viewport's origin, with y counted from the
    // window's top. For (-25, -25), -25 * 637 / 640 is about -24.9, which rounds to -25 and gives
    // -24 with the origin; (350 + 25) * 327 / 350 is about 350.4 and gives 351. The edge cases sit
    // just on either side of a half: -0.502 scales to about -0.4997 and stays inside, -0.503 to
    // about -0.5006 and falls out.
    std::vector<Case> const cases = {
        { 0, 350, { 1, 1 }, "top-left corner" },
        { 640, 350, { 638, 1 }, "top-right corner" },
        { 0, 0, { 1, 328 }, "bottom-left corner" },
        { 640, 0, { 638, 328 }, "bottom-right corner" },
        { -0.502f, 175, { 1, 164 }, "just inside the left edge" },
        { -0.503f, 175, { 0, 164 }, "just outside the left edge" },
        { 640.5f, 175, { 638, 164 }, "just inside the right edge" },
        { 640.503f, 175, { 639, 164 }, "just outside the right edge" },
        { 320, -0.535f, { 320, 328 }, "just inside the bottom edge" },
        { 320, 350.535f, { 320, 1 }, "just inside the top edge" },
        { 320, 350.536f, { 320, 0 }, "just outside the top edge" },
        { -25, -25, { -24, 351 }, "one drift step out, bottom left" },
        { 665, 375, { 663, -22 }, "one drift step out, top right" },
        // 320 * scale_x lies a hair above 318.5 and (350 - 175) * scale_y a
        // hair below 163.5; a product rounded to double would give 319 and 165.
        { 320, 175, { 320, 164 }, "exact halves need the 64-bit product" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(surface->map_point(c.x, c.y), c.expected) << c.what;
}

TEST(MapPoint, WithoutWindowAndDownwardWindow)
{
    auto surface = mode_9_surface();
    // With no world window the coordinates are pixels already and are only rounded, halves to
    // even.
    EXPECT_EQ(surface->map_point(2.5f, 3.5f), (PixelPoint { 2, 4 }));
    surface->set_viewport(10, 20, 109, 69);
    // The viewport alone still moves the origin, so (0, 0) is its top-left corner.
    EXPECT_EQ(surface->map_point(0, 0), (PixelPoint { 10, 20 }));
    // The window is as wide and high as the viewport's span, 99 by 49, so the scale is 1 and the
    // corners meet exactly.
    surface->set_world_window(0, 0, 99, 49, display::WorldYAxis::downward);
    EXPECT_EQ(surface->map_point(0, 0), (PixelPoint { 10, 20 }));
    EXPECT_EQ(surface->map_point(99, 49), (PixelPoint { 109, 69 }));
    // The corners come in reversed order and are sorted, so this is the window from (0, 0) to (99,
    // 49) again; with y upward, (0, 0) now lies at the bottom left.
    surface->set_world_window(99, 49, 0, 0, display::WorldYAxis::upward);
    EXPECT_EQ(surface->map_point(0, 0), (PixelPoint { 10, 69 }));
}

TEST(MapPoint, OneStepRoundingAgreesWithThePlainMapping)
{
    // The intro's window, and a downward one whose whole-number scale puts
    // points at n + 0.5 on exact halves (left to the plain path).
    auto intro = test_support::intro_surface();
    auto downward = mode_9_surface();
    downward->set_viewport(10, 20, 109, 69);
    downward->set_world_window(0, 0, 198, 98, display::WorldYAxis::downward);
    // The fixed seed repeats the same points from run to run, so a failure can be looked into
    // again.
    std::mt19937 random(14);
    // The ranges reach 40 units past the intro's window on each side, so points that fall outside
    // the viewport are compared as well.
    std::uniform_real_distribution<float> x(-40.0f, 680.0f);
    std::uniform_real_distribution<float> y(-40.0f, 390.0f);
    for (int i = 0; i < 100000; ++i) {
        float const px = x(random);
        float const py = y(random);
        ASSERT_EQ(intro->map_point(px, py), intro->map_point_plain(px, py)) << px << ", " << py;
        float const half_x = std::round(px) + 0.5f;
        float const half_y = std::round(py) + 0.5f;
        ASSERT_EQ(downward->map_point(half_x, half_y), downward->map_point_plain(half_x, half_y))
            << half_x << ", " << half_y;
    }
}

// map_point_fast works from axes the surface works out again after every
// change to the viewport, the world window or the grid. Under each setting
// every answer it gives is map_point_plain's, and where it is meant to be
// the usual way (scales near 1, points near the window) it nearly always
// answers.
TEST(MapPoint, TheFastMappingAgreesWithThePlainOneUnderEverySetting)
{
    struct Case {
        char const* name;
        std::function<void(GraphicsSurface&)> set_up;
        // Whether the ordinary points of this setting should nearly all be answered by
        // map_point_fast, or none of them.
        bool mostly_answered;
    };
    auto const window = [](GraphicsSurface& s) { s.set_world_window(0, 0, 640, 350); };
    Case const cases[] = {
        { "no viewport, no window", [](GraphicsSurface&) {}, true },
        { "a viewport, no window", [](GraphicsSurface& s) { s.set_viewport(10, 20, 109, 69); }, true },
        { "the intro's", [](GraphicsSurface& s) { intro::set_up_star_view(s); }, true },
        { "a downward window",
            [](GraphicsSurface& s) {
                s.set_viewport(10, 20, 109, 69);
                s.set_world_window(0, 0, 99, 49, display::WorldYAxis::downward);
            },
            true },
        { "a window with reversed corners",
            [](GraphicsSurface& s) {
                s.set_viewport(5, 5, 600, 300);
                s.set_world_window(640, 350, -20, -10);
            },
            true },
        { "an absolute viewport, then a window",
            [&](GraphicsSurface& s) {
                s.set_viewport(40, 30, 600, 300, -1, -1, display::CoordinateMode::absolute);
                window(s);
            },
            true },
        { "a window, then a viewport that refits it",
            [&](GraphicsSurface& s) {
                window(s);
                s.set_viewport(100, 50, 300, 250);
            },
            true },
        { "a window, then a grid change that drops it",
            [&](GraphicsSurface& s) {
                intro::set_up_star_view(s);
                s.set_text_size(80, 43);
            },
            true },
        { "a tiny window: products far past 16 bits",
            [](GraphicsSurface& s) { s.set_world_window(0, 0, 0.001f, 0.001f); }, false },
    };
    std::mt19937 random(24);
    std::uniform_real_distribution<float> x(-700.0f, 1300.0f);
    std::uniform_real_distribution<float> y(-400.0f, 750.0f);
    std::uniform_int_distribution<std::uint32_t> any_bits;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // A new surface for each setting, so that its viewport, window or grid does not reach the
        // next case.
        auto surface = mode_9_surface();
        c.set_up(*surface);
        int answered = 0;
        int const rounds = 20000;
        for (int i = 0; i < rounds; ++i) {
            float const px = x(random);
            float const py = y(random);
            // Three kinds of point each round: an ordinary one, one whose coordinates end in .5,
            // and one whose x is any pattern of 32 bits, which takes in infinities, NaNs and very
            // large or small numbers.
            float const points[][2] = { { px, py }, { std::round(px) + 0.5f, std::round(py) + 0.5f },
                { std::bit_cast<float>(any_bits(random)), py } };
            for (auto const& [point_x, point_y] : points) {
                // An empty answer means the fast way declines the point. It may do so at will, but
                // an answer it does give must be the exact pixel.
                std::optional<PixelPoint> const fast = surface->map_point_fast(point_x, point_y);
                PixelPoint const plain = surface->map_point_plain(point_x, point_y);
                if (fast) {
                    ASSERT_EQ(*fast, plain) << point_x << ", " << point_y;
                }
                // map_point has to be right in both cases, so it must turn to the plain mapping
                // wherever the fast one declines.
                ASSERT_EQ(surface->map_point(point_x, point_y), plain) << point_x << ", " << point_y;
            }
            // Only the ordinary point counts towards the share answered; the other two are picked
            // to be difficult. More than 19800 of the 20000 are needed.
            answered += surface->map_point_fast(px, py).has_value();
        }
        if (c.mostly_answered)
            EXPECT_GT(answered, rounds * 99 / 100);
        else
            EXPECT_EQ(answered, 0);
    }
}

// The star field plots its pairs with one call each. Two plots in a row
// leave what two single plots leave: pixels (the second wins a shared
// one), last point, change count, changed regions and kept mappings.
TEST(PlotPair, LeavesWhatTwoSinglePlotsLeave)
{
    struct Case {
        char const* name;
        float x1, y1;
        std::int16_t colour1;
        float x2, y2;
        std::int16_t colour2;
    };
    Case const cases[] = {
        { "both inside", 100.25f, 200.5f, 15, 400.0f, 20.0f, 8 },
        { "the first outside", -30.0f, 200.5f, 15, 400.0f, 20.0f, 8 },
        { "the second outside", 100.25f, 200.5f, 15, 400.0f, 360.0f, 8 },
        { "both outside", -30.0f, -30.0f, 15, 700.0f, 400.0f, 8 },
        { "one pixel, the second wins", 100.25f, 200.5f, 15, 100.26f, 200.51f, 8 },
        { "exact halves, the plain way", 320.0f, 175.0f, 15, 320.0f, 175.0f, 300 },
        { "far points", 1e10f, -1e10f, 15, 4e4f, 100.0f, 8 },
    };
    // Both the picture and the bookkeeping round it are compared, as whoever redraws from the
    // change count and the regions would miss a pixel that was plotted without being reported.
    auto const same = [](GraphicsSurface const& a, GraphicsSurface const& b, display::DirtyRegion const& da,
                          display::DirtyRegion const& db) {
        EXPECT_TRUE(a.pixels() == b.pixels());
        EXPECT_EQ(a.last_point(), b.last_point());
        EXPECT_EQ(a.change_count(), b.change_count());
        // The sizes must agree before the rectangles are indexed. In a lambda this assertion
        // leaves only the lambda, and the test goes on.
        ASSERT_EQ(da.rectangles().size(), db.rectangles().size());
        for (std::size_t i = 0; i < da.rectangles().size(); ++i)
            EXPECT_EQ(da.rectangles()[i], db.rectangles()[i]);
    };
    // The offset and the mapping count too, not just the pixel: later plots work from the kept
    // values, so a difference here could stay hidden until the erase.
    auto const kept_equal = [](display::MappedPoint const& a, display::MappedPoint const& b) {
        return a.x_bits == b.x_bits && a.y_bits == b.y_bits && a.pixel == b.pixel && a.raster_offset == b.raster_offset
            && a.mapping == b.mapping;
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto pair = test_support::intro_surface();
        auto single = test_support::intro_surface();
        display::DirtyRegion pair_region;
        display::DirtyRegion single_region;
        pair->attach_dirty_region(&pair_region);
        single->attach_dirty_region(&single_region);
        // Emptied after attaching, so that both start equal and from here on hold just what the
        // plots add.
        pair_region.clear();
        single_region.clear();

        display::MappedPoint pair_kept[2];
        display::MappedPoint single_kept[2];
        pair->plot_pair_keeping(c.x1, c.y1, c.colour1, pair_kept[0], c.x2, c.y2, c.colour2, pair_kept[1]);
        // In the same order as the pair takes them: the second point decides last_point and the
        // colour of a shared pixel.
        single->plot_point_keeping(c.x1, c.y1, c.colour1, single_kept[0]);
        single->plot_point_keeping(c.x2, c.y2, c.colour2, single_kept[1]);
        same(*pair, *single, pair_region, single_region);
        EXPECT_TRUE(kept_equal(pair_kept[0], single_kept[0]));
        EXPECT_TRUE(kept_equal(pair_kept[1], single_kept[1]));

        // The erase, with the kept mappings: as made, for another point,
        // after the mapping changed, and in a viewport that leaves out
        // pixels that were inside the old one.
        for (int variant = 0; variant < 4; ++variant) {
            SCOPED_TRACE(variant);
            // The moved x has other bits than the kept point, so the second mapping must be passed
            // over and the point mapped anew, while the first may still be used.
            float const x2 = variant == 1 ? c.x2 + 3.0f : c.x2;
            if (variant == 2) {
                pair->set_world_window(0, 0, 320, 175);
                single->set_world_window(0, 0, 320, 175);
            }
            if (variant == 3) {
                pair->set_viewport(1, 1, 638, 328);
                single->set_viewport(1, 1, 638, 328);
                // Variant 2 changed the window, so the kept mappings are made afresh here;
                // otherwise they would already be out of date before the viewport changes again.
                pair->plot_pair_keeping(c.x1, c.y1, 7, pair_kept[0], c.x2, c.y2, 7, pair_kept[1]);
                single->plot_point_keeping(c.x1, c.y1, 7, single_kept[0]);
                single->plot_point_keeping(c.x2, c.y2, 7, single_kept[1]);
                pair->set_viewport(200, 1, 638, 328, -1, -1, display::CoordinateMode::absolute);
                single->set_viewport(200, 1, 638, 328, -1, -1, display::CoordinateMode::absolute);
            }
            // One colour serves both points here, 0, which erases; plot_pair_keeping takes a
            // colour for each.
            pair->plot_pair(c.x1, c.y1, pair_kept[0], x2, c.y2, pair_kept[1], 0);
            single->plot_point(c.x1, c.y1, 0, single_kept[0]);
            single->plot_point(x2, c.y2, 0, single_kept[1]);
            same(*pair, *single, pair_region, single_region);
        }
    }
    // Both refuse outside the graphics mode, and change nothing.
    GraphicsSurface text_mode;
    display::MappedPoint kept;
    // The same kept object may stand for both points, as the call is refused before it matters.
    expect_refused([&] { text_mode.plot_pair_keeping(1, 1, 15, kept, 2, 2, 15, kept); }, "plot_pair_keeping");
    expect_refused([&] { text_mode.plot_pair(1, 1, kept, 2, 2, kept, 0); }, "plot_pair");
    EXPECT_EQ(text_mode.change_count(), 0u);
}

TEST(PointBits, OneComparisonAgreesWithTheTwoCoordinatesCompared)
{
    // A kept point and a point to plot: equal numbers exactly when both
    // coordinates have the same bits (signed zeros and NaNs by their bits).
    float const nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float kept_x, kept_y, x, y;
    };
    // The exchanged pairs, such as 1.5 and 2.5 against 2.5 and 1.5, would look equal to a number
    // in which the order of the coordinates is lost. The zero and NaN cases differ in the sign bit
    // alone.
    std::vector<Case> const cases {
        { 1.5f, 2.5f, 1.5f, 2.5f },
        { 1.5f, 2.5f, 2.5f, 1.5f },
        { 1.5f, 2.5f, 1.5f, 2.75f },
        { 1.5f, 2.5f, 1.75f, 2.5f },
        { 0.0f, 0.0f, -0.0f, 0.0f },
        { 0.0f, 0.0f, 0.0f, -0.0f },
        { nan, 3.0f, nan, 3.0f },
        { nan, 3.0f, -nan, 3.0f },
        { 3.0f, -nan, 3.0f, -nan },
        { 640.0f, 350.0f, 640.0f, 350.0f },
        { 0.0f, 1.0f, 1.0f, 0.0f },
    };
    for (Case const& c : cases) {
        display::MappedPoint kept;
        kept.x_bits = std::bit_cast<std::uint32_t>(c.kept_x);
        kept.y_bits = std::bit_cast<std::uint32_t>(c.kept_y);
        // The expected answer compares bits, not floats: as floats, 0 and -0 would be equal and a
        // NaN would not even equal itself.
        bool const fields_equal
            = kept.x_bits == std::bit_cast<std::uint32_t>(c.x) && kept.y_bits == std::bit_cast<std::uint32_t>(c.y);
        EXPECT_EQ(display::point_bits(kept) == display::point_bits(c.x, c.y), fields_equal)
            << c.kept_x << "," << c.kept_y << " against " << c.x << "," << c.y;
    }
}

TEST(MapPoint, FarPointsNeverWrapIntoTheViewport)
{
    auto surface = test_support::intro_surface();
    // Each value is tried as x and as y, with the other coordinate well inside the window, so that
    // a wrapped result would leave a pixel to count.
    for (float const x : { 1e10f, -1e10f, 4e4f, -4e4f }) {
        surface->plot_point(x, 100, 15);
        surface->plot_point(100, x, 15);
    }
    EXPECT_EQ(test_support::count_pixels_not(*surface, 0), 0);
}

TEST(PlotPoint, ColourRuleClippingAndLastPoint)
{
    auto surface = test_support::intro_surface();
    surface->plot_point(0, 350, 200);  // 16..255 draw as 15
    EXPECT_EQ(surface->pixel(1, 1), 15);
    // World (640, 0) is the bottom-right corner of the viewport, pixel (638, 328).
    surface->plot_point(640, 0, 9);
    EXPECT_EQ(surface->pixel(638, 328), 9);
    surface->plot_point(640, 0, 0);  // colour 0 erases
    EXPECT_EQ(surface->pixel(638, 328), 0);
    surface->plot_point(-25, -25, 15);  // dropped, but remembered
    EXPECT_EQ(surface->last_point(), (PixelPoint { -24, 351 }));
    // Only the pixel at (1, 1) is left: the other corner was erased and the last point fell
    // outside.
    EXPECT_EQ(test_support::count_pixels_not(*surface, 0), 1);
    EXPECT_EQ(display::drawing_colour(16), 15);
    EXPECT_EQ(display::drawing_colour(255), 15);
    EXPECT_EQ(display::drawing_colour(7), 7);
}

TEST(PlotPoint, IntroViewportNeverTouchesTheFrameOrTheBottomRows)
{
    // The steps of 0.25 in x are finer than a pixel and exact in a float, so the sweep reaches
    // each column without drifting.
    auto surface = test_support::intro_surface();
    // Sweep the whole window and a margin around it.
    for (float x = -30; x <= 670; x += 0.25f)
        for (float y = -30; y <= 380; y += 7.0f)
            surface->plot_point(x, y, 15);
    // The viewport covers columns 1 to 638 and rows 1 to 328, which leaves row 0, rows 329 to 349
    // and the two outermost columns untouched.
    for (int x = 0; x < 640; ++x) {
        EXPECT_EQ(surface->pixel(x, 0), 0);
        for (int y = 329; y < 350; ++y)
            ASSERT_EQ(surface->pixel(x, y), 0) << x << "," << y;
    }
    for (int y = 0; y < 350; ++y) {
        EXPECT_EQ(surface->pixel(0, y), 0);
        EXPECT_EQ(surface->pixel(639, y), 0);
    }
}

// A kept mapping stands in for map_point only for the very point it was
// made from, and only until the viewport or the world window changes.
TEST(PlotPoint, AKeptMappingIsUsedOnlyWhileItHolds)
{
    struct Case {
        char const* name;
        float kept_x, kept_y;  // the point kept
        std::function<void(GraphicsSurface&)> change;  // done after keeping it
        float x, y;  // the point plotted with it
    };
    auto const nothing = [](GraphicsSurface&) {};
    // Some cases differ from the kept point by the least possible: one step of a float, or the
    // sign of a zero. The others leave the point alone and change how the surface maps it; the
    // text size change does that by dropping both viewport and window.
    Case const cases[] = {
        { "the same point", 100.25f, 200.5f, nothing, 100.25f, 200.5f },
        { "another x", 100.25f, 200.5f, nothing, 300.0f, 200.5f },
        { "another y", 100.25f, 200.5f, nothing, 100.25f, 20.0f },
        { "the next single up", 100.25f, 200.5f, nothing, std::nextafter(100.25f, 1000.0f), 200.5f },
        { "zero of the other sign", 0.0f, 175.0f, nothing, -0.0f, 175.0f },
        { "a new world window", 100.25f, 200.5f, [](GraphicsSurface& s) { s.set_world_window(0, 0, 320, 175); },
            100.25f, 200.5f },
        { "a new viewport", 100.25f, 200.5f, [](GraphicsSurface& s) { s.set_viewport(40, 30, 600, 300); }, 100.25f,
            200.5f },
        { "an absolute viewport", 100.25f, 200.5f,
            [](GraphicsSurface& s) { s.set_viewport(1, 1, 638, 328, -1, -1, display::CoordinateMode::absolute); },
            100.25f, 200.5f },
        { "a text size change", 100.25f, 200.5f, [](GraphicsSurface& s) { s.set_text_size(80, 25); }, 100.25f, 200.5f },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Two surfaces go through the same steps, one plotting with the kept mapping and one
        // without, so an outdated mapping shows up as a difference between them.
        auto kept_on = test_support::intro_surface();
        auto plain = test_support::intro_surface();
        display::MappedPoint kept;
        kept_on->plot_point_keeping(c.kept_x, c.kept_y, 15, kept);
        plain->plot_point(c.kept_x, c.kept_y, 15);
        EXPECT_EQ(kept.pixel, plain->last_point());
        c.change(*kept_on);
        c.change(*plain);
        // Colour 9 instead of 15, so this plot can be told from the first even when it hits the
        // same pixel.
        kept_on->plot_point(c.x, c.y, 9, kept);
        plain->plot_point(c.x, c.y, 9);
        EXPECT_EQ(kept_on->last_point(), plain->last_point());
        EXPECT_TRUE(kept_on->pixels() == plain->pixels());
    }
    // Nothing kept yet: even the point whose bits are all zero is mapped.
    auto surface = test_support::intro_surface();
    auto plain = test_support::intro_surface();
    surface->plot_point(0.0f, 0.0f, 15, display::MappedPoint {});
    plain->plot_point(0.0f, 0.0f, 15);
    EXPECT_EQ(surface->last_point(), plain->last_point());
}

TEST(SetViewport, ReversedCornersFillBorderAndCentre)
{
    auto surface = mode_9_surface();
    // The corners are given the wrong way round, followed by fill colour 4 and border colour 2.
    surface->set_viewport(20, 30, 10, 5, 4, 2);
    EXPECT_EQ(surface->view_left(), 10);
    EXPECT_EQ(surface->view_top(), 5);
    EXPECT_EQ(surface->view_right(), 20);
    EXPECT_EQ(surface->view_bottom(), 30);
    // Fill covers the viewport, bounds included; the border lies one pixel outside.
    EXPECT_EQ(surface->pixel(10, 5), 4);
    // The corner opposite the one above, so both inclusive bounds of the fill are pinned down.
    EXPECT_EQ(surface->pixel(20, 30), 4);
    EXPECT_EQ(surface->pixel(9, 4), 2);
    EXPECT_EQ(surface->pixel(21, 31), 2);
    EXPECT_EQ(surface->pixel(15, 4), 2);
    // Two columns past the right bound: the border is a single pixel wide, at column 21.
    EXPECT_EQ(surface->pixel(22, 15), 0);
    // The viewport is 11 by 26, or 286 pixels; the outline adds 78, which makes 364.
    EXPECT_EQ(test_support::count_pixels_not(*surface, 0), 11 * 26 + 2 * 13 + 2 * 26);  // fill, then the 13x28 outline
    EXPECT_EQ(surface->last_point(), (PixelPoint { 10 + 11 / 2, 5 + 26 / 2 }));
}

TEST(SetViewport, BorderIsClippedToTheScreen)
{
    auto surface = mode_9_surface();
    surface->set_viewport(0, 0, 639, 349, display::omitted, 14);
    // The whole outline lies off the screen.
    EXPECT_EQ(test_support::count_pixels_not(*surface, 0), 0);
    // The outline runs from -1 to 6, so only its right and bottom sides are on the screen: 7
    // pixels each with the corner shared, 13 in all.
    surface->set_viewport(0, 0, 5, 5, display::omitted, 14);
    EXPECT_EQ(surface->pixel(6, 6), 14);
    EXPECT_EQ(surface->pixel(6, 0), 14);
    EXPECT_EQ(surface->pixel(0, 6), 14);
    EXPECT_EQ(test_support::count_pixels_not(*surface, 0), 13);
}

TEST(SetViewport, AbsoluteViewportClipsButKeepsScreenCoordinates)
{
    auto surface = mode_9_surface();
    surface->set_viewport(100, 100, 200, 200, display::omitted, display::omitted, display::CoordinateMode::absolute);
    // An absolute viewport only limits where pixels may be drawn. Origin and span stay those of
    // the whole screen, and so does the centre that last_point takes.
    EXPECT_EQ(surface->origin_x(), 0);
    EXPECT_EQ(surface->span_x(), 639);
    EXPECT_EQ(surface->span_y(), 349);
    EXPECT_EQ(surface->last_point(), (PixelPoint { 320, 175 }));
    // Measured from the viewport's corner this point would land at (250, 250), outside it; in
    // screen coordinates it is inside, and (50, 50) is the one that is cut off.
    surface->plot_point(150, 150, 3);
    surface->plot_point(50, 50, 3);
    EXPECT_EQ(surface->pixel(150, 150), 3);
    EXPECT_EQ(test_support::count_pixels_not(*surface, 0), 1);
    surface->set_world_window(0, 0, 639, 349, display::WorldYAxis::downward);
    EXPECT_EQ(surface->map_point(639, 349), (PixelPoint { 639, 349 }));
}

TEST(SetViewport, KeepsTheWorldWindowAndFitsIt)
{
    auto surface = test_support::intro_surface();
    // The world window survives and is fitted to the new span: 320 pixels for the same 640 units
    // halve the scale.
    surface->set_viewport(0, 0, 320, 175);
    EXPECT_TRUE(surface->window_active());
    EXPECT_EQ(surface->world_x_max(), 640.0);
    EXPECT_EQ(surface->scale_x(), 320.0 / 640.0);
    EXPECT_EQ(surface->scale_y(), 175.0 / 350.0);
    EXPECT_EQ(surface->map_point(640, 0), (PixelPoint { 320, 175 }));
}

TEST(SetViewport, RefusalsChangeNothing)
{
    auto surface = test_support::intro_surface();
    struct Case {
        std::int16_t x1, y1, x2, y2;
        char const* what;
    };
    for (Case const c : { Case { 5, 5, 5, 10, "equal x" }, Case { 5, 7, 10, 7, "equal y" },
             Case { -1, 0, 10, 10, "negative x" }, Case { 0, 10, 10, -1, "negative y" },
             Case { 0, 0, 640, 10, "x past 639" }, Case { 0, 0, 10, 350, "y past 349" } }) {
        // Fill and border colours are passed along, so a call that painted before it checked its
        // corners would leave pixels behind.
        expect_refused([&] { surface->set_viewport(c.x1, c.y1, c.x2, c.y2, 15, 15); }, c.what);
        EXPECT_EQ(surface->view_left(), 1) << c.what;
        EXPECT_EQ(surface->view_bottom(), 328) << c.what;
        EXPECT_EQ(surface->last_point(), (PixelPoint { 320, 165 })) << c.what;
        EXPECT_EQ(test_support::count_pixels_not(*surface, 0), 0) << c.what;
    }
}

TEST(SetWorldWindow, RefusalsChangeNothing)
{
    auto surface = test_support::intro_surface();
    // Equal corners would leave a window of no width, and the scale divides by that width.
    expect_refused([&] { surface->set_world_window(3, 0, 3, 10); }, "equal x");
    expect_refused([&] { surface->set_world_window(0, 4, 10, 4); }, "equal y");
    EXPECT_TRUE(surface->window_active());
    EXPECT_EQ(surface->scale_x(), 637.0 / 640.0);
}

TEST(ClearScreen, ViewportOnly)
{
    auto surface = mode_9_surface();
    display::TextCursor cursor { 10, 10 };
    surface->attach_text_cursor(&cursor);
    // Fills the whole screen with 7 as a background against which the cleared part can be seen;
    // the next call narrows the viewport without painting.
    surface->set_viewport(0, 0, 639, 349, 7);
    surface->set_viewport(10, 10, 20, 20);
    surface->clear_screen();
    // Only the viewport is cleared, and last_point moves to its centre.
    EXPECT_EQ(surface->pixel(15, 15), 0);
    EXPECT_EQ(surface->pixel(5, 5), 7);
    EXPECT_EQ(surface->pixel(21, 21), 7);
    EXPECT_EQ(surface->last_point(), (PixelPoint { 15, 15 }));
    // The text cursor stays where it was.
    EXPECT_EQ(cursor, (display::TextCursor { 10, 10 }));
}

TEST(ClearScreen, WithoutAViewportTheWholeScreen)
{
    auto surface = mode_9_surface();
    ASSERT_FALSE(surface->view_set());
    display::TextCursor cursor { 10, 10 };
    // The surface keeps the address and moves the cursor through it, which is how clear_screen can
    // send it home below.
    surface->attach_text_cursor(&cursor);
    // Points in the corners and the middle, drawn with no viewport set.
    for (auto const& [x, y] : { std::pair { 0, 0 }, { 639, 0 }, { 0, 349 }, { 639, 349 }, { 300, 200 } })
        surface->plot_point(static_cast<float>(x), static_cast<float>(y), 7);
    ASSERT_EQ(test_support::count_pixels_not(*surface, 0), 5);
    surface->clear_screen();
    // Every pixel takes the background colour, and the cursor goes home.
    EXPECT_EQ(test_support::count_pixels_not(*surface, surface->background_colour()), 0);
    // Home is the first row of the scroll area, column 1.
    EXPECT_EQ(cursor, (display::TextCursor { surface->scroll_top(), 1 }));
    EXPECT_EQ(surface->last_point(), (PixelPoint { 320, 175 }));
}

TEST(ClearScreen, ATextSizeChangeClearsAsWell)
{
    auto surface = mode_9_surface();
    // A new mode 9 surface already has 80 by 25, and asking for the current size does nothing, so
    // the grid is first moved to 43 rows to make the later call a real change.
    surface->set_text_size(80, 43);
    surface->set_viewport(0, 0, 639, 349, 7);
    surface->set_text_size(80, 25);
    EXPECT_EQ(test_support::count_pixels_not(*surface, 0), 0);
    EXPECT_FALSE(surface->view_set());
}

}  // namespace
