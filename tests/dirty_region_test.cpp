// The dirty region: rectangles merged while they come near each other, the
// whole raster once the list is full, and the surface recording every
// pixel it changes, so that a host presenting only those regions shows the
// same picture as one presenting everything.
#include "display/dirty_region.h"
#include "display/graphics_surface.h"
#include "display/text_console.h"
#include "intro/intro_driver.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using display::DirtyRegion;
using display::PixelRect;

std::vector<PixelRect> rectangles_of(DirtyRegion const& region)
{
    return { region.rectangles().begin(), region.rectangles().end() };
}

TEST(DirtyRegion, MergesWhatComesNearAndKeepsTheRestApart)
{
    DirtyRegion region;
    EXPECT_TRUE(region.empty());
    region.add_pixel(10, 20);
    region.add_pixel(12, 21);  // within the gap: one rectangle
    region.add_pixel(300, 100);  // far: a second one
    region.add({ 11, 20, 11, 20 });  // inside the first: nothing changes
    EXPECT_EQ(rectangles_of(region), (std::vector<PixelRect> { { 10, 20, 12, 21 }, { 300, 100, 300, 100 } }));
    // A rectangle reaching both takes them into one.
    region.add({ 15, 22, 296, 98 });
    EXPECT_EQ(rectangles_of(region), (std::vector<PixelRect> { { 10, 20, 300, 100 } }));
    region.add({ 5, 5, 4, 4 });  // empty
    EXPECT_EQ(region.rectangles().size(), 1u);
    region.clear();
    EXPECT_TRUE(region.empty());
}

TEST(DirtyRegion, AFullListBecomesEverything)
{
    DirtyRegion region;
    for (std::size_t i = 0; i < DirtyRegion::capacity; ++i)
        region.add_pixel(static_cast<int>(i) * 10, 0);
    EXPECT_FALSE(region.everything());
    EXPECT_EQ(region.rectangles().size(), DirtyRegion::capacity);
    region.add_pixel(5, 200);
    EXPECT_TRUE(region.everything());
    EXPECT_TRUE(region.rectangles().empty());
    EXPECT_FALSE(region.empty());
    region.add_pixel(1, 1);  // stays everything
    EXPECT_TRUE(region.everything());
}

TEST(DirtyRegion, TheSurfaceRecordsWhatEachOperationChanges)
{
    auto surface = test_support::intro_surface();
    display::TextConsole console { *surface };
    DirtyRegion region;
    surface->attach_dirty_region(&region);
    EXPECT_TRUE(region.everything());  // from the start, all of it is new to the host
    struct Case {
        char const* what;
        std::function<void()> operation;
        std::vector<PixelRect> expected;
    };
    std::vector<Case> const cases = {
        { "a plot", [&] { surface->plot_point(0, 350, 15); }, { { 1, 1, 1, 1 } } },
        { "a plot outside the viewport", [&] { surface->plot_point(-25, -25, 15); }, {} },
        { "a character",
            [&] {
                console.locate(22, 15);
                console.print_character_line('A');
            },
            { { 112, 168, 119, 175 } } },
        { "a scroll", [&] { console.scroll_text_up(); }, { { 0, 0, 639, 335 } } },
        { "a clear of the viewport", [&] { surface->clear_screen(); }, { { 1, 1, 638, 328 } } },
    };
    for (Case const& c : cases) {
        region.clear();
        c.operation();
        EXPECT_EQ(rectangles_of(region), c.expected) << c.what;
    }
    region.clear();
    surface->set_text_size(80, 25);
    EXPECT_EQ(rectangles_of(region), (std::vector<PixelRect> { display::whole_raster }));
    surface->attach_dirty_region(nullptr);
    surface->set_text_size(80, 43);  // no record any more: nothing to touch
}

TEST(DirtyRegion, EveryChangedPixelOfTheIntroLiesInTheRecord)
{
    // Frames of 1 to 7 iterations, as a window at any pace takes them.
    intro::KeyQueue keys;
    auto driver = std::make_unique<intro::IntroDriver>(intro::KeyboardInput { &keys, nullptr });
    DirtyRegion region;
    driver->record_changes(&region);
    driver->set_up();
    display::Raster shown = driver->surface().pixels();
    region.clear();
    int partial_frames = 0;
    for (int frame = 0; frame < 600; ++frame) {
        for (int i = 0; i < 1 + frame % 7; ++i)
            driver->run_iteration();
        display::Raster const& now = driver->surface().pixels();
        if (!region.everything()) {
            ++partial_frames;
            for (int y = 0; y < display::raster_height; ++y) {
                for (int x = 0; x < display::raster_width; ++x) {
                    auto const at = static_cast<std::size_t>(y * display::raster_width + x);
                    if (now[at] == shown[at])
                        continue;
                    bool inside = false;
                    for (PixelRect const rect : region.rectangles())
                        inside |= x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
                    ASSERT_TRUE(inside) << "pixel " << x << ", " << y << " in frame " << frame;
                }
            }
        }
        shown = now;
        region.clear();
    }
    // The record is small enough for nearly every frame.
    EXPECT_GT(partial_frames, 560);
}

}  // namespace
