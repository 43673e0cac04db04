// The window's scaling done on the processor, for renderers that draw on it
// anyway (SDL's software renderer): the raster straight to the picture's
// size on the screen, in one pass over the picture, the way the graphics
// card does it on the other path.
//
// - Sharp: each axis is first scaled up by a whole factor with nearest
//   neighbour, then linearly to the picture's size, sampling at pixel
//   centres with the edges clamped, as a linear texture filter does. Each
//   screen pixel is so drawn from at most two raster pixels per axis.
// - Nearest: each screen pixel takes the raster pixel under its centre.
//
// Raster rows are scaled across once each into a row cache; each screen
// line is then a copy of one cached row or a blend of two.
//
// No SDL: the host hands in the locked texture's memory and pitch.
#pragma once

#include "display/graphics_surface.h"
#include "hosts/common/options.h"
#include "hosts/window/pixel_expand.h"
#include "hosts/window/window_geometry.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace hosts::window {

// Where one screen pixel on one axis is drawn from: two raster pixels and
// the weight of the second in 256ths (0: the first alone).
struct Tap {
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    std::uint16_t weight = 0;

    friend bool operator==(Tap, Tap) = default;
};

// The taps of an axis of `output` screen pixels from `source` raster
// pixels, prescaled by `factor` (at least 1) and then smoothed.
inline std::vector<Tap> sharp_taps(int source, int output, int factor)
{
    std::vector<Tap> taps(static_cast<std::size_t>(output));
    std::int64_t const prescaled = std::int64_t { source } * factor;
    std::int64_t const unit = std::int64_t { 2 } * output;
    for (int n = 0; n < output; ++n) {
        // The sample point in prescaled pixels, less half a pixel (pixel
        // centres), in units of 1 / (2 * output).
        std::int64_t const position = (2 * std::int64_t { n } + 1) * prescaled - output;
        std::int64_t index = 0;
        std::int64_t weight = 0;
        if (position > 0) {
            index = position / unit;
            weight = (position % unit * 256 + unit / 2) / unit;
            if (weight == 256) {
                ++index;
                weight = 0;
            }
        }
        if (index >= prescaled - 1) {
            index = prescaled - 1;
            weight = 0;
        }
        Tap& tap = taps[static_cast<std::size_t>(n)];
        tap.first = static_cast<std::uint16_t>(index / factor);
        tap.second = static_cast<std::uint16_t>((weight > 0 ? index + 1 : index) / factor);
        tap.weight = tap.second == tap.first ? 0 : static_cast<std::uint16_t>(weight);
    }
    return taps;
}

// The taps of an axis scaled with nearest neighbour.
inline std::vector<Tap> nearest_taps(int source, int output)
{
    std::vector<Tap> taps(static_cast<std::size_t>(output));
    for (int n = 0; n < output; ++n) {
        auto const pixel
            = static_cast<std::uint16_t>((2 * std::int64_t { n } + 1) * source / (2 * std::int64_t { output }));
        taps[static_cast<std::size_t>(n)] = { pixel, pixel, 0 };
    }
    return taps;
}

// Blends two opaque 0xAARRGGBB colours, `weight` 256ths of the second.
constexpr std::uint32_t blend(std::uint32_t first, std::uint32_t second, std::uint32_t weight)
{
    std::uint32_t const keep = 256 - weight;
    std::uint32_t const red_blue = ((first & 0xFF00FFu) * keep + (second & 0xFF00FFu) * weight) >> 8 & 0xFF00FFu;
    std::uint32_t const green = ((first & 0x00FF00u) * keep + (second & 0x00FF00u) * weight) >> 8 & 0x00FF00u;
    return 0xFF00'0000u | red_blue | green;
}

class PictureScaler {
public:
    // Prepares for pictures of `size` with `filter`; `largest` bounds the
    // prescale as a texture would (0: no bound). Allocates; call when the
    // size changes, not per frame.
    void set_up(Size size, ScaleFilter filter, Size largest = {})
    {
        m_size = size;
        if (size.width <= 0 || size.height <= 0) {
            m_columns.clear();
            m_rows.clear();
            m_row_cache.clear();
            return;
        }
        if (filter == ScaleFilter::sharp) {
            Size const factors = prescale_factors({ 0, 0, size.width, size.height }, largest);
            m_columns = sharp_taps(display::raster_width, size.width, factors.width);
            m_rows = sharp_taps(display::raster_height, size.height, factors.height);
        } else {
            m_columns = nearest_taps(display::raster_width, size.width);
            m_rows = nearest_taps(display::raster_height, size.height);
        }
        m_row_cache.assign(static_cast<std::size_t>(size.width) * display::raster_height, 0);
    }

    Size size() const { return m_size; }

    // Draws the picture into `destination`, one row of size().width words
    // every `pitch_bytes` bytes.
    void draw(display::Raster const& raster, ColourTable const& colours, void* destination, std::size_t pitch_bytes)
    {
        if (m_size.width <= 0 || m_size.height <= 0)
            return;
        auto const width = static_cast<std::size_t>(m_size.width);
        for (int y = 0; y < display::raster_height; ++y) {
            std::uint8_t const* source = raster.data() + static_cast<std::size_t>(y) * display::raster_width;
            std::uint32_t* row = m_row_cache.data() + static_cast<std::size_t>(y) * width;
            for (std::size_t x = 0; x < width; ++x) {
                Tap const tap = m_columns[x];
                std::uint32_t const first = colours[source[tap.first] & 0x0Fu];
                row[x] = tap.weight == 0 ? first : blend(first, colours[source[tap.second] & 0x0Fu], tap.weight);
            }
        }
        auto* line = static_cast<unsigned char*>(destination);
        for (Tap const tap : m_rows) {
            std::uint32_t const* first = m_row_cache.data() + std::size_t { tap.first } * width;
            if (tap.weight == 0) {
                std::memcpy(line, first, width * sizeof(std::uint32_t));
            } else {
                std::uint32_t const* second = m_row_cache.data() + std::size_t { tap.second } * width;
                auto* out = reinterpret_cast<std::uint32_t*>(line);
                for (std::size_t x = 0; x < width; ++x)
                    out[x] = blend(first[x], second[x], tap.weight);
            }
            line += pitch_bytes;
        }
    }

private:
    Size m_size {};
    std::vector<Tap> m_columns;
    std::vector<Tap> m_rows;
    std::vector<std::uint32_t> m_row_cache;
};

}  // namespace hosts::window
