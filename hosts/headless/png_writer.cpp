/*
 * Packs a raster of palette indices into a 4-bit indexed PNG and writes it through a
 * ReplacementFile, so the requested name changes only once the whole image is encoded. The packing
 * and the palette copy come first, then encode drives libpng, whose errors jump back into encode
 * by longjmp with their text left in a shared ErrorState. Failures reach the caller as a one-line
 * reason.
 */
#include "hosts/headless/png_writer.h"

#include "hosts/headless/replacement_file.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <vector>

namespace hosts {

namespace {

// Two 4-bit pixels share a byte, so a row of 640 pixels takes 320 bytes; the width must stay even.
constexpr std::size_t row_bytes = display::raster_width / 2;

struct ErrorState {
    char message[256] = {};
};

// libpng requires that an error handler never return, hence the jump. The text is copied first
// because the jump abandons the stack frames it may live in.
void on_png_error(png_structp png, png_const_charp message)
{
    auto* state = static_cast<ErrorState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

// An empty handler replaces libpng's default one, which would print warnings on standard error.
void on_png_warning(png_structp, png_const_charp)
{
}

// Everything between setjmp and longjmp is plain data, so the jump skips no
// destructor.
bool encode(std::FILE* file, png_bytep const* rows, png_color const* colours, ErrorState& state)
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
    // Both structures are created before setjmp and not reassigned until the clean-up, so their
    // values are still defined when an error jumps back here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, display::raster_width, display::raster_height, 4, PNG_COLOR_TYPE_PALETTE,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, 16);
    // The ratio of 48 to 35 pixels per unit gives the 640x350 picture its 4:3 shape: 640/48 is
    // 13.33 and 350/35 is 10.
    png_set_pHYs(png, info, 48, 35, PNG_RESOLUTION_UNKNOWN);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::string write_png(std::string const& path, display::Raster const& pixels, display::Palette const& palette)
{
    // Two pixels per byte, the left one in the high nibble.
    std::vector<png_byte> packed(row_bytes * display::raster_height);
    // The row pointers point into packed, which must therefore not be resized before encode is
    // done.
    std::array<png_bytep, display::raster_height> rows {};
    for (int y = 0; y < display::raster_height; ++y) {
        png_bytep row = packed.data() + static_cast<std::size_t>(y) * row_bytes;
        rows[static_cast<std::size_t>(y)] = row;
        for (int x = 0; x < display::raster_width; x += 2) {
            auto const left = pixels[static_cast<std::size_t>(y * display::raster_width + x)] & 0x0F;
            auto const right = pixels[static_cast<std::size_t>(y * display::raster_width + x + 1)] & 0x0F;
            // Left colour 1 and right colour 14 give the byte 0x1E.
            row[x / 2] = static_cast<png_byte>(left << 4 | right);
        }
    }
    std::array<png_color, 16> colours {};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = png_color { palette[i].red, palette[i].green, palette[i].blue };

    ReplacementFile file;
    if (std::string const error = file.open(path); !error.empty())
        return error;
    ErrorState state;
    if (!encode(file.file(), rows.data(), colours.data(), state)) {
        // Removes the partial file; the path is kept, so failure can still name it.
        file.abandon();
        return file.failure(state.message);
    }
    return file.commit();
}

}  // namespace hosts
