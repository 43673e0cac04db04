// The table-driven glyph row paints what the bit-by-bit one paints.
#include "display/font_8x8.h"
#include "display/glyph_row.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

// Holds the two quick ways of painting a glyph row, from the row's bits and from a ready-made
// pattern, against paint_glyph_row_plain as the reference. Both tests try each row with the
// sixteen colours in buffers filled beforehand, so the written pixels and the bytes beside them
// are compared together.
TEST(GlyphRow, TheWholeRowFromTheTableIsTheRowBitByBit)
{
    for (int bits = 0; bits < 256; ++bits) {
        for (int colour = 0; colour < 16; ++colour) {
            // Guard bytes on both sides: nothing outside the eight pixels changes.
            std::array<std::uint8_t, 10> fast {};
            std::array<std::uint8_t, 10> plain {};
            fast.fill(0xEE);
            plain.fill(0xEE);
            // Painting starts at index 1, which leaves bytes 0 and 9 as guards. 0xEE is no colour,
            // so a stray write by one of the two functions shows.
            display::paint_glyph_row(static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(colour), &fast[1]);
            display::paint_glyph_row_plain(
                static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(colour), &plain[1]);
            ASSERT_EQ(fast, plain) << "bits " << bits << ", colour " << colour;
        }
    }
    // The leftmost pixel is the most significant bit.
    std::array<std::uint8_t, 8> row {};
    // 0x81 | 0x20 is 1010 0001 in binary, so pixels 0, 2 and 7 take colour 9.
    display::paint_glyph_row(0x81 | 0x20, 9, row.data());
    EXPECT_EQ(row, (std::array<std::uint8_t, 8> { 9, 0, 9, 0, 0, 0, 0, 9 }));
}

TEST(GlyphRow, EveryGlyphsPatternsPaintItsRowsBitByBit)
{
    for (int byte = 0; byte < 256; ++byte) {
        for (int row = 0; row < display::glyph_size; ++row) {
            std::uint8_t const bits = display::font_8x8[static_cast<std::size_t>(byte)][static_cast<std::size_t>(row)];
            // glyph_patterns must stay in step with font_8x8, index by index: the pattern paints
            // one buffer and the font's bits the other.
            std::uint64_t const pattern
                = display::glyph_patterns[static_cast<std::size_t>(byte)][static_cast<std::size_t>(row)];
            for (int colour = 0; colour < 16; ++colour) {
                std::array<std::uint8_t, 10> fast {};
                std::array<std::uint8_t, 10> plain {};
                fast.fill(0xEE);
                plain.fill(0xEE);
                display::paint_glyph_pattern(pattern, static_cast<std::uint8_t>(colour), &fast[1]);
                display::paint_glyph_row_plain(bits, static_cast<std::uint8_t>(colour), &plain[1]);
                ASSERT_EQ(fast, plain) << "byte " << byte << ", row " << row << ", colour " << colour;
            }
        }
    }
}

}  // namespace
