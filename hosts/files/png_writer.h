// Writes the raster as a PNG: 640x350, one image pixel per raster pixel, a
// 4-bit palette image with the 16 colours of the palette, and a pHYs chunk
// of 48 pixels per unit across and 35 down so that viewers that honour it
// show the 4:3 picture.
//
// The file is written under a temporary name beside the target and renamed
// into place only when it is complete, so a failed write never leaves a
// truncated picture behind under the requested name.
#pragma once

#include "display/graphics_surface.h"
#include "display/palette.h"

#include <cstdint>
#include <span>
#include <string>

namespace hosts {

// Returns an empty string on success, otherwise a one-line reason.
std::string write_png(std::string const& path, display::Raster const& pixels, display::Palette const& palette);

// Writes a picture of `width` by `height` 0xAARRGGBB words (a scaled
// raster) as an 8-bit RGB PNG with square pixels, in the same safe way.
std::string write_png(std::string const& path, int width, int height, std::span<std::uint32_t const> pixels);

}  // namespace hosts
