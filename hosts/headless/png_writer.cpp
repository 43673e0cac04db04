#include "hosts/headless/png_writer.h"

#include <png.h>

#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace hosts {

namespace {

constexpr std::size_t row_bytes = display::raster_width / 2;

struct ErrorState {
    char message[256] = {};
};

void on_png_error(png_structp png, png_const_charp message)
{
    auto* state = static_cast<ErrorState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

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
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, display::raster_width, display::raster_height, 4, PNG_COLOR_TYPE_PALETTE,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, 16);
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
    std::array<png_bytep, display::raster_height> rows {};
    for (int y = 0; y < display::raster_height; ++y) {
        png_bytep row = packed.data() + static_cast<std::size_t>(y) * row_bytes;
        rows[static_cast<std::size_t>(y)] = row;
        for (int x = 0; x < display::raster_width; x += 2) {
            auto const left = pixels[static_cast<std::size_t>(y * display::raster_width + x)] & 0x0F;
            auto const right = pixels[static_cast<std::size_t>(y * display::raster_width + x + 1)] & 0x0F;
            row[x / 2] = static_cast<png_byte>(left << 4 | right);
        }
    }
    std::array<png_color, 16> colours {};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = png_color { palette[i].red, palette[i].green, palette[i].blue };

    // The picture replaces a regular file, or is a new file. A link is
    // followed, so that the link stays and the file it names is replaced;
    // anything else (a device, a pipe, a directory) is refused rather than
    // renamed over.
    std::string target = path;
    struct stat existing { };
    if (stat(path.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode))
            return "cannot write " + path + ": not a regular file";
        if (char* resolved = realpath(path.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }
    std::string temporary = target + ".partial-XXXXXX";
    int const fd = mkstemp(temporary.data());
    if (fd < 0)
        return "cannot write " + path + ": " + std::strerror(errno);
    // mkstemp makes the file private; the picture gets the mode any new file
    // would get.
    mode_t const mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        int const saved = errno;
        close(fd);
        unlink(temporary.c_str());
        return "cannot write " + path + ": " + std::strerror(saved);
    }
    ErrorState state;
    bool ok = encode(file, rows.data(), colours.data(), state);
    int saved_errno = errno;
    if (ok && std::fflush(file) != 0) {
        ok = false;
        saved_errno = errno;
        std::snprintf(state.message, sizeof state.message, "%s", std::strerror(saved_errno));
    }
    if (ok && fsync(fileno(file)) != 0 && errno != EINVAL && errno != EROFS) {
        ok = false;
        saved_errno = errno;
        std::snprintf(state.message, sizeof state.message, "%s", std::strerror(saved_errno));
    }
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        std::snprintf(state.message, sizeof state.message, "%s", std::strerror(errno));
    }
    if (ok && rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        std::snprintf(state.message, sizeof state.message, "%s", std::strerror(errno));
    }
    if (!ok) {
        unlink(temporary.c_str());
        return "cannot write " + path + ": " + state.message;
    }
    return {};
}

}  // namespace hosts
