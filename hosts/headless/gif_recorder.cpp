/*
 * Encodes a series of rasters as one looping GIF through giflib, whose output passes through a
 * callback into a ReplacementFile. The calls go open, add_frame for each picture, then finish; a
 * non-null m_gif marks the time between, and add_frame and finish refuse to work outside it. Each
 * frame is compared with m_previous to find the changed rectangle, masked with a spare colour,
 * scaled by the layout's factors and put out line by line. Only finish commits the file; an
 * encoder error closes the encoder and abandons the file.
 */
#include "hosts/headless/gif_recorder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdio>

namespace hosts {

namespace {

// giflib compares the returned count with the length it asked for, so 0 makes the encoder call
// fail. UserData is the m_file pointer that open gave to EGifOpen.
int write_to_file(GifFileType* gif, GifByteType const* bytes, int length)
{
    auto* file = static_cast<hosts::ReplacementFile*>(gif->UserData);
    return file->write(bytes, static_cast<std::size_t>(length)) ? length : 0;
}

// The GIF pixel aspect byte is (width / height) * 64 - 15; a pixel of the
// 4:3 display is 350/480 as wide as it is tall.
constexpr GifByteType display_aspect_byte = static_cast<GifByteType>(350.0 / 480.0 * 64.0 - 15.0 + 0.5);

}  // namespace

int unused_colour(
    display::Raster const& pixels, display::Raster const& previous, int left, int top, int right, int bottom)
{
    // One bit for each colour taken by a changed pixel. Unchanged pixels do not count, as they are
    // the ones to be replaced by the marker: changed pixels of colours 0, 1 and 3 give binary
    // 1011, and the answer is 2.
    unsigned used = 0;
    for (int y = top; y <= bottom; ++y) {
        auto const offset = static_cast<std::size_t>(y) * display::raster_width;
        for (int x = left; x <= right; ++x) {
            std::uint8_t const colour = pixels[offset + static_cast<std::size_t>(x)];
            if (colour != previous[offset + static_cast<std::size_t>(x)])
                used |= 1u << (colour & 0x0Fu);
        }
    }
    for (int colour = 0; colour < 16; ++colour) {
        if ((used & (1u << colour)) == 0)
            return colour;
    }
    return -1;
}

void mask_unchanged(std::span<std::uint8_t const> row, std::span<std::uint8_t const> previous_row,
    std::uint8_t transparent, std::uint8_t* out)
{
    // The length comes from `row` alone, so `previous_row` and `out` must have room for at least
    // as many pixels.
    for (std::size_t x = 0; x < row.size(); ++x)
        out[x] = row[x] == previous_row[x] ? transparent : row[x];
}

GifFrameDelays::GifFrameDelays(std::uint32_t iterations_per_frame, std::uint32_t iterations_per_second)
    : m_per_frame(std::uint64_t { 100 } * iterations_per_frame)
    , m_per_second(iterations_per_second)
{
    // An unplayable interval is refused where it is given; here it is held
    // at the nearest playable delay rather than wrapping in 16 bits.
    if (!playable(iterations_per_frame, iterations_per_second)) {
        // The rate is raised from 0 first, because the limits below are multiples of it and next()
        // divides by it.
        m_per_second = std::max<std::uint64_t>(m_per_second, 1);
        m_per_frame = std::clamp(m_per_frame, shortest * m_per_second, longest * m_per_second);
    }
}

int GifFrameDelays::next()
{
    // Hundredths of a second times the iterations per second.
    std::uint64_t const owed = m_per_frame + m_carried;
    // With 8 iterations a frame at 250 a second, 800 is owed for each frame: the delays are 3, 3,
    // 3, 3 and 4 while the carry goes 50, 100, 150, 200, 0. Five frames thus last exactly 16
    // hundredths, the time of 40 iterations.
    std::uint64_t const delay = owed / m_per_second;
    m_carried = owed % m_per_second;
    return static_cast<int>(delay);
}

GifRecorder::~GifRecorder()
{
    // A recording that was not finished is closed here without a commit. m_file is destroyed after
    // this body, so it still exists for what giflib writes while closing.
    if (m_gif) {
        int error = 0;
        EGifCloseFile(m_gif, &error);
        m_gif = nullptr;
    }
}

std::string GifRecorder::fail(std::string const& why)
{
    if (m_gif) {
        int error = 0;
        EGifCloseFile(m_gif, &error);
        m_gif = nullptr;
    }
    // The file is abandoned only after the encoder is closed, since closing can still write
    // through the callback.
    m_file.abandon();
    return m_file.write_failure(why);
}

GifLayout gif_layout(picture::Size size)
{
    // The raster's own size gives the default layout, which open compares against to tell an
    // unscaled recording.
    if (size == picture::Size { display::raster_width, display::raster_height })
        return {};
    picture::Rect const fitted = picture::picture_rect(size, picture::picture_shape(AspectMode::four_by_three));
    picture::Size const factors = picture::prescale_factors(fitted, {});
    int const width = display::raster_width * factors.width;
    int const height = display::raster_height * factors.height;
    // Half of the space left over goes before the picture: with factors 2 by 3 in 1400x1050 the
    // picture is 1280x1050 and starts at 60, 0.
    return { size, { (size.width - width) / 2, (size.height - height) / 2, width, height }, factors.width,
        factors.height };
}

std::string GifRecorder::open(
    std::string const& path, display::Palette const& palette, GifFrameDelays delays, GifLayout layout)
{
    if (std::string const error = m_file.open(path); !error.empty())
        return error;
    int error = 0;
    m_gif = EGifOpen(&m_file, write_to_file, &error);
    if (!m_gif)
        return fail(GifErrorString(error));
    m_delays = delays;
    m_frames = 0;
    m_layout = layout;
    m_line.resize(display::raster_width);
    m_scaled_line.resize(static_cast<std::size_t>(layout.canvas.width));

    GifColorType colours[16];
    for (std::size_t i = 0; i < 16; ++i)
        colours[i] = GifColorType { palette[i].red, palette[i].green, palette[i].blue };
    ColorMapObject* map = GifMakeMapObject(16, colours);
    if (!map)
        return fail("out of memory");
    // Selects GIF89, which the loop, delay and transparency extensions belong to. It must come
    // before the screen descriptor, as that call writes the version.
    EGifSetGifVersion(m_gif, true);
    bool const scaled = !(layout == GifLayout {});
    m_gif->AspectByte = scaled ? 0 : display_aspect_byte;
    int const status = EGifPutScreenDesc(m_gif, layout.canvas.width, layout.canvas.height, 4, 0, map);
    GifFreeMapObject(map);
    if (status != GIF_OK)
        return fail(GifErrorString(m_gif->Error));

    // Loop forever.
    static GifByteType const application[] = { 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0' };
    static GifByteType const loop[] = { 1, 0, 0 };
    if (EGifPutExtensionLeader(m_gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK
        || EGifPutExtensionBlock(m_gif, sizeof application, application) != GIF_OK
        || EGifPutExtensionBlock(m_gif, sizeof loop, loop) != GIF_OK || EGifPutExtensionTrailer(m_gif) != GIF_OK)
        return fail(GifErrorString(m_gif->Error));
    return {};
}

std::string GifRecorder::add_frame(display::Raster const& pixels)
{
    if (!m_gif)
        return m_file.failure("not recording");
    // The rectangle that changed; the whole picture for the first frame. An
    // unchanged picture still takes one pixel, so that the frame's time passes.
    int left = 0;
    int top = 0;
    int right = display::raster_width - 1;
    int bottom = display::raster_height - 1;
    if (m_frames > 0) {
        // The bounds start inside out, so the first changed row sets all four. If no row differs,
        // `right` is still -1, which the test after the loop relies on.
        left = display::raster_width;
        top = display::raster_height;
        right = -1;
        bottom = -1;
        for (int y = 0; y < display::raster_height; ++y) {
            auto const offset = static_cast<std::ptrdiff_t>(y) * display::raster_width;
            auto const row = pixels.begin() + offset;
            auto const old_row = m_previous.begin() + offset;
            auto const mismatch = std::mismatch(row, row + display::raster_width, old_row);
            if (mismatch.first == row + display::raster_width)
                continue;
            int first = static_cast<int>(mismatch.first - row);
            int last = display::raster_width - 1;
            // The scan from the right needs no further test, as the pixel at `first` is known to
            // differ.
            while (last > first && row[last] == old_row[last])
                --last;
            left = std::min(left, first);
            right = std::max(right, last);
            top = std::min(top, y);
            bottom = y;
        }
        if (right < 0)
            left = right = top = bottom = 0;
    }

    int const width = right - left + 1;
    int const height = bottom - top + 1;
    // Unchanged pixels inside the rectangle are stored as a colour that no
    // changed pixel takes, marked transparent: the previous frame shows
    // through them, and their long runs cost the encoder next to nothing.
    int const transparent = m_frames > 0 ? unused_colour(pixels, m_previous, left, top, right, bottom) : -1;

    GraphicsControlBlock control {};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = m_delays.next();
    // Without a spare colour, as when the changed pixels take all 16, the rectangle is stored with
    // its full pixels, which gives the same picture.
    control.TransparentColor = transparent >= 0 ? transparent : NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    std::size_t const length = EGifGCBToExtension(&control, extension);
    // The first frame covers the canvas, black around the picture; the
    // others only the changed rectangle, scaled.
    GifLayout const& layout = m_layout;
    bool const whole = m_frames == 0;
    // The rectangle is in raster pixels and is moved to the canvas here. With the picture at 60, 0
    // and factors 2 by 3, a change at 10, 20 of 5 by 2 pixels becomes 10 by 6 at 80, 60.
    int const out_left = whole ? 0 : layout.picture.x + left * layout.x_factor;
    int const out_top = whole ? 0 : layout.picture.y + top * layout.y_factor;
    int const out_width = whole ? layout.canvas.width : width * layout.x_factor;
    int const out_height = whole ? layout.canvas.height : height * layout.y_factor;
    if (EGifPutExtension(m_gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_OK
        || EGifPutImageDesc(m_gif, out_left, out_top, out_width, out_height, false, nullptr) != GIF_OK)
        return fail(GifErrorString(m_gif->Error));
    std::fill(m_scaled_line.begin(), m_scaled_line.end(), 0);
    for (int line = 0; line < out_height; ++line) {
        int const canvas_y = out_top + line;
        int const y = (canvas_y - layout.picture.y) / layout.y_factor;
        // Lines above the picture need their own test: integer division rounds towards zero, so
        // one line above it with a factor of 3 gives -1 / 3 = 0, which looks like the first row.
        bool const inside = canvas_y >= layout.picture.y && y < display::raster_height;
        // A line of the picture is made once and put out y_factor times.
        bool const new_row = inside && (line == 0 || (canvas_y - layout.picture.y) % layout.y_factor == 0);
        if (!inside) {
            std::fill(m_scaled_line.begin(), m_scaled_line.end(), 0);
        } else if (new_row) {
            auto const offset = static_cast<std::ptrdiff_t>(y) * display::raster_width + left;
            if (transparent >= 0) {
                mask_unchanged(std::span { pixels.data() + offset, static_cast<std::size_t>(width) },
                    std::span { m_previous.data() + offset, static_cast<std::size_t>(width) },
                    static_cast<std::uint8_t>(transparent), m_line.data());
            } else {
                std::copy_n(pixels.begin() + offset, width, m_line.begin());
            }
            // In the first frame the line spans the canvas and the picture starts after the left
            // margin. Later images are already placed by out_left, so adding the margin again
            // would shift them.
            int const start = whole ? layout.picture.x : 0;
            std::fill(m_scaled_line.begin(), m_scaled_line.end(), 0);
            for (int x = 0; x < width; ++x)
                std::fill_n(m_scaled_line.begin() + start + x * layout.x_factor, layout.x_factor,
                    m_line[static_cast<std::size_t>(x)]);
        }
        if (EGifPutLine(m_gif, m_scaled_line.data(), out_width) != GIF_OK)
            return fail(GifErrorString(m_gif->Error));
    }
    // Replaced only now, because masking the lines above reads the old picture. Pixels outside the
    // rectangle were equal, so copying the whole raster matches what a viewer shows.
    m_previous = pixels;
    ++m_frames;
    return {};
}

std::string GifRecorder::finish()
{
    if (!m_gif)
        return m_file.failure("not recording");
    int error = 0;
    int const status = EGifCloseFile(m_gif, &error);
    // Cleared whatever the status, so that the destructor does not close the same encoder a second
    // time.
    m_gif = nullptr;
    if (status != GIF_OK) {
        m_file.abandon();
        return m_file.write_failure(GifErrorString(error));
    }
    // The commit follows the close, which writes the end of the GIF.
    return m_file.commit();
}

}  // namespace hosts
