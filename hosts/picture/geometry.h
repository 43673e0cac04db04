// Where the window host puts the picture: the window's first size, the
// letterboxed picture rectangle and the whole-number prescale of the sharp
// filter. Pure arithmetic in whole pixels, no SDL, so that it can be tested
// on its own.
#pragma once

#include "display/graphics_surface.h"
#include "hosts/picture/scale_modes.h"

#include <algorithm>
#include <cstdint>

namespace hosts::picture {

struct Size {
    int width = 0;
    int height = 0;

    friend bool operator==(Size, Size) = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(Rect, Rect) = default;
};

// The shape of the whole picture on the screen, width to height: 4:3 as on
// the monitor of the time (each raster pixel 1.37 times as tall as wide), or
// 640:350 for square pixels.
struct PictureShape {
    std::int64_t across = 4;
    std::int64_t down = 3;
};

constexpr PictureShape picture_shape(AspectMode aspect)
{
    if (aspect == AspectMode::square)
        return { display::raster_width, display::raster_height };
    return { 4, 3 };
}

// The width of a picture `height` lines tall, to the nearest pixel.
constexpr int picture_width_for_height(PictureShape shape, int height)
{
    return static_cast<int>((height * shape.across * 2 + shape.down) / (shape.down * 2));
}

// The height of a picture `width` pixels wide, to the nearest line.
constexpr int picture_height_for_width(PictureShape shape, int width)
{
    return static_cast<int>((width * shape.down * 2 + shape.across) / (shape.across * 2));
}

// The largest picture of `shape` that fits into `area`, centred in it. An
// area without room gives an empty rectangle.
constexpr Rect picture_rect(Size area, PictureShape shape)
{
    if (area.width <= 0 || area.height <= 0)
        return {};
    int width = area.width;
    int height = area.height;
    if (std::int64_t { area.width } * shape.down >= std::int64_t { area.height } * shape.across)
        width = std::min(area.width, picture_width_for_height(shape, area.height));
    else
        height = std::min(area.height, picture_height_for_width(shape, area.width));
    width = std::max(width, 1);
    height = std::max(height, 1);
    return { (area.width - width) / 2, (area.height - height) / 2, width, height };
}

// The window's first size, in the pixels of `usable` (the usable bounds of
// the display): the largest picture with a whole number of screen lines per
// raster line that fits (3 x 350 = 1050 lines gives 1400x1050 at 4:3), or,
// where not even one line per line fits, the largest picture that does.
constexpr Size initial_window_size(Size usable, PictureShape shape)
{
    for (int lines = usable.height / display::raster_height; lines >= 1; --lines) {
        int const height = lines * display::raster_height;
        int const width = picture_width_for_height(shape, height);
        if (width <= usable.width)
            return { width, height };
    }
    Rect const fitted = picture_rect(usable, shape);
    if (fitted.width <= 0)
        return { picture_width_for_height(shape, display::raster_height), display::raster_height };
    return { fitted.width, fitted.height };
}

// The sharp filter scales the raster up by whole factors with nearest
// neighbour (into an intermediate picture of raster size times the
// factors), then smooths only the rest of the way to `picture` with linear
// filtering. The factors are the whole part of the scale, at least 1, and
// no more than lets the intermediate picture stay within `largest`, the
// renderer's largest texture.
constexpr Size prescale_factors(Rect picture, Size largest)
{
    auto const factor = [](int wanted, int raster, int limit) {
        int scale = std::max(1, wanted / raster);
        if (limit > 0)
            scale = std::max(1, std::min(scale, limit / raster));
        return scale;
    };
    return { factor(picture.width, display::raster_width, largest.width),
        factor(picture.height, display::raster_height, largest.height) };
}

// Whether the whole-number prescale already reaches `picture`, so that the
// linear step would change nothing and nearest neighbour alone does it.
constexpr bool prescale_is_exact(Rect picture, Size factors)
{
    return picture.width == factors.width * display::raster_width
        && picture.height == factors.height * display::raster_height;
}

}  // namespace hosts::picture
