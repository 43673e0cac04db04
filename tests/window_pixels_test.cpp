/*
 * Checks the step from colour numbers to 32-bit pixels. argb_colour_table turns the palette into
 * ARGB words, and expand_raster looks each raster byte up in such a table and writes rows of a
 * given pitch. The second test uses a made-up table, so it does not depend on the palette.
 */
#include "hosts/picture/pixel_expand.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using hosts::picture::argb_colour_table;
using hosts::picture::expand_raster;

TEST(WindowPixels, TheColourTableIsTheDefaultPaletteAsOpaqueArgb)
{
    struct Case {
        std::size_t colour;
        std::uint32_t argb;
    };
    // Colours 1 and 4 differ only in which end holds 0xAA, so swapped red and blue channels fail
    // here.
    Case const cases[] = {
        { 0, 0xFF000000u },
        { 1, 0xFF0000AAu },
        { 4, 0xFFAA0000u },
        { 6, 0xFFAA5500u },  // brown
        { 7, 0xFFAAAAAAu },
        { 8, 0xFF555555u },
        { 9, 0xFF5555FFu },
        { 14, 0xFFFFFF55u },
        { 15, 0xFFFFFFFFu },
    };
    auto const table = argb_colour_table(display::default_palette);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.colour);
        EXPECT_EQ(table[c.colour], c.argb);
    }
}

TEST(WindowPixels, ExpandsEveryPixelIntoPitchedRows)
{
    auto raster = std::make_unique<display::Raster>();
    for (int y = 0; y < display::raster_height; ++y) {
        for (int x = 0; x < display::raster_width; ++x)
            (*raster)[static_cast<std::size_t>(y * display::raster_width + x)]
                = static_cast<std::uint8_t>((x * 7 + y) % 16);
    }
    // Colour numbers are taken by their low four bits.
    (*raster)[5] = 0x1F;
    // Entry i carries i in both its top and bottom byte, so all sixteen differ and none equals the
    // filler word below.
    hosts::picture::ColourTable table {};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = 0x0100'0000u * static_cast<std::uint32_t>(i) + 0x00AB'CD00u + static_cast<std::uint32_t>(i);

    // Rows padded to 648 words; the padding must be left alone.
    constexpr std::size_t row_words = 648;
    constexpr std::uint32_t untouched = 0xDEAD'BEEFu;
    std::vector<std::uint32_t> pixels(row_words * display::raster_height, untouched);
    // The pitch is in bytes, not words: 648 * 4 = 2592.
    expand_raster(*raster, table, pixels.data(), row_words * sizeof(std::uint32_t));

    for (int y = 0; y < display::raster_height; ++y) {
        for (std::size_t x = 0; x < row_words; ++x) {
            std::uint32_t const got = pixels[static_cast<std::size_t>(y) * row_words + x];
            std::uint32_t expected = untouched;
            if (x < display::raster_width)
                expected = table[(*raster)[static_cast<std::size_t>(y * display::raster_width) + x] & 0x0F];
            ASSERT_EQ(got, expected) << "x " << x << " y " << y;
        }
    }
    // The loop masks the index itself; this names the result outright. The fill pattern had put 35
    // % 16 = 3 here before 0x1F replaced it.
    EXPECT_EQ(pixels[5], table[15]);
}

}  // namespace
