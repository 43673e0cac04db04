/*
 * Turns pixels into a PNG through libpng and sends the bytes to a ReplacementFile. Both write_png
 * overloads build a pixel buffer with a table of row pointers and pass them to write_image, which
 * opens the file, runs encode, then commits on success or abandons on failure. Image only points
 * at those buffers, so they must live until write_image returns. An error inside libpng goes
 * through on_png_error, which stores the text in ErrorState and jumps back into encode.
 */
#include "hosts/files/png_writer.h"

#include "hosts/files/replacement_file.h"
#include "hosts/messages/message_text.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <vector>

namespace hosts {

namespace {

// Two 4-bit pixels share a byte, so a row of 640 pixels takes 320 bytes.
constexpr std::size_t row_bytes = display::raster_width / 2;

struct ErrorState {
    char message[256] = {};
};

// libpng requires that an error handler does not return, so this one ends in a jump to the setjmp
// in encode. The message is copied first, cut to 255 characters if longer.
void on_png_error(png_structp png, png_const_charp message)
{
    auto* state = static_cast<ErrorState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped and encoding goes on; without this handler libpng would print them to
// stderr.
void on_png_warning(png_structp, png_const_charp)
{
}

void write_to_file(png_structp png, png_bytep bytes, png_size_t size)
{
    // png_error does not return, so a short write ends the encoding. The file keeps the errno,
    // which write_failure later prefers to this text.
    if (!static_cast<hosts::ReplacementFile*>(png_get_io_ptr(png))->write(bytes, size))
        png_error(png, "write error");
}

// The file is flushed once, as it is committed.
void flush_nothing(png_structp)
{
}

// Everything between setjmp and longjmp is plain data, so the jump skips no
// destructor.
// The image: a 4-bit palette raster (colours set) or 8-bit RGB.
struct Image {
    int width = display::raster_width;
    int height = display::raster_height;
    png_bytep const* rows = nullptr;
    // Null selects 8-bit RGB; otherwise it points to 16 entries.
    png_color const* colours = nullptr;
};

bool encode(hosts::ReplacementFile& file, Image const& image, ErrorState& state)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, on_png_error, on_png_warning);
    if (!png) {
        std::snprintf(state.message, sizeof state.message, "cannot start the PNG encoder");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(state.message, sizeof state.message, "cannot start the PNG encoder");
        return false;
    }
    // Must come before the libpng calls below, which may jump here. `png` and `info` are set
    // earlier and left unchanged until the final destroy, so their values are still defined after
    // the jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &file, write_to_file, flush_nothing);
    if (image.colours) {
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 4,
            PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_PLTE(png, info, image.colours, 16);
        // 640 / 48 is 13.33 and 350 / 35 is 10, which gives the 4:3 shape.
        png_set_pHYs(png, info, 48, 35, PNG_RESOLUTION_UNKNOWN);
    } else {
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
            PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    }
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(image.rows));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::string write_image(std::string const& path, Image const& image)
{
    ReplacementFile file;
    if (std::string const error = file.open(path); !error.empty())
        return error;
    ErrorState state;
    if (!encode(file, image, state)) {
        // The reason is still there after abandon, which clears neither the path nor the stored
        // write error.
        file.abandon();
        return file.write_failure(state.message);
    }
    return file.commit();
}

}  // namespace

std::string write_png(std::string const& path, display::Raster const& pixels, display::Palette const& palette)
{
    // Two pixels per byte, the left one in the high nibble.
    std::vector<png_byte> packed(row_bytes * display::raster_height);
    std::array<png_bytep, display::raster_height> rows {};
    for (int y = 0; y < display::raster_height; ++y) {
        png_bytep row = packed.data() + static_cast<std::size_t>(y) * row_bytes;
        rows[static_cast<std::size_t>(y)] = row;
        for (int x = 0; x < display::raster_width; x += 2) {
            auto const left = pixels[static_cast<std::size_t>(y * display::raster_width + x)] & 0x0F;
            auto const right = pixels[static_cast<std::size_t>(y * display::raster_width + x + 1)] & 0x0F;
            // Left 3 and right 12 give 0x3C. The masks above keep a larger pixel value from
            // spilling into its neighbour.
            row[x / 2] = static_cast<png_byte>(left << 4 | right);
        }
    }
    std::array<png_color, 16> colours {};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = png_color { palette[i].red, palette[i].green, palette[i].blue };

    return write_image(path, Image { .rows = rows.data(), .colours = colours.data() });
}

std::string write_png(std::string const& path, int width, int height, std::span<std::uint32_t const> pixels)
{
    auto const w = static_cast<std::size_t>(width);
    auto const h = static_cast<std::size_t>(height);
    // Tested before the sizes are used: a negative width would have become a huge `w`, and a span
    // of another length would be read out of bounds or cut short.
    if (width <= 0 || height <= 0 || pixels.size() != w * h)
        return "cannot write " + hosts::quoted(path) + ": no picture";
    std::vector<png_byte> bytes(w * h * 3);
    std::vector<png_bytep> rows(h);
    for (std::size_t y = 0; y < h; ++y) {
        png_bytep row = bytes.data() + y * w * 3;
        rows[y] = row;
        for (std::size_t x = 0; x < w; ++x) {
            std::uint32_t const colour = pixels[y * w + x];
            // The casts keep the low eight bits, so 0xFF336699 gives 0x33, 0x66, 0x99 and the
            // alpha is dropped.
            row[3 * x] = static_cast<png_byte>(colour >> 16);
            row[3 * x + 1] = static_cast<png_byte>(colour >> 8);
            row[3 * x + 2] = static_cast<png_byte>(colour);
        }
    }
    return write_image(path, Image { .width = width, .height = height, .rows = rows.data() });
}

}  // namespace hosts
