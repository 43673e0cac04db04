// The C model in bench/ draws what the core draws: the same raster after
// the set-up and after every iteration of a long run. The benchmarks
// compare speeds only, so this is what makes the comparison fair.
#include "bench/c_model.h"
#include "bench/floor_kernel.h"
#include "display/font_8x8.h"
#include "intro/intro_driver.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

namespace {

TEST(CModel, DrawsTheCoresPictures)
{
    if (LDBL_MANT_DIG != 64)
        GTEST_SKIP() << "the C model's long double is not the 64-bit-significand format here";
    intro::KeyQueue keys;
    auto driver = std::make_unique<intro::IntroDriver>(intro::KeyboardInput { &keys, nullptr });
    driver->set_up();
    c_model_set_up(display::font_8x8.front().data());
    auto const same = [&] {
        return std::memcmp(c_model_pixels(), driver->surface().pixels().data(), driver->surface().pixels().size()) == 0;
    };
    ASSERT_TRUE(same()) << "after the set-up";
    // Past the first drift changes and several banner and colour cycles.
    for (int iteration = 1; iteration <= 40000; ++iteration) {
        driver->run_iteration();
        c_model_iteration();
        ASSERT_TRUE(same()) << "after iteration " << iteration;
    }
}

// The floor kernel is only a fair floor if it does the whole iteration's
// work. Its double arithmetic maps a star near a half to the neighbouring
// pixel now and then, so its pictures may differ from the core's by such
// stars alone: each differing pixel is a star in one picture, and a
// neighbouring pixel holds it in the other. A banner step, a drawn star or
// an erase left out gives a difference of another kind.
TEST(FloorKernel, DrawsTheCoresPicturesButForStarsOnePixelOver)
{
    intro::KeyQueue keys;
    auto driver = std::make_unique<intro::IntroDriver>(intro::KeyboardInput { &keys, nullptr });
    driver->set_up();
    floor_kernel_set_up(display::font_8x8.front().data());
    auto const odd_difference = [&]() -> std::optional<int> {
        auto const& core = driver->surface().pixels();
        unsigned char const* const floor = floor_kernel_pixels();
        auto const is_star = [](unsigned char colour) { return colour == 8 || colour == 15; };
        for (int y = 0; y < display::raster_height; ++y) {
            for (int x = 0; x < display::raster_width; ++x) {
                auto const at = static_cast<std::size_t>(y * display::raster_width + x);
                if (core[at] == floor[at])
                    continue;
                bool const star_here = (core[at] == 0 && is_star(floor[at])) || (floor[at] == 0 && is_star(core[at]));
                bool moved = false;
                for (auto const& [dx, dy] : { std::pair { -1, 0 }, { 1, 0 }, { 0, -1 }, { 0, 1 } }) {
                    int const nx = x + dx;
                    int const ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= display::raster_width || ny >= display::raster_height)
                        continue;
                    auto const there = static_cast<std::size_t>(ny * display::raster_width + nx);
                    moved = moved || (core[there] == floor[at] && floor[there] == core[at]);
                }
                if (!star_here || !moved)
                    return y * display::raster_width + x;
            }
        }
        return std::nullopt;
    };
    ASSERT_EQ(odd_difference(), std::nullopt) << "after the set-up";
    for (int iteration = 1; iteration <= 40000; ++iteration) {
        driver->run_iteration();
        floor_kernel_iteration();
        ASSERT_EQ(odd_difference(), std::nullopt) << "after iteration " << iteration;
    }
}

}  // namespace
