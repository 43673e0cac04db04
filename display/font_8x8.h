// The 8x8 character set of the PC video BIOS for code page 437.
//
// One glyph per byte value; a glyph is 8 bytes, the top pixel row first, and
// in each byte the most significant bit is the leftmost pixel.
#pragma once

#include <array>
#include <cstdint>

namespace display {

using Glyph = std::array<std::uint8_t, 8>;

extern const std::array<Glyph, 256> font_8x8;

}  // namespace display
