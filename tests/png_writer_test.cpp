// The PNG writer: read the file back and check what a viewer sees, and that
// a failed write leaves nothing behind.
#include "display/palette.h"
#include "hosts/files/png_writer.h"
#include "test_support.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct DecodedPng {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bit_depth = 0;
    int colour_type = 0;
    std::vector<png_color> palette;
    png_uint_32 phys_x = 0;
    png_uint_32 phys_y = 0;
    int phys_unit = -1;
    std::vector<std::uint8_t> indices;
};

// Everything between setjmp and a libpng error's longjmp is plain data or
// lives in the caller's frame, so the jump skips no destructor.
bool read_png(std::FILE* file, DecodedPng& out, std::vector<png_bytep>& pointers)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.bit_depth = png_get_bit_depth(png, info);
    out.colour_type = png_get_color_type(png, info);
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &colours, &count))
        out.palette.assign(colours, colours + count);
    png_get_pHYs(png, info, &out.phys_x, &out.phys_y, &out.phys_unit);
    png_set_packing(png);  // one index per byte
    out.indices.resize(out.width * out.height);
    pointers.resize(out.height);
    for (png_uint_32 y = 0; y < out.height; ++y)
        pointers[y] = out.indices.data() + y * out.width;
    png_read_image(png, pointers.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

DecodedPng decode(std::string const& path)
{
    DecodedPng out;
    std::vector<png_bytep> pointers;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return out;
    bool const ok = read_png(file, out, pointers);
    std::fclose(file);
    return ok ? out : DecodedPng {};
}

struct PngFixture : test_support::ScratchDirectory {
    PngFixture()
        : ScratchDirectory("png_test")
    {
    }
};

TEST_F(PngFixture, PaletteImageWithAspectChunkAndExactPixels)
{
    display::Raster pixels {};
    // Asymmetric: a flipped axis or swapped nibble shows.
    pixels[0] = 1;
    pixels[1] = 2;
    pixels[639] = 15;
    pixels[349 * 640] = 6;
    pixels[100 * 640 + 333] = 9;
    std::string const path = (directory / "picture.png").string();
    EXPECT_EQ(hosts::write_png(path, pixels, display::default_palette), "");
    DecodedPng const png = decode(path);
    EXPECT_EQ(png.width, 640u);
    EXPECT_EQ(png.height, 350u);
    EXPECT_EQ(png.bit_depth, 4);
    EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(png.palette.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(png.palette[i].red, display::default_palette[i].red) << i;
        EXPECT_EQ(png.palette[i].green, display::default_palette[i].green) << i;
        EXPECT_EQ(png.palette[i].blue, display::default_palette[i].blue) << i;
    }
    // 48 pixels per unit across and 35 down: 640x350 shows as 4:3.
    EXPECT_EQ(png.phys_x, 48u);
    EXPECT_EQ(png.phys_y, 35u);
    EXPECT_EQ(png.phys_unit, PNG_RESOLUTION_UNKNOWN);
    ASSERT_EQ(png.indices.size(), pixels.size());
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), png.indices.begin()));
    // Only the finished file is left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory), {}), 1);
}

TEST_F(PngFixture, FailedWritesLeaveNothingBehind)
{
    display::Raster const pixels {};
    std::vector<std::string> const bad_paths = {
        (directory / "missing" / "x.png").string(),  // no such directory
        directory.string(),  // a directory
    };
    for (std::string const& path : bad_paths) {
        std::string const error = hosts::write_png(path, pixels, display::default_palette);
        EXPECT_NE(error, "") << path;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory), {}), 0);
}

TEST_F(PngFixture, LinksAreFollowedAndOtherFilesRefused)
{
    display::Raster const pixels {};
    // A link to a regular file: the link stays, the file it names is replaced.
    std::filesystem::path const real = directory / "real.png";
    std::filesystem::path const link = directory / "link.png";
    {
        std::FILE* f = std::fopen(real.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    std::filesystem::create_symlink(real, link);
    EXPECT_EQ(hosts::write_png(link.string(), pixels, display::default_palette), "");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_GT(std::filesystem::file_size(real), 0u);

    // A pipe (as /dev/stdout may be) is neither written nor replaced.
    std::filesystem::path const fifo = directory / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::path const fifo_link = directory / "fifo-link.png";
    std::filesystem::create_symlink(fifo, fifo_link);
    for (std::filesystem::path const& path : { fifo, fifo_link }) {
        EXPECT_NE(hosts::write_png(path.string(), pixels, display::default_palette), "") << path;
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_symlink(fifo_link));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory), {}), 4);
}

}  // namespace
