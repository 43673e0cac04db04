// The headless host: runs the intro with no display and no keyboard.
//
// It runs the set-up and then a fixed number of main-loop iterations flat
// out, and when the run ends, whichever way (the count reached, redirected
// input exhausted, a stop signal, a run-time error), writes the raster as a
// PNG, or the terminal's cell picture as ANSI art (FILE.ans) or UTF-8 text
// (FILE.txt), 80x25 or 80x24 windows of these (--rows), or an XBIN file
// (FILE.xb). It can also record the run as an animated GIF, one frame every
// so many iterations, as an MP4 or WebM video at a constant frame rate that
// plays at the window's pace, as animated ANSI paced for a line speed
// (FILE.ans) or as an asciicast (FILE.cast). The PNG and the video can be scaled to a
// share size (the 4:3 shape, with the window's sharp filter). Redirected
// standard input works as everywhere, so `< FILE` ends the run at the first
// poll. This is the host that tests and screenshots build on. Depends on
// libpng, giflib, FFmpeg's libraries and the terminal picture.
#pragma once

#include "hosts/common/host.h"
#include "hosts/common/run_settings.h"
#include "hosts/files/video_path.h"
#include "hosts/headless/ansi_animation.h"
#include "hosts/headless/asciicast.h"
#include "hosts/headless/gif_recorder.h"
#include "hosts/headless/headless_settings.h"
#include "hosts/headless/progress_line.h"
#include "hosts/headless/video_recorder.h"

#include <cstdint>
#include <optional>
#include <string>

namespace hosts {

// A cell recording's frames: as many a second as the terminal host draws.
inline constexpr std::uint32_t cell_frames_per_second = 30;

// The number of main-loop iterations after which video frame `frame` is
// taken: the picture at time frame / frames_per_second of a run at
// `iterations_per_second`.
std::uint64_t video_frame_iteration(
    std::uint64_t frame, std::uint32_t frames_per_second, std::uint32_t iterations_per_second);
// The frames of a video of `iterations` iterations: as many as its length
// needs, at least one.
std::uint64_t video_frame_count(
    std::uint64_t iterations, std::uint32_t frames_per_second, std::uint32_t iterations_per_second);

class HeadlessHost final : public Host {
public:
    explicit HeadlessHost(HeadlessSettings settings);

    // The run it makes: flat out for the iterations asked for, presented
    // once per frame of the recording.
    RunSettings run_settings(RunSettings const& from_command_line) const;

    bool open(std::string& reason) override;
    bool show_first_picture(
        display::GraphicsSurface const& surface, std::uint64_t iterations, intro::KeyQueue& keys) override;
    bool present(display::GraphicsSurface const& surface, std::uint64_t iterations) override;
    bool poll(intro::KeyQueue&) override { return true; }
    void wait_until(Clock::time_point deadline, intro::KeyQueue& keys) override;
    Nanoseconds flat_out_slice() const override { return Nanoseconds::max(); }
    bool has_keyboard() const override { return false; }
    int close(intro::IntroDriver const& driver, std::uint64_t iterations) override;

private:
    bool recording() const { return !m_settings.recording_path.empty(); }
    bool recording_video() const { return m_video_codec.has_value(); }
    bool record(display::GraphicsSurface const& surface, std::uint64_t iterations);
    // Adds the video frames due by `iterations`.
    bool record_video(display::GraphicsSurface const& surface, std::uint64_t iterations);
    // Adds the cell picture to a cell recording when a frame is due.
    void record_cells(display::GraphicsSurface const& surface, std::uint64_t iterations);

    HeadlessSettings m_settings;
    // The codec the recording's name asks for; none for a GIF or no recording.
    std::optional<VideoCodec> m_video_codec;
    GifRecorder m_recorder;
    VideoRecorder m_video;
    std::optional<CellRecording> m_cell_recording;
    std::optional<AnsiAnimation> m_animation;
    std::optional<Asciicast> m_cast;
    // The next frame of a cell recording.
    std::uint64_t m_cell_frames = 0;
    // The iteration count at the last video frame.
    std::uint64_t m_video_at = 0;
    ProgressLine m_progress;
    std::uint64_t m_video_frames = 1;
    std::string m_recording_error;
    // The iteration count at the last frame recorded.
    std::uint64_t m_recorded_at = 0;
};

}  // namespace hosts
