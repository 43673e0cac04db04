// The window's scaling done on the processor, for the window's own picture,
// SDL's software renderer and the web page's screen picture: the raster
// straight to the picture's size on the screen, in one pass over the
// picture, the way the graphics card does it on the renderer's path.
//
// - Sharp: each axis is first scaled up by a whole factor with nearest
//   neighbour, then linearly to the picture's size, sampling at pixel
//   centres with the edges clamped, as a linear texture filter does. Each
//   screen pixel is so drawn from at most two raster pixels per axis.
// - Nearest: each screen pixel takes the raster pixel under its centre.
// - CRT: sharp, and where the whole vertical factor gives each raster line
//   two screen lines or more, the last of them is dimmed (at 1050 lines:
//   two lit, one dimmed), blended by the same last step; nothing changes
//   across a line, so nothing smears sideways.
//
// Raster rows are scaled across once each into a row cache; each screen
// line is then a copy of one cached row or a blend of two.
//
// No SDL: the host hands in the memory to draw into and its pitch.
#pragma once

#include "display/graphics_surface.h"
#include "hosts/picture/geometry.h"
#include "hosts/picture/pixel_expand.h"
#include "hosts/picture/scale_modes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace hosts::picture {

// Where one screen pixel on one axis is drawn from: two raster pixels and
// the weight of the second in 256ths (0: the first alone).
struct Tap {
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    std::uint16_t weight = 0;

    friend bool operator==(Tap, Tap) = default;
};

// Where screen pixel `n` of `output` samples an axis of `prescaled`
// pixels: the prescaled pixel at or before the sample point (pixel centres)
// and the weight of the one after it, in 256ths.
struct SamplePoint {
    std::int64_t index;
    std::int64_t weight;
};

inline SamplePoint sample_point(int n, int output, std::int64_t prescaled)
{
    std::int64_t const unit = std::int64_t { 2 } * output;
    // The sample point in prescaled pixels, less half a pixel (pixel
    // centres), in units of 1 / (2 * output).
    std::int64_t const position = (2 * std::int64_t { n } + 1) * prescaled - output;
    SamplePoint point { 0, 0 };
    if (position > 0) {
        point.index = position / unit;
        point.weight = (position % unit * 256 + unit / 2) / unit;
        if (point.weight == 256) {
            ++point.index;
            point.weight = 0;
        }
    }
    if (point.index >= prescaled - 1) {
        point.index = prescaled - 1;
        point.weight = 0;
    }
    return point;
}

// The taps of an axis of `output` screen pixels from `source` raster
// pixels, prescaled by `factor` (at least 1) and then smoothed.
inline std::vector<Tap> sharp_taps(int source, int output, int factor)
{
    std::vector<Tap> taps(static_cast<std::size_t>(output));
    std::int64_t const prescaled = std::int64_t { source } * factor;
    for (int n = 0; n < output; ++n) {
        auto const [index, weight] = sample_point(n, output, prescaled);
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

// How bright a scan line's last screen line is, in 256ths.
inline constexpr std::uint32_t dimmed_scan_line = 150;

// The brightness, in 256ths, of each of `output` screen lines drawn from
// `source` raster lines prescaled by `factor`: the prescaled line that ends
// each raster line is dimmed where the factor is 2 or more, and the last
// step blends brightness as it blends colour.
inline std::vector<std::uint16_t> scan_line_light(int source, int output, int factor)
{
    std::vector<std::uint16_t> light(static_cast<std::size_t>(output), 256);
    if (factor < 2)
        return light;
    std::int64_t const prescaled = std::int64_t { source } * factor;
    auto const of = [&](std::int64_t index) { return index % factor == factor - 1 ? dimmed_scan_line : 256u; };
    for (int n = 0; n < output; ++n) {
        auto const [index, weight] = sample_point(n, output, prescaled);
        std::int64_t const next = std::min(index + 1, prescaled - 1);
        light[static_cast<std::size_t>(n)]
            = static_cast<std::uint16_t>((of(index) * (256 - weight) + of(next) * weight) >> 8);
    }
    return light;
}

// An opaque 0xAARRGGBB colour at `light` 256ths of its brightness.
constexpr std::uint32_t dim(std::uint32_t colour, std::uint32_t light)
{
    std::uint32_t const red_blue = ((colour & 0xFF00FFu) * light) >> 8 & 0xFF00FFu;
    std::uint32_t const green = ((colour & 0x00FF00u) * light) >> 8 & 0x00FF00u;
    return 0xFF00'0000u | red_blue | green;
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
        m_row_light.clear();
        if (filter == ScaleFilter::sharp || filter == ScaleFilter::crt) {
            Size const factors = prescale_factors({ 0, 0, size.width, size.height }, largest);
            m_columns = sharp_taps(display::raster_width, size.width, factors.width);
            m_rows = sharp_taps(display::raster_height, size.height, factors.height);
            if (filter == ScaleFilter::crt)
                m_row_light = scan_line_light(display::raster_height, size.height, factors.height);
        } else {
            m_columns = nearest_taps(display::raster_width, size.width);
            m_rows = nearest_taps(display::raster_height, size.height);
        }
        m_row_cache.assign(static_cast<std::size_t>(size.width) * display::raster_height, 0);
        m_cache_valid = false;
        m_column_reach = reach_of(m_columns, display::raster_width);
        m_row_reach = reach_of(m_rows, display::raster_height);
    }

    Size size() const { return m_size; }

    // Draws the picture into `destination`, one row of size().width words
    // every `pitch_bytes` bytes.
    void draw(display::Raster const& raster, ColourTable const& colours, void* destination, std::size_t pitch_bytes)
    {
        if (m_size.width <= 0 || m_size.height <= 0)
            return;
        scale_rows(raster, colours, 0, display::raster_height - 1, 0, m_size.width - 1);
        compose(destination, pitch_bytes, 0, m_size.height - 1, 0, m_size.width - 1);
        m_cache_valid = true;
    }

    // After a draw() of the raster as it was, draws again only the screen
    // pixels that the raster pixels in `changed` reach, with the same
    // result there as draw() of the raster as it is now, and returns them
    // (an empty Rect when they reach none). The other screen pixels are
    // left as they are. Without a draw() before, it draws everything.
    Rect draw_region(display::Raster const& raster, ColourTable const& colours, void* destination,
        std::size_t pitch_bytes, display::PixelRect changed)
    {
        if (m_size.width <= 0 || m_size.height <= 0)
            return {};
        if (!m_cache_valid) {
            draw(raster, colours, destination, pitch_bytes);
            return { 0, 0, m_size.width, m_size.height };
        }
        Rect const drawn = reach(changed);
        if (drawn.width <= 0 || drawn.height <= 0)
            return {};
        int const top = std::max<int>(changed.top, 0);
        int const bottom = std::min<int>(changed.bottom, display::raster_height - 1);
        int const last_column = drawn.x + drawn.width - 1;
        scale_rows(raster, colours, top, bottom, drawn.x, last_column);
        compose(destination, pitch_bytes, drawn.y, drawn.y + drawn.height - 1, drawn.x, last_column);
        return drawn;
    }

    // The screen pixels that the raster pixels in `changed` reach (an empty
    // Rect when they reach none).
    Rect reach(display::PixelRect changed) const
    {
        if (m_size.width <= 0 || m_size.height <= 0)
            return {};
        int const left = std::max<int>(changed.left, 0);
        int const right = std::min<int>(changed.right, display::raster_width - 1);
        int const top = std::max<int>(changed.top, 0);
        int const bottom = std::min<int>(changed.bottom, display::raster_height - 1);
        Reach const columns = reach_over(m_column_reach, left, right);
        Reach const rows = reach_over(m_row_reach, top, bottom);
        if (columns.first > columns.last || rows.first > rows.last)
            return {};
        return { columns.first, rows.first, columns.last - columns.first + 1, rows.last - rows.first + 1 };
    }

private:
    // The screen pixels along an axis that a raster pixel is drawn into
    // (first > last: none).
    struct Reach {
        int first = 0;
        int last = -1;
    };

    static std::vector<Reach> reach_of(std::vector<Tap> const& taps, int source)
    {
        std::vector<Reach> reach(static_cast<std::size_t>(source), Reach { static_cast<int>(taps.size()), -1 });
        for (std::size_t n = 0; n < taps.size(); ++n) {
            for (std::uint16_t const pixel : { taps[n].first, taps[n].second }) {
                Reach& r = reach[pixel];
                r.first = std::min(r.first, static_cast<int>(n));
                r.last = std::max(r.last, static_cast<int>(n));
            }
        }
        return reach;
    }

    static Reach reach_over(std::vector<Reach> const& reach, int first, int last)
    {
        Reach result { std::numeric_limits<int>::max(), -1 };
        for (int pixel = first; pixel <= last; ++pixel) {
            result.first = std::min(result.first, reach[static_cast<std::size_t>(pixel)].first);
            result.last = std::max(result.last, reach[static_cast<std::size_t>(pixel)].last);
        }
        return result;
    }

    // Raster rows top..bottom scaled across into the row cache, screen
    // columns first..last of them.
    void scale_rows(display::Raster const& raster, ColourTable const& colours, int top, int bottom, int first, int last)
    {
        auto const width = static_cast<std::size_t>(m_size.width);
        for (int y = top; y <= bottom; ++y) {
            std::uint8_t const* source = raster.data() + static_cast<std::size_t>(y) * display::raster_width;
            std::uint32_t* row = m_row_cache.data() + static_cast<std::size_t>(y) * width;
            for (auto x = static_cast<std::size_t>(first); x <= static_cast<std::size_t>(last); ++x) {
                Tap const tap = m_columns[x];
                std::uint32_t const colour = colours[source[tap.first] & 0x0Fu];
                row[x] = tap.weight == 0 ? colour : blend(colour, colours[source[tap.second] & 0x0Fu], tap.weight);
            }
        }
    }

    // Screen rows top..bottom, columns first..last, from the row cache.
    void compose(void* destination, std::size_t pitch_bytes, int top, int bottom, int first, int last) const
    {
        auto const width = static_cast<std::size_t>(m_size.width);
        auto const begin = static_cast<std::size_t>(first);
        auto const count = static_cast<std::size_t>(last - first + 1);
        auto* line = static_cast<unsigned char*>(destination) + static_cast<std::size_t>(top) * pitch_bytes;
        for (int y = top; y <= bottom; ++y) {
            Tap const tap = m_rows[static_cast<std::size_t>(y)];
            std::uint32_t const* upper = m_row_cache.data() + std::size_t { tap.first } * width + begin;
            auto* out = reinterpret_cast<std::uint32_t*>(line) + begin;
            if (tap.weight == 0) {
                std::memcpy(out, upper, count * sizeof(std::uint32_t));
            } else {
                std::uint32_t const* lower = m_row_cache.data() + std::size_t { tap.second } * width + begin;
                for (std::size_t x = 0; x < count; ++x)
                    out[x] = blend(upper[x], lower[x], tap.weight);
            }
            if (!m_row_light.empty() && m_row_light[static_cast<std::size_t>(y)] < 256) {
                std::uint32_t const light = m_row_light[static_cast<std::size_t>(y)];
                for (std::size_t x = 0; x < count; ++x)
                    out[x] = dim(out[x], light);
            }
            line += pitch_bytes;
        }
    }

    Size m_size {};
    std::vector<Tap> m_columns;
    std::vector<Tap> m_rows;
    // The crt filter's brightness of each screen line; empty otherwise.
    std::vector<std::uint16_t> m_row_light;
    std::vector<Reach> m_column_reach;
    std::vector<Reach> m_row_reach;
    std::vector<std::uint32_t> m_row_cache;
    bool m_cache_valid = false;
};

}  // namespace hosts::picture
