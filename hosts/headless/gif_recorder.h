// GifRecorder: the raster as an animated GIF, one frame every so many
// main-loop iterations, looping forever.
//
// 640x350, the 16 colours of the palette, each frame shown for the delay its
// iterations take at the playback pace (GifFrameDelays).
// After the first frame only the rectangle that changed since the previous
// frame is stored (nothing is disposed), and inside it the pixels that did
// not change are transparent, which keeps a mostly black picture with
// moving stars small. The screen descriptor carries the pixel aspect
// ratio of the 4:3 display (a pixel about 1.37 times as tall as wide); few
// viewers honour it. Scaled to a share size (--scale, --size), each raster
// pixel becomes a block of whole factors across and down, the factors the
// window's sharp filter takes before its smooth step (2 by 3 for the 4:3
// picture in 1400x1050: 1280x1050), centred on black; the picture keeps its
// 16 colours and square pixels are declared. Written through a ReplacementFile, so a failed
// recording never leaves a truncated file behind. Depends on giflib.
#pragma once

#include "display/graphics_surface.h"
#include "display/palette.h"
#include "hosts/files/replacement_file.h"
#include "hosts/headless/headless_settings.h"
#include "hosts/picture/geometry.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct GifFileType;

namespace hosts {

// The delays of a recording of one frame every `iterations_per_frame`
// iterations, played back at `iterations_per_second`. A GIF delay is a
// whole number of hundredths of a second in 16 bits, and viewers play
// delays below 2 faster than they say; so the exact time per frame is
// spread over the frames (each gets it rounded down or up, the remainder
// carried to the next), which keeps the average pace exact, and an interval
// whose time per frame lies outside 2 to 65535 hundredths is not playable.
class GifFrameDelays {
public:
    static constexpr std::uint32_t shortest = 2;
    static constexpr std::uint32_t longest = 65535;

    // Whether every delay of such a recording lies in shortest..longest.
    static constexpr bool playable(std::uint32_t iterations_per_frame, std::uint32_t iterations_per_second)
    {
        if (iterations_per_second == 0)
            return false;
        std::uint64_t const per_frame = std::uint64_t { 100 } * iterations_per_frame;
        return per_frame >= std::uint64_t { shortest } * iterations_per_second
            && per_frame <= std::uint64_t { longest } * iterations_per_second;
    }

    // Precondition: playable(iterations_per_frame, iterations_per_second).
    GifFrameDelays(std::uint32_t iterations_per_frame, std::uint32_t iterations_per_second);

    // The delay of the next frame, in hundredths of a second.
    int next();

private:
    std::uint64_t m_per_frame;
    std::uint64_t m_per_second;
    std::uint64_t m_carried = 0;
};

// Where the raster goes in a GIF: the whole canvas, and the picture of the
// raster scaled by whole factors inside it.
struct GifLayout {
    picture::Size canvas { display::raster_width, display::raster_height };
    picture::Rect picture { 0, 0, display::raster_width, display::raster_height };
    int x_factor = 1;
    int y_factor = 1;

    friend bool operator==(GifLayout const&, GifLayout const&) = default;
};
// The layout for a GIF of `size` (the raster's own size: none).
GifLayout gif_layout(picture::Size size);

class GifRecorder {
public:
    GifRecorder() = default;
    GifRecorder(GifRecorder const&) = delete;
    GifRecorder& operator=(GifRecorder const&) = delete;
    ~GifRecorder();

    // Each returns an empty string on success, otherwise a one-line reason;
    // after a failure the recording is given up and nothing is left behind.
    std::string open(
        std::string const& path, display::Palette const& palette, GifFrameDelays delays, GifLayout layout = {});
    std::string add_frame(display::Raster const& pixels);
    std::string finish();

    bool is_open() const { return m_gif != nullptr; }
    int frame_count() const { return m_frames; }

private:
    std::string fail(std::string const& why);

    ReplacementFile m_file;
    GifFileType* m_gif = nullptr;
    // Replaced by open's.
    GifFrameDelays m_delays { default_iterations_per_frame, default_iterations_per_second };
    int m_frames = 0;
    display::Raster m_previous {};
    GifLayout m_layout;
    std::vector<unsigned char> m_line;
    std::vector<unsigned char> m_scaled_line;
};

// The lowest colour number that no pixel changed between `previous` and
// `pixels` in the rectangle (bounds included) takes, or -1 when the changed
// pixels take all 16: the colour a frame can spare to mark the unchanged
// pixels transparent.
int unused_colour(
    display::Raster const& pixels, display::Raster const& previous, int left, int top, int right, int bottom);
// A row of a frame: `row` where it differs from `previous_row`, `transparent`
// where it does not.
void mask_unchanged(std::span<std::uint8_t const> row, std::span<std::uint8_t const> previous_row,
    std::uint8_t transparent, std::uint8_t* out);

}  // namespace hosts
