// Small helpers shared by the unit tests.
#pragma once

#include "display/font_8x8.h"
#include "display/graphics_surface.h"

#include <bit>
#include <cstdint>
#include <memory>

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
    surface->set_screen_mode(display::graphics_mode_640x350);
    surface->clear_screen();
    surface->set_text_size(80, 43);
    surface->set_viewport(638, 1, 1, 328);
    surface->set_world_window(0, 0, 640, 350);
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

}  // namespace test_support
