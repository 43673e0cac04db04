// The driver: the set-up sequence, the order of the loop's steps, and the
// ways a run ends.
#include "display/font_8x8.h"
#include "display/run_time_error.h"
#include "intro/intro_driver.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks the intro's driver from set-up through single iterations to the end of a run, mostly by
// reading the surface, the star positions and the last key afterwards. The fixture gives each test
// its own empty key queue and a driver that reads from it, with no redirected byte input. set_up
// has to come before run_iteration; each iteration polls the queue once, and a reported key ends
// the run partway through. The queue is declared before the driver that holds its address, so it
// is destroyed after it. The error tests build their own objects, because they need calls made too
// early or an allocation that fails.
struct DriverFixture : testing::Test {
    intro::KeyQueue keys;
    std::unique_ptr<intro::IntroDriver> driver
        = std::make_unique<intro::IntroDriver>(intro::KeyboardInput { &keys, nullptr });
};

TEST_F(DriverFixture, SetUpLeavesTheSurfaceReady)
{
    driver->set_up();
    auto const& surface = driver->surface();
    EXPECT_EQ(surface.screen_mode(), 9);
    EXPECT_EQ(surface.text_rows(), 43);
    EXPECT_EQ(surface.view_right(), 638);
    EXPECT_TRUE(surface.window_active());
    EXPECT_EQ(driver->console().cursor_row(), 42);
    EXPECT_EQ(driver->console().cursor_column(), 1);
    EXPECT_EQ(driver->star_field().star_index(), 80.0f);
    EXPECT_EQ(driver->banner_typer().banner_pos(), 48.0f);
    // The stars are drawn after the credit lines and lie on top of them.
    for (std::size_t i = 2; i <= 81; ++i) {
        // Star positions are world coordinates and have to be mapped before a pixel can be read.
        display::PixelPoint const p = surface.map_point(driver->star_field().star_x(i), driver->star_field().star_y(i));
        EXPECT_EQ(surface.pixel(p.x, p.y), 15) << "star " << i;
    }
}

TEST_F(DriverFixture, KeyWaitingAtStartEndsTheFirstIteration)
{
    driver->set_up();
    auto const& stars = driver->star_field();
    // Taken before the iteration, which moves the pair; afterwards star_x(2) and star_y(2) would
    // give the new place, not the one that was erased.
    display::PixelPoint const two = driver->surface().map_point(stars.star_x(2), stars.star_y(2));
    keys.push({ 0, 59 });  // F1
    keys.push({ 13, 0x1C });
    EXPECT_EQ(driver->run_iteration(), intro::RunState::ended);
    // The length is given because the key starts with a zero byte, where a plain string literal
    // would end.
    EXPECT_EQ(driver->last_key().view(), std::string_view("\0;", 2));
    // Pair 1 and 2 was erased and moved, but not drawn again; no banner step ran.
    EXPECT_EQ(driver->surface().pixel(two.x, two.y), 0);
    // World (615, 325) is where the first full iteration draws star 1, so a blank pixel here shows
    // that the drawing step was not reached.
    display::PixelPoint const one = driver->surface().map_point(615, 325);
    EXPECT_EQ(driver->surface().pixel(one.x, one.y), 0);
    EXPECT_EQ(driver->banner_typer().banner_pos(), 48.0f);
    // The iteration that ends the run is not counted as completed.
    EXPECT_EQ(driver->completed_iterations(), 0u);
    // The second key is still queued for whatever runs next.
    EXPECT_EQ(keys.size(), 1u);
}

TEST_F(DriverFixture, IgnoredKeystrokesDoNotEndTheRun)
{
    driver->set_up();
    // One keystroke is pushed per iteration. The poll takes each of them but reports an empty key,
    // so the loop runs on and four iterations are counted.
    for (intro::PcKeystroke const key : { intro::PcKeystroke { 0, 0 }, { 253, 0 }, { 0xE0, 141 }, { 0, 0x1C } }) {
        keys.push(key);
        EXPECT_EQ(driver->run_iteration(), intro::RunState::running);
        EXPECT_TRUE(driver->last_key().empty());
    }
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(driver->completed_iterations(), 4u);
}

TEST_F(DriverFixture, IterationOneDrawsStarOneAtTheTopRight)
{
    driver->set_up();
    EXPECT_EQ(driver->run_iteration(), intro::RunState::running);
    display::PixelPoint const one = driver->surface().map_point(615, 325);
    // 615 * 637 / 640 is about 612.1 and (350 - 325) * 327 / 350 about 23.4; rounded and shifted
    // by the viewport's origin of 1 they give (613, 24).
    EXPECT_EQ(one, (display::PixelPoint { 613, 24 }));
    EXPECT_EQ(driver->surface().pixel(one.x, one.y), 15);
    // Banner step 1 printed "-" in colour 0 (a blank cell) at row 22, column 15.
    EXPECT_EQ(driver->banner_typer().banner_char().view(), "-");
}

TEST_F(DriverFixture, RunIsTheSameEveryTime)
{
    driver->set_up();
    // Both drivers share one queue. It stays empty throughout, so neither can take a key the other
    // would have seen.
    auto second = std::make_unique<intro::IntroDriver>(intro::KeyboardInput { &keys, nullptr });
    second->set_up();
    for (int i = 0; i < 5000; ++i) {
        driver->run_iteration();
        second->run_iteration();
    }
    // Equal pixels after 5000 iterations mean that the picture depends on nothing outside the
    // driver, such as a clock or a random seed.
    EXPECT_EQ(driver->surface().pixels(), second->surface().pixels());
}

TEST_F(DriverFixture, CreditLineTwoSurvivesTheStars)
{
    driver->set_up();
    // A long run gives stars and banner many chances to stray into the credit line.
    for (int i = 0; i < 20000; ++i)
        driver->run_iteration();
    // Row 43 lies below the viewport: nothing but text ever touches it.
    auto const& surface = driver->surface();
    // Cells are 8 pixels high, so row 43 starts at pixel row 42 * 8 = 336, under the viewport's
    // last row 328. The text starts in column 28.
    for (std::size_t i = 0; i < intro::credit_line_2.size(); ++i) {
        ASSERT_TRUE(test_support::cell_shows(
            surface, 43, 28 + static_cast<int>(i), static_cast<std::uint8_t>(intro::credit_line_2[i]), 15))
            << "column " << 28 + i;
    }
}

TEST(DriverErrors, MissingMemoryStopsTheSetUpWithError7)
{
    intro::KeyQueue keys;
    // The third argument supplies the memory for the star tables; this one returns a null pointer
    // for every size, so the first request already fails.
    intro::IntroDriver driver(
        { &keys, nullptr }, intro::BannerTexts {}, [](std::size_t) { return std::unique_ptr<float[]> {}; });
    try {
        driver.set_up();
        FAIL() << "set-up succeeded without memory";
    } catch (display::RunTimeError const& error) {
        EXPECT_EQ(error.number(), display::RunTimeErrorNumber::out_of_memory);
        // The place names the function that found the memory missing, not set_up, which called it.
        EXPECT_STREQ(error.place(), "star_field.create_star_tables");
    }
}

// Calls out of order are the caller's mistake: refused as error 5 before
// anything changes in a release build, stopped at the assertion in a debug
// one; never a crash.
TEST(DriverErrors, CallsBeforeTheirSetUpAreRefused)
{
    // The place serves both as the expected origin of the error and as the trace label of the
    // case.
    struct Case {
        char const* place;
        // A plain function pointer, so the lambdas below cannot capture and get the driver and
        // surface as arguments.
        void (*call)(intro::IntroDriver& driver, display::GraphicsSurface& surface);
    };
    Case const cases[] = {
        { "intro_driver.run_iteration",
            [](intro::IntroDriver& driver, display::GraphicsSurface&) { driver.run_iteration(); } },
        { "star_field.move_star_pair",
            [](intro::IntroDriver&, display::GraphicsSurface& surface) {
                // The star field is created on the spot and used at once, so its tables do not
                // exist yet.
                intro::StarField(surface).move_star_pair();
            } },
        { "star_field.draw_star_pair",
            [](intro::IntroDriver&, display::GraphicsSurface& surface) {
                intro::StarField(surface).draw_star_pair();
            } },
        { "star_field.scatter_stars",
            [](intro::IntroDriver&, display::GraphicsSurface& surface) { intro::StarField(surface).scatter_stars(); } },
        { "banner_typer.banner_step",
            [](intro::IntroDriver&, display::GraphicsSurface& surface) {
                display::TextConsole console(surface);
                intro::BannerTyper(console).banner_step();
            } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.place);
        intro::KeyQueue keys;
        auto driver = std::make_unique<intro::IntroDriver>(intro::KeyboardInput { &keys, nullptr });
        auto surface = test_support::intro_surface();
        // Read after the intro set-up, which changes the surface itself; from here on the refused
        // call is the only thing that could raise the count.
        auto const before = surface->change_count();
        test_support::expect_refused([&] { c.call(*driver, *surface); }, c.place);
        // Refused before anything changed.
        EXPECT_EQ(surface->change_count(), before);
        EXPECT_EQ(driver->completed_iterations(), 0u);
    }
}

}  // namespace
