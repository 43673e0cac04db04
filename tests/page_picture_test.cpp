// The page's pictures, redrawn tile by tile: always the same as drawing the
// whole raster again, through the window's own scaler.
#include "hosts/web/page_picture.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using hosts::ScaleFilter;
using hosts::web::PagePicture;
using hosts::web::Rect;
using hosts::web::rgba_colour_table;
using hosts::web::Size;

struct PictureFixture : testing::Test, test_support::IntroRun {
    hosts::picture::ColourTable const colours = rgba_colour_table(display::default_palette);
};

// The window's scaler drawing the whole picture at once.
std::vector<std::uint32_t> whole_picture(
    display::Raster const& raster, hosts::picture::ColourTable const& colours, Size size, Size largest = {})
{
    hosts::picture::PictureScaler scaler;
    scaler.set_up(size, ScaleFilter::sharp, largest);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height));
    scaler.draw(raster, colours, pixels.data(), static_cast<std::size_t>(size.width) * sizeof(std::uint32_t));
    return pixels;
}

TEST(PagePictureColours, AreRgbaBytesInMemory)
{
    auto const table = rgba_colour_table(display::default_palette);
    auto const* bytes = reinterpret_cast<unsigned char const*>(&table[6]);
    // Brown, AA5500, opaque: red first, as a canvas's ImageData has it.
    EXPECT_EQ(bytes[0], 0xAA);
    EXPECT_EQ(bytes[1], 0x55);
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(bytes[3], 0xFF);
}

TEST_F(PictureFixture, TileByTileIsTheWholePictureDrawnAgain)
{
    // The page's usual sizes: 4:3 at 1400x1100 (prescaled 2x3), at twice
    // the device pixels, a whole-factor size, smaller than the raster, and
    // one whose prescale the largest canvas bounds.
    struct Case {
        Size size;
        Size largest;
    };
    Case const cases[] = {
        { { 1400, 1050 }, {} },
        { { 2800, 2100 }, {} },
        { { 1280, 700 }, {} },
        { { 533, 400 }, {} },
        { { 1400, 1050 }, { 1024, 1024 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.size.width);
        PagePicture picture;
        picture.set_size(c.size, c.largest);
        for (int step : { 0, 1, 7, 40, 481 }) {
            SCOPED_TRACE(step);
            run(step);
            picture.update(raster(), colours);
            ASSERT_EQ(std::vector(picture.screen_pixels().begin(), picture.screen_pixels().end()),
                whole_picture(raster(), colours, c.size, c.largest));
            std::vector<std::uint32_t> expanded(raster().size());
            hosts::picture::expand_raster(
                raster(), colours, expanded.data(), display::raster_width * sizeof(std::uint32_t));
            ASSERT_EQ(std::vector(picture.raster_pixels().begin(), picture.raster_pixels().end()), expanded);
        }
    }
}

TEST_F(PictureFixture, OnlyTheChangedTilesAreDrawn)
{
    PagePicture picture;
    picture.set_size({ 1400, 1050 });
    picture.update(raster(), colours);
    // The first update draws everything: one run per tile row.
    ASSERT_EQ(picture.changed_raster_rects().size(), static_cast<std::size_t>(PagePicture::tile_rows));
    EXPECT_EQ(picture.changed_raster_rects()[0], (Rect { 0, 0, 640, 16 }));
    EXPECT_EQ(picture.changed_raster_rects().back(), (Rect { 0, 336, 640, 14 }));
    EXPECT_EQ(picture.changed_screen_rects()[0], (Rect { 0, 0, 1400, 48 }));

    // Nothing changed, nothing drawn.
    picture.update(raster(), colours);
    EXPECT_TRUE(picture.changed_raster_rects().empty());
    EXPECT_TRUE(picture.changed_screen_rects().empty());

    // One iteration: a few stars and one banner cell, a small share of it.
    run(1);
    picture.update(raster(), colours);
    ASSERT_FALSE(picture.changed_raster_rects().empty());
    int area = 0;
    for (Rect const r : picture.changed_raster_rects())
        area += r.width * r.height;
    EXPECT_LE(area, 8 * PagePicture::tile_size * PagePicture::tile_size);

    // A new size draws everything again.
    picture.set_size({ 800, 600 });
    picture.update(raster(), colours);
    EXPECT_EQ(picture.changed_raster_rects().size(), static_cast<std::size_t>(PagePicture::tile_rows));
}

TEST_F(PictureFixture, AChangedTileRedrawsTheScreenPixelsThatBlendIt)
{
    // Raster column 16 starts the second tile; at 1400 wide (prescaled by 2)
    // screen columns 34 and 35 blend raster columns 15 and 16, so a change in
    // the second tile reaches back into the first tile's screen columns.
    auto const taps = hosts::picture::sharp_taps(display::raster_width, 1400, 2);
    ASSERT_EQ(taps[33].second, 15);
    for (std::size_t n : { 34u, 35u }) {
        ASSERT_EQ(taps[n].first, 15);
        ASSERT_EQ(taps[n].second, 16);
        ASSERT_NE(taps[n].weight, 0);
    }

    PagePicture picture;
    picture.set_size({ 1400, 1050 });
    display::Raster pixels {};
    picture.update(pixels, colours);
    pixels[16] = 15;  // (16, 0) white
    picture.update(pixels, colours);
    ASSERT_EQ(picture.changed_raster_rects().size(), 1u);
    EXPECT_EQ(picture.changed_raster_rects()[0], (Rect { 16, 0, 16, 16 }));
    Rect const screen = picture.changed_screen_rects()[0];
    EXPECT_EQ(screen.x, 34);
    EXPECT_EQ(screen.y, 0);
    EXPECT_NE(picture.screen_pixels()[34], colours[0]);
    EXPECT_EQ(std::vector(picture.screen_pixels().begin(), picture.screen_pixels().end()),
        whole_picture(pixels, colours, { 1400, 1050 }));
}

}  // namespace
