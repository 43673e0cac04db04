// One row of a glyph painted into the raster: the eight pixels of a glyph
// byte (the most significant bit leftmost) in the text colour where a bit
// is set and colour 0 where it is not.
//
// paint_glyph_row_plain tests bit by bit; paint_glyph_row, the one text
// output uses, writes the row as one 8-byte word from a table of the 256
// bytes' pixel patterns (0 or 1 per pixel) times the colour. The two give
// the same pixels (tests/glyph_row_test.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace display {

inline void paint_glyph_row_plain(std::uint8_t bits, std::uint8_t colour, std::uint8_t* out)
{
    for (int j = 0; j < 8; ++j)
        out[j] = (bits & (0x80 >> j)) ? colour : std::uint8_t { 0 };
}

// The pixels of each glyph byte, leftmost first: 1 for a set bit.
inline constexpr std::array<std::array<std::uint8_t, 8>, 256> glyph_row_pixels = [] {
    std::array<std::array<std::uint8_t, 8>, 256> table {};
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
        for (std::size_t j = 0; j < 8; ++j)
            table[byte][j] = static_cast<std::uint8_t>((byte >> (7 - j)) & 1);
    }
    return table;
}();

inline void paint_glyph_row(std::uint8_t bits, std::uint8_t colour, std::uint8_t* out)
{
    std::uint64_t pattern = 0;
    std::memcpy(&pattern, glyph_row_pixels[bits].data(), sizeof pattern);
    // Each byte of the pattern is 0 or 1, so the product puts the colour in
    // each set byte with no carry into its neighbour, in any byte order.
    pattern *= colour;
    std::memcpy(out, &pattern, sizeof pattern);
}

// Each row of each glyph of font_8x8 as the pattern paint_glyph_row reads
// from glyph_row_pixels, so that a cell's row costs one load instead of two.
extern std::array<std::array<std::uint64_t, 8>, 256> const glyph_patterns;

// paint_glyph_row of a row whose pattern is already at hand: the same bytes.
inline void paint_glyph_pattern(std::uint64_t pattern, std::uint8_t colour, std::uint8_t* out)
{
    pattern *= colour;
    std::memcpy(out, &pattern, sizeof pattern);
}

}  // namespace display
