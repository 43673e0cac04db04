/*
 * Checks the composed share image pixel by pixel against an independently scaled copy of the same
 * raster. One patterned raster serves every case; each case sets up a fresh share, draws it, then
 * scales the raster alone to the expected picture size. Pixels inside the expected rectangle must
 * equal that copy, and those outside must be opaque black.
 */
#include "hosts/picture/share_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace {

using hosts::picture::Rect;
using hosts::picture::Size;

TEST(SharePicture, AnyShareSizeHoldsTheFourByThreePictureCentredOnBlack)
{
    auto raster = std::make_unique<display::Raster>();
    for (int y = 0; y < display::raster_height; ++y) {
        // Indices run from 1 to 15, never 0, and change every 7 columns and 5 rows, so a shifted
        // picture shows up as mismatches: (0, 0) gives 1, (7, 5) gives 3.
        for (int x = 0; x < display::raster_width; ++x)
            (*raster)[static_cast<std::size_t>(y * display::raster_width + x)]
                = static_cast<std::uint8_t>(1 + (x / 7 + y / 5) % 15);
    }
    struct Case {
        Size size;
        Rect picture;
    };
    // For 1001x701 the width is 701 * 4 / 3 = 934.67, rounded to 935, leaving (1001 - 935) / 2 =
    // 33 on the left.
    Case const cases[] = {
        { { 1400, 1050 }, { 0, 0, 1400, 1050 } },
        // Wider than 4:3: bars left and right.
        { { 1920, 1080 }, { 240, 0, 1440, 1080 } },
        { { 1001, 701 }, { 33, 0, 935, 701 } },
        // Taller: bars above and below.
        { { 1400, 1400 }, { 0, 175, 1400, 1050 } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width << "x" << c.size.height);
        hosts::SharePicture share;
        share.set_up(c.size, display::default_palette);
        EXPECT_EQ(share.size(), c.size);
        EXPECT_EQ(share.picture(), c.picture);
        std::span<std::uint32_t const> const pixels = share.draw(*raster);
        // Must be fatal: the loops below index the span by the full share size.
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(c.size.width) * static_cast<std::size_t>(c.size.height));

        // Inside: the window's scaling of the raster at the picture's size.
        hosts::picture::PictureScaler scaler;
        scaler.set_up({ c.picture.width, c.picture.height }, hosts::ScaleFilter::sharp);
        std::vector<std::uint32_t> scaled(
            static_cast<std::size_t>(c.picture.width) * static_cast<std::size_t>(c.picture.height));
        // The last argument is the row pitch in bytes, not pixels: 1440 pixels make 5760.
        scaler.draw(*raster, hosts::picture::argb_colour_table(display::default_palette), scaled.data(),
            static_cast<std::size_t>(c.picture.width) * sizeof(std::uint32_t));
        int wrong_inside = 0;
        int wrong_outside = 0;
        for (int y = 0; y < c.size.height; ++y) {
            for (int x = 0; x < c.size.width; ++x) {
                std::uint32_t const got = pixels[static_cast<std::size_t>(y * c.size.width + x)];
                bool const inside = x >= c.picture.x && x < c.picture.x + c.picture.width && y >= c.picture.y
                    && y < c.picture.y + c.picture.height;
                // Share coordinates become picture coordinates by subtracting the corner, so at
                // 1920x1080 pixel (240, 0) is compared with scaled[0]. Mismatches are counted,
                // giving one failure per region instead of one per pixel.
                if (inside)
                    wrong_inside += got
                        != scaled[static_cast<std::size_t>((y - c.picture.y) * c.picture.width + (x - c.picture.x))];
                else
                    wrong_outside += got != 0xFF00'0000u;
            }
        }
        EXPECT_EQ(wrong_inside, 0);
        EXPECT_EQ(wrong_outside, 0);
    }
}

}  // namespace
