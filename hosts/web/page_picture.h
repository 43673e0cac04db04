// PagePicture: the page's two pictures of the raster, kept up to date by
// redrawing only what changed.
//
// - The raster 1:1, as RGBA bytes for the 640x350 canvas that tests and
//   links read.
// - The picture on the screen, in device pixels, drawn by the window's
//   PictureScaler with its sharp filter, so each screen pixel is exactly
//   what the window draws on the processor.
//
// Scaling every frame costs a browser without a graphics card (or a
// software canvas) far more than the intro itself, yet from one frame to
// the next only a few stars and one character cell change. So the raster
// is compared with the last one in tiles, and only the tiles that changed
// are drawn again, in both pictures; the page copies just those rectangles
// to its canvases.
//
// Pixels are RGBA bytes in memory (a canvas's ImageData), that is
// 0xAABBGGRR words on a little-endian machine.
#pragma once

#include "display/graphics_surface.h"
#include "hosts/picture/geometry.h"
#include "hosts/picture/picture_scaler.h"
#include "hosts/picture/pixel_expand.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace hosts::web {

using picture::ColourTable;
using picture::Rect;
using picture::Size;

// The palette as RGBA bytes.
ColourTable rgba_colour_table(display::Palette const& palette);

class PagePicture {
public:
    // Raster pixels per side of a tile of the comparison.
    static constexpr int tile_size = 16;
    static constexpr int tile_columns = (display::raster_width + tile_size - 1) / tile_size;
    static constexpr int tile_rows = (display::raster_height + tile_size - 1) / tile_size;

    PagePicture();

    // Prepares a screen picture of `size` device pixels; `largest` bounds
    // the whole-number prescale as the largest canvas does. Allocates; call
    // when the size changes. The next update draws everything.
    void set_size(Size size, Size largest = {}, ScaleFilter filter = ScaleFilter::sharp);
    // Draws everything again at the next update.
    void invalidate() { m_last_colours.reset(); }

    // Brings both pictures up to `raster` shown through `colours`, drawing
    // only the tiles that changed since the last update.
    void update(display::Raster const& raster, ColourTable const& colours);

    // What the last update drew, in raster pixels and in screen pixels:
    // runs of changed tiles along a tile row, one rectangle each.
    std::span<Rect const> changed_raster_rects() const { return m_raster_rects; }
    std::span<Rect const> changed_screen_rects() const { return m_screen_rects; }

    Size size() const { return m_size; }
    std::span<std::uint32_t const> raster_pixels() const { return m_raster_rgba; }
    std::span<std::uint32_t const> screen_pixels() const { return m_screen_rgba; }

private:
    Size m_size {};
    picture::PictureScaler m_scaler;
    std::vector<std::uint32_t> m_raster_rgba;
    std::vector<std::uint32_t> m_screen_rgba;
    display::Raster m_last {};
    std::optional<ColourTable> m_last_colours;
    std::vector<Rect> m_raster_rects;
    std::vector<Rect> m_screen_rects;
};

}  // namespace hosts::web
