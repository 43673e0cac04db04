// VideoRecorder: the headless host's video recordings, MP4 (H.264) or WebM
// (VP9). The encoder lives in bbs-intro-video.so beside the program (or in
// ../libexec/bbs-intro/ once installed), loaded when a video is recorded and
// not before: FFmpeg's libraries bring the display libraries with them, and
// a headless run loads none of those.
#pragma once

#include "hosts/files/video_encoder.h"

#include <memory>
#include <string>

namespace hosts {

class VideoRecorder {
public:
    VideoRecorder() = default;
    VideoRecorder(VideoRecorder const&) = delete;
    VideoRecorder& operator=(VideoRecorder const&) = delete;

    // As VideoEncoder's; open also loads the encoder, and says so when it
    // cannot.
    std::string open(std::string const& path, display::Palette const& palette, VideoSettings const& settings);
    std::string add_frame(display::Raster const& pixels);
    std::string finish();

    bool is_open() const { return m_encoder && m_encoder->is_open(); }
    std::int64_t frame_count() const { return m_encoder ? m_encoder->frame_count() : 0; }

private:
    std::unique_ptr<VideoEncoder> m_encoder;
};

}  // namespace hosts
