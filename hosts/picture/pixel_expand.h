// Expands the raster of colour numbers into 32-bit pixels through a
// 16-entry table, in one pass. No SDL: the window host hands in the locked
// texture's memory and pitch.
#pragma once

#include "display/graphics_surface.h"
#include "display/palette.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace hosts::picture {

using ColourTable = std::array<std::uint32_t, 16>;

// The palette as 0xAARRGGBB words (opaque), the layout of ARGB8888.
constexpr ColourTable argb_colour_table(display::Palette const& palette)
{
    ColourTable table {};
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = 0xFF00'0000u | std::uint32_t { palette[i].red } << 16 | std::uint32_t { palette[i].green } << 8
            | std::uint32_t { palette[i].blue };
    }
    return table;
}

// Writes the raster's pixels in `rect` into `destination`, which points at
// the rectangle's top-left pixel: one row of its width every `pitch_bytes`.
inline void expand_region(display::Raster const& raster, ColourTable const& colours, void* destination,
    std::size_t pitch_bytes, display::PixelRect rect)
{
    auto* row_start = static_cast<unsigned char*>(destination);
    for (int y = rect.top; y <= rect.bottom; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(row_start);
        std::uint8_t const* source = raster.data() + static_cast<std::size_t>(y) * display::raster_width;
        for (int x = rect.left; x <= rect.right; ++x)
            row[x - rect.left] = colours[source[x] & 0x0Fu];
        row_start += pitch_bytes;
    }
}

// Writes the raster into `destination`, one row of raster_width words every
// `pitch_bytes` bytes. Colour numbers are taken by their low four bits.
inline void expand_raster(
    display::Raster const& raster, ColourTable const& colours, void* destination, std::size_t pitch_bytes)
{
    expand_region(raster, colours, destination, pitch_bytes, display::whole_raster);
}

}  // namespace hosts::picture
