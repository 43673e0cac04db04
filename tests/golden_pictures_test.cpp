// Golden pictures: a hash of the whole raster after a number of main-loop
// iterations. The run is deterministic, so these hold on every run and every
// build type (the sanitizer build runs the same table); a change in any
// pixel, any step or any float rounding shows up here.
//
// To regenerate after an intended change, run the test and copy the
// "actual" values it prints; look at the matching headless screenshots
// (`bbs-intro --headless --iterations N --screenshot out.png`) first.
#include "intro/intro_driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

std::uint64_t fnv1a(display::Raster const& pixels)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (std::uint8_t const pixel : pixels) {
        hash ^= pixel;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

TEST(GoldenPictures, RasterAfterIterations)
{
    struct Golden {
        std::uint64_t iterations;
        std::uint64_t hash;
    };
    Golden const table[] = {
        { 0, 0x768652ac6983f363ULL },
        { 1, 0x051eb364c4ef5ae9ULL },
        { 500, 0x6d7d73e223a7c7a4ULL },
        { 1000, 0x40cb59872bc5cdd6ULL },
        { 5000, 0x05e10100d2970f37ULL },
        { 50000, 0xcc8341f93c0e8c9cULL },
    };
    intro::KeyQueue keys;
    auto driver = std::make_unique<intro::IntroDriver>(intro::KeyboardInput { &keys, nullptr });
    driver->set_up();
    std::uint64_t done = 0;
    for (Golden const& golden : table) {
        while (done < golden.iterations) {
            ASSERT_EQ(driver->run_iteration(), intro::RunState::running);
            ++done;
        }
        std::uint64_t const hash = fnv1a(driver->surface().pixels());
        EXPECT_EQ(hash, golden.hash) << "after " << golden.iterations << " iterations; actual 0x" << std::hex << hash;
    }
}

}  // namespace
