// Small helpers shared by the unit tests.
#pragma once

#include "display/font_8x8.h"
#include "display/graphics_surface.h"
#include "display/run_time_error.h"
#include "intro/intro_driver.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace test_support {

inline std::uint32_t bits_of(float value)
{
    return std::bit_cast<std::uint32_t>(value);
}

inline float float_from_bits(std::uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

// A surface as the intro sets it up: mode 9, 80x43 text grid, the viewport
// from (1, 1) to (638, 328) and the world window 0..640 by 0..350, y up.
inline std::unique_ptr<display::GraphicsSurface> intro_surface()
{
    auto surface = std::make_unique<display::GraphicsSurface>();
    intro::set_up_screen(*surface);
    intro::set_up_star_view(*surface);
    return surface;
}

inline int count_pixels_not(display::GraphicsSurface const& surface, std::uint8_t colour)
{
    int count = 0;
    for (std::uint8_t const pixel : surface.pixels())
        count += pixel != colour;
    return count;
}

// Whether the 8x8 cell at (row, column), counted from 1, shows exactly the
// glyph of `byte` in `colour` on colour 0.
inline bool cell_shows(display::GraphicsSurface const& surface, int row, int column, std::uint8_t byte, int colour)
{
    display::Glyph const& glyph = display::font_8x8[byte];
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            bool const lit = glyph[static_cast<std::size_t>(i)] & (0x80 >> j);
            if (surface.pixel(8 * (column - 1) + j, 8 * (row - 1) + i) != (lit ? colour : 0))
                return false;
        }
    return true;
}

inline void set_pixel(display::Raster& raster, int x, int y, std::uint8_t colour)
{
    raster[static_cast<std::size_t>(y * display::raster_width + x)] = colour;
}

// Paints a glyph as the text console does: its pixels in `colour`, the rest 0.
inline void paint_glyph(display::Raster& raster, std::uint8_t code, int row, int column, std::uint8_t colour)
{
    display::Glyph const& glyph = display::font_8x8[code];
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
            set_pixel(
                raster, column * 8 + x, row * 8 + y, (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) ? colour : 0);
    }
}

// The intro as a host starts it, with no key pressed, after `iterations`
// rounds of its main loop.
struct IntroRun {
    intro::KeyQueue keys;
    std::unique_ptr<intro::IntroDriver> driver
        = std::make_unique<intro::IntroDriver>(intro::KeyboardInput { &keys, nullptr });

    explicit IntroRun(int iterations = 0)
    {
        driver->set_up();
        run(iterations);
    }
    IntroRun(IntroRun const&) = delete;
    IntroRun& operator=(IntroRun const&) = delete;

    void run(int iterations)
    {
        for (int i = 0; i < iterations; ++i)
            driver->run_iteration();
    }
    display::Raster const& raster() const { return driver->surface().pixels(); }
};

// Expects `call` to break a precondition of the core: refused as run-time
// error 5 from `place` in a release build, stopped at the assertion that
// names `place` in a debug one.
template<typename Call> void expect_refused(Call call, char const* place)
{
#ifdef NDEBUG
    try {
        call();
        ADD_FAILURE() << "the call went through";
    } catch (display::RunTimeError const& error) {
        EXPECT_EQ(error.number(), display::RunTimeErrorNumber::illegal_function_call);
        EXPECT_STREQ(error.place(), place);
    }
#else
    EXPECT_DEATH(call(), place);
#endif
}

// A fixture with a directory of its own under the system's temporary one,
// named `name` and the process id, made empty and removed with everything in
// it afterwards.
struct ScratchDirectory : testing::Test {
    std::filesystem::path const directory;

    explicit ScratchDirectory(std::string const& name)
        : directory(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(directory);
    }
    ~ScratchDirectory() override { std::filesystem::remove_all(directory); }
};

// `c` in UTF-8, written out byte by byte here so that the tests do not take
// the encoding from the code they check.
inline std::string utf8_of(char32_t c)
{
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | c >> 6);
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | c >> 12);
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | c >> 18);
        s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

}  // namespace test_support
