// The 8x8 character set of the PC video BIOS for code page 437.
//
// One glyph per byte value; a glyph is 8 bytes, the top pixel row first, and
// in each byte the most significant bit is the leftmost pixel.
#pragma once

#include <array>
#include <cstdint>

namespace display {

// Glyphs are this many pixels wide and tall.
inline constexpr int glyph_size = 8;

using Glyph = std::array<std::uint8_t, glyph_size>;

extern std::array<Glyph, 256> const font_8x8;

}  // namespace display
