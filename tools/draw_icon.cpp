// bbs_draw_icon: draws the application icon from the intro's own picture.
//
//   bbs_draw_icon SIZE OUTPUT.png [SIZE OUTPUT.png]...
//
// Runs the intro without keys for a fixed number of main-loop iterations,
// takes a 4:3 crop of the raster around the start of the banner, and writes
// it as a SIZE x SIZE RGBA PNG for each pair: the crop fills the width and
// sits in the middle, with transparent bands above and below. The crop is
// 128x70 raster pixels, a fifth of the picture each way, so it shows at 4:3
// just as the whole picture does on its display.
//
// Scaling averages exact pixel areas in linear light: at 256 pixels across
// every raster pixel becomes two whole icon pixels across, and at the small
// sizes a one-pixel star fades instead of vanishing or turning into a blot.
//
// Used by the build (the icons target); the output depends only on the
// intro's logic, so the icons change only when the picture does.
#include "display/graphics_surface.h"
#include "display/palette.h"
#include "intro/intro_driver.h"
#include "intro/keyboard.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Far enough for the whole banner to be typed in several colours, with the
// star field well spread.
constexpr std::uint64_t iterations = 5000;
// The crop: 16 text columns from column 21 ("|NeoN WaSTeLaNDz"), with text
// row 22 (pixel rows 168 to 175) in the middle of its 70 rows.
constexpr int crop_left = 160;
constexpr int crop_top = 137;
constexpr int crop_width = 128;
constexpr int crop_height = 70;
static_assert(crop_width * display::raster_height == crop_height * display::raster_width,
    "the crop must have the picture's proportions, so that it shows at 4:3");

constexpr int smallest_size = 16;
constexpr int largest_size = 1024;

double to_linear(std::uint8_t channel)
{
    double const c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::uint8_t to_srgb(double linear)
{
    double const c = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255.0));
}

// How much of source cell [index, index + 1) lies within [start, end).
double overlap(int index, double start, double end)
{
    return std::max(0.0, std::min(end, index + 1.0) - std::max(start, static_cast<double>(index)));
}

using Image = std::vector<std::uint8_t>;  // RGBA rows, top first

Image draw(display::Raster const& raster, display::Palette const& palette, int size)
{
    int const height = (size * 3 + 2) / 4;  // 4:3, rounded to the nearest row
    int const top = (size - height) / 2;
    Image image(static_cast<std::size_t>(size) * size * 4, 0);
    double const step_x = static_cast<double>(crop_width) / size;
    double const step_y = static_cast<double>(crop_height) / height;
    for (int y = 0; y < height; ++y) {
        double const y0 = y * step_y;
        double const y1 = y0 + step_y;
        for (int x = 0; x < size; ++x) {
            double const x0 = x * step_x;
            double const x1 = x0 + step_x;
            std::array<double, 3> sum {};
            double weight = 0;
            for (int sy = static_cast<int>(y0); sy < crop_height && sy < y1; ++sy) {
                double const wy = overlap(sy, y0, y1);
                for (int sx = static_cast<int>(x0); sx < crop_width && sx < x1; ++sx) {
                    double const w = wy * overlap(sx, x0, x1);
                    auto const colour
                        = raster[static_cast<std::size_t>((crop_top + sy) * display::raster_width + crop_left + sx)];
                    display::Rgb const rgb = palette[colour & 0x0F];
                    sum[0] += w * to_linear(rgb.red);
                    sum[1] += w * to_linear(rgb.green);
                    sum[2] += w * to_linear(rgb.blue);
                    weight += w;
                }
            }
            std::uint8_t* pixel = &image[(static_cast<std::size_t>(top + y) * size + x) * 4];
            for (int c = 0; c < 3; ++c)
                pixel[c] = to_srgb(sum[c] / weight);
            pixel[3] = 0xFF;
        }
    }
    return image;
}

// Returns an empty string on success, otherwise a reason.
std::string write_png(std::string const& path, Image const& image, int size)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file)
        return "cannot create " + path;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return "out of memory";
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(size));
    for (int y = 0; y < size; ++y)
        rows[static_cast<std::size_t>(y)]
            = const_cast<png_bytep>(&image[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) * 4]);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return "cannot write " + path;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8, PNG_COLOR_TYPE_RGB_ALPHA,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fflush(file.get()) != 0 || std::ferror(file.get()))
        return "cannot write " + path;
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc % 2 == 0) {
        std::fputs("usage: bbs_draw_icon SIZE OUTPUT.png [SIZE OUTPUT.png]...\n", stderr);
        return 2;
    }
    intro::KeyQueue keys;
    auto driver = std::make_unique<intro::IntroDriver>(intro::KeyboardInput { &keys, nullptr });
    driver->set_up();
    for (std::uint64_t i = 0; i < iterations; ++i)
        driver->run_iteration();

    for (int a = 1; a + 1 < argc; a += 2) {
        std::string_view const text = argv[a];
        int size = 0;
        auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
        if (error != std::errc {} || end != text.data() + text.size() || size < smallest_size || size > largest_size) {
            std::fprintf(stderr, "bbs_draw_icon: invalid size '%s' (%d to %d)\n", argv[a], smallest_size, largest_size);
            return 2;
        }
        Image const image = draw(driver->surface().pixels(), driver->surface().palette(), size);
        if (std::string const reason = write_png(argv[a + 1], image, size); !reason.empty()) {
            std::fprintf(stderr, "bbs_draw_icon: %s\n", reason.c_str());
            return 1;
        }
    }
    return 0;
}
