// The progress line of a long headless run, on standard error when that is
// a terminal: iterations done, their rate and the time left, redrawn in
// place a few times a second once the run has taken a second.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace hosts {

// "12000 of 50000 iterations, 8400 per second, 5 s left" (the time left
// rounded up; a whole minute and more as "1 min 05 s").
std::string progress_text(std::uint64_t done, std::uint64_t total, std::chrono::nanoseconds elapsed);

// How long a run stays quiet before its progress line shows:
// ProgressLine::quiet_start, unless BBS_INTRO_PROGRESS_AFTER_MS (`value`,
// may be null) gives a whole number of milliseconds. The end-to-end tests
// set it to 0 so that the line shows however fast the machine runs.
std::chrono::nanoseconds progress_quiet_for(char const* value);

class ProgressLine {
public:
    static constexpr std::chrono::nanoseconds quiet_start = std::chrono::seconds(1);
    static constexpr std::chrono::nanoseconds redraw_every = std::chrono::milliseconds(250);

    // `shown`: whether to show anything at all (a terminal, no --quiet).
    // Nothing is shown before `quiet_for` has passed.
    ProgressLine(bool shown, std::uint64_t total, std::chrono::steady_clock::time_point start,
        std::chrono::nanoseconds quiet_for = quiet_start);

    // The line to write for `done` iterations at `now`: empty when nothing
    // is to be redrawn yet.
    std::string update(std::uint64_t done, std::chrono::steady_clock::time_point now);
    // What clears the line at the end; empty if none was shown.
    std::string finish();

private:
    bool m_shown;
    std::uint64_t m_total;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::nanoseconds m_quiet_for;
    std::chrono::steady_clock::time_point m_drawn {};
    bool m_on_screen = false;
};

}  // namespace hosts
