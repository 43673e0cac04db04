// The video encoder's interface, shared by the headless host and the module
// bbs-intro-video.so that holds the FFmpeg encoder.
#pragma once

#include "display/graphics_surface.h"
#include "display/palette.h"
#include "hosts/files/video_path.h"
#include "hosts/picture/geometry.h"

#include <cstdint>
#include <string>

namespace hosts {

struct VideoSettings {
    VideoCodec codec = VideoCodec::h264;
    // Raster size: no scaling. Width and height must be even.
    picture::Size size { display::raster_width, display::raster_height };
    int frames_per_second = 50;
};

class VideoEncoder {
public:
    virtual ~VideoEncoder() = default;

    // Each returns an empty string on success, otherwise a one-line reason;
    // after a failure the recording is given up and nothing is left behind.
    virtual std::string open(std::string const& path, display::Palette const& palette, VideoSettings const& settings)
        = 0;
    // Adds the next frame; frame n is shown from n / frames_per_second on.
    virtual std::string add_frame(display::Raster const& pixels) = 0;
    virtual std::string finish() = 0;

    virtual bool is_open() const = 0;
    virtual std::int64_t frame_count() const = 0;
};

// The name of the module's entry point, which makes an encoder.
inline constexpr char const* video_encoder_entry = "bbs_intro_make_video_encoder";
using MakeVideoEncoder = VideoEncoder* (*)();

// The module also reports the version of this interface it was built with;
// the program takes only a module of its own version. Any change to the
// classes above raises it.
inline constexpr char const* video_interface_entry = "bbs_intro_video_interface";
inline constexpr int video_interface_version = 1;
using VideoInterfaceVersion = int (*)();

// The package that brings the module.
inline constexpr char const* video_package = "bbs-intro-video";

}  // namespace hosts
