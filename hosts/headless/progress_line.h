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

class ProgressLine {
public:
    static constexpr std::chrono::nanoseconds quiet_start = std::chrono::seconds(1);
    static constexpr std::chrono::nanoseconds redraw_every = std::chrono::milliseconds(250);

    // `shown`: whether to show anything at all (a terminal, no --quiet).
    ProgressLine(bool shown, std::uint64_t total, std::chrono::steady_clock::time_point start);

    // The line to write for `done` iterations at `now`: empty when nothing
    // is to be redrawn yet.
    std::string update(std::uint64_t done, std::chrono::steady_clock::time_point now);
    // What clears the line at the end; empty if none was shown.
    std::string finish();

private:
    bool m_shown;
    std::uint64_t m_total;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_drawn {};
    bool m_on_screen = false;
};

}  // namespace hosts
