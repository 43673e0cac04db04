// The headless host: runs the intro with no display and no keyboard.
//
// It runs the set-up and then a fixed number of main-loop iterations flat
// out, and when the run ends, whichever way (the count reached, redirected
// input exhausted, a stop signal, a run-time error), writes the raster as a
// PNG. It can also record the run as an animated GIF, one frame every so many
// iterations. Redirected standard input works as everywhere, so `< FILE`
// ends the run at the first poll. This is the host that tests and
// screenshots build on. Depends on libpng and giflib.
#pragma once

#include "hosts/common/host.h"
#include "hosts/headless/gif_recorder.h"

#include <cstdint>
#include <string>

namespace hosts {

struct HeadlessSettings {
    std::uint64_t iterations = 0;
    std::string screenshot_path;
    std::string recording_path;
    std::uint32_t iterations_per_frame = 10;
    // The pace at which the recording plays back.
    std::uint32_t playback_iterations_per_second = 250;
};

class HeadlessHost final : public Host {
public:
    explicit HeadlessHost(HeadlessSettings settings);

    bool open(std::string& reason) override;
    void run(intro::IntroDriver& driver, intro::KeyQueue& keys) override;
    int close(intro::IntroDriver const& driver) override;

private:
    bool record(display::Raster const& pixels);

    HeadlessSettings m_settings;
    GifRecorder m_recorder;
    std::string m_recording_error;
    std::uint64_t m_iterations_since_frame = 0;
};

}  // namespace hosts
