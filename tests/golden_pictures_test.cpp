// Golden pictures: a hash of the whole raster after a number of main-loop
// iterations, and beside it a hash of the bit patterns of every single the
// loop keeps (star coordinates, index, drift, banner colour and position).
// The run is deterministic, so these hold on every run, every build type and
// every machine (the sanitizer and aarch64 builds run the same table); a
// change in any pixel or any step shows up in the first, and a change in any
// float rounding in the second, long before it moves a pixel (a build that
// fuses a product and a sum into one rounding shifts a drift by one unit in
// the last place after about 1700 iterations, but a pixel only after many
// thousands more).
//
// To regenerate after an intended change, run the test and copy the
// "actual" values it prints; look at the matching headless screenshots
// (`bbs-intro --headless --iterations N --screenshot out.png`) first.
#include "intro/intro_driver.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <memory>

namespace {

class Fnv1a {
public:
    void add(std::uint8_t byte)
    {
        m_hash ^= byte;
        m_hash *= 0x100000001b3ULL;
    }
    void add(float value)
    {
        auto const bits = std::bit_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            add(static_cast<std::uint8_t>(bits >> shift));
    }
    std::uint64_t value() const { return m_hash; }

private:
    std::uint64_t m_hash = 0xcbf29ce484222325ULL;
};

std::uint64_t raster_hash(display::Raster const& pixels)
{
    Fnv1a hash;
    for (std::uint8_t const pixel : pixels)
        hash.add(pixel);
    return hash.value();
}

std::uint64_t state_hash(intro::IntroDriver const& driver)
{
    Fnv1a hash;
    intro::StarField const& stars = driver.star_field();
    for (std::size_t i = 0; i < stars.table_size(); ++i) {
        hash.add(stars.star_x(i));
        hash.add(stars.star_y(i));
    }
    for (float const value : { stars.star_index(), stars.star_count(), stars.drift_x(), stars.drift_y(),
             stars.sweep_count(), driver.banner_typer().banner_pos(), driver.banner_typer().banner_colour() })
        hash.add(value);
    return hash.value();
}

TEST(GoldenPictures, RasterAndStateAfterIterations)
{
    struct Golden {
        std::uint64_t iterations;
        std::uint64_t raster;
        std::uint64_t state;
    };
    Golden const table[] = {
        { 0, 0x768652ac6983f363ULL, 0xc486988b59969df2ULL },
        { 1, 0x051eb364c4ef5ae9ULL, 0x1a8ccd64e790aa8aULL },
        { 500, 0x6d7d73e223a7c7a4ULL, 0x6f1a0b182ecda1a2ULL },
        { 1000, 0x40cb59872bc5cdd6ULL, 0x70f3e10be2be403aULL },
        { 2000, 0x2ee7c28891919513ULL, 0x788e57c8e5c21af4ULL },
        { 5000, 0x05e10100d2970f37ULL, 0x24095fd65e2984faULL },
        { 50000, 0xcc8341f93c0e8c9cULL, 0x39edff13e0e465eeULL },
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
        std::uint64_t const raster = raster_hash(driver->surface().pixels());
        EXPECT_EQ(raster, golden.raster) << "raster after " << golden.iterations << " iterations; actual 0x" << std::hex
                                         << raster;
        std::uint64_t const state = state_hash(*driver);
        EXPECT_EQ(state, golden.state) << "state after " << golden.iterations << " iterations; actual 0x" << std::hex
                                       << state;
    }
}

}  // namespace
