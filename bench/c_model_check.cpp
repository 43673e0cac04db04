// The C model in bench/ draws what the core draws: the same raster after
// the set-up and after every iteration of a long run. The benchmarks
// compare speeds only, so this is what makes the comparison fair.
#include "bench/c_model.h"
#include "display/font_8x8.h"
#include "intro/intro_driver.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <memory>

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

}  // namespace
