// GifRecorder: the raster as an animated GIF, one frame every so many
// main-loop iterations, looping forever.
//
// 640x350, the 16 colours of the palette, each frame shown for a fixed delay.
// After the first frame only the rectangle that changed since the previous
// frame is stored (nothing is disposed), which keeps a mostly black picture
// with moving stars small. The screen descriptor carries the pixel aspect
// ratio of the 4:3 display (a pixel about 1.37 times as tall as wide); few
// viewers honour it. Written through a ReplacementFile, so a failed
// recording never leaves a truncated file behind. Depends on giflib.
#pragma once

#include "display/graphics_surface.h"
#include "display/palette.h"
#include "hosts/headless/replacement_file.h"

#include <string>
#include <vector>

struct GifFileType;

namespace hosts {

class GifRecorder {
public:
    GifRecorder() = default;
    GifRecorder(GifRecorder const&) = delete;
    GifRecorder& operator=(GifRecorder const&) = delete;
    ~GifRecorder();

    // Each returns an empty string on success, otherwise a one-line reason;
    // after a failure the recording is given up and nothing is left behind.
    std::string open(std::string const& path, display::Palette const& palette, int frame_delay_centiseconds);
    std::string add_frame(display::Raster const& pixels);
    std::string finish();

    bool is_open() const { return m_gif != nullptr; }
    int frame_count() const { return m_frames; }

private:
    std::string fail(std::string const& why);

    ReplacementFile m_file;
    GifFileType* m_gif = nullptr;
    int m_delay = 4;
    int m_frames = 0;
    display::Raster m_previous {};
    std::vector<unsigned char> m_line;
};

// The frame delay for a recording of one frame every `iterations_per_frame`
// iterations, played back at `iterations_per_second`: in hundredths of a
// second, at least 2 (what viewers still honour).
int gif_frame_delay(unsigned iterations_per_frame, unsigned iterations_per_second);

}  // namespace hosts
