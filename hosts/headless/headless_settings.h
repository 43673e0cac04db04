// What the headless host is told: how long to run and what to write.
#pragma once

#include "hosts/common/run_settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace hosts {

// A recording plays at default_iterations_per_second, and a GIF frame shows
// for 2 to 65535 hundredths of a second: other intervals cannot play at that
// pace.
inline constexpr std::uint32_t shortest_frame_interval = (2 * default_iterations_per_second + 99) / 100;
inline constexpr std::uint32_t longest_frame_interval = 65535 * default_iterations_per_second / 100;
// A GIF frame every so many iterations, unless --frame-every says otherwise.
inline constexpr std::uint32_t default_iterations_per_frame = 10;

struct HeadlessSettings {
    // Main-loop iterations after the set-up; 0 leaves the set-up's picture.
    std::uint64_t iterations = 0;
    std::string screenshot_path;
    // A GIF, or a video (.mp4, .webm).
    std::string recording_path;
    // GIF frames: one every so many iterations.
    std::uint32_t iterations_per_frame = default_iterations_per_frame;
    // Video frames: a constant rate.
    std::uint32_t frames_per_second = 50;
    // The size of the screenshot and the video; nullopt writes the raster's
    // 640x350 as it is.
    std::optional<std::pair<int, int>> share_size;
    // No progress line, even on a terminal.
    bool quiet = false;

    // The grid rows of the .ans and .txt files: 43, or the 25 or 24 that end
    // on the last row.
    int rows = 43;
    // The line speed an animated .ans is paced for, in bits per second.
    std::uint32_t baud = 38400;
    // The SAUCE records' fields, code page 437; no title is the default one.
    std::optional<std::string> sauce_title;
    std::string sauce_author;
    std::string sauce_group;
    // CCYYMMDD, or empty for none.
    std::string sauce_date;
};

}  // namespace hosts
