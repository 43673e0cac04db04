/*
 * Works out the text of a progress line and when to draw it, returning strings for the caller to
 * write rather than writing them itself. ProgressLine::update applies the quiet period and the
 * redraw interval and wraps progress_text in terminal control codes, and finish returns what
 * erases the line if one is showing.
 */
#include "hosts/headless/progress_line.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <system_error>

namespace hosts {

std::string progress_text(std::uint64_t done, std::uint64_t total, std::chrono::nanoseconds elapsed)
{
    // The floor of a nanosecond keeps the division below from dividing by zero.
    double const seconds = std::max(std::chrono::duration<double>(elapsed).count(), 1e-9);
    auto const rate = static_cast<std::uint64_t>(static_cast<double>(done) / seconds);
    std::string text = std::to_string(done) + " of " + std::to_string(total) + " iterations, " + std::to_string(rate)
        + " per second";
    // A zero rate would divide by zero below, and a count past the total would wrap round in the
    // unsigned subtraction.
    if (rate == 0 || done >= total)
        return text;
    // Rounds up: 38000 iterations left at 8400 per second give 46399 / 8400, so 5 seconds.
    std::uint64_t const left = (total - done + rate - 1) / rate;
    text += ", ";
    if (left >= 60) {
        std::string seconds = std::to_string(left % 60);
        text += std::to_string(left / 60) + " min " + (seconds.size() < 2 ? "0" : "") + seconds + " s left";
    } else {
        text += std::to_string(left) + " s left";
    }
    return text;
}

std::chrono::nanoseconds progress_quiet_for(char const* value)
{
    if (value == nullptr || *value == '\0')
        return ProgressLine::quiet_start;
    std::uint32_t milliseconds = 0;
    char const* const end = value + std::strlen(value);
    auto const [stop, error] = std::from_chars(value, end, milliseconds);
    // The whole text must be a number: "250ms" stops early, and a minus sign or a value beyond 32
    // bits is an error, so each gives the default.
    if (error != std::errc {} || stop != end)
        return ProgressLine::quiet_start;
    return std::chrono::milliseconds(milliseconds);
}

ProgressLine::ProgressLine(
    bool shown, std::uint64_t total, std::chrono::steady_clock::time_point start, std::chrono::nanoseconds quiet_for)
    : m_shown(shown)
    , m_total(total)
    , m_start(start)
    , m_quiet_for(quiet_for)
{
}

std::string ProgressLine::update(std::uint64_t done, std::chrono::steady_clock::time_point now)
{
    // The redraw interval counts only while a line is showing, so the first line needs no earlier
    // draw time.
    if (!m_shown || now - m_start < m_quiet_for || (m_on_screen && now - m_drawn < redraw_every))
        return {};
    m_drawn = now;
    m_on_screen = true;
    // Back to the start of the line, the text, the rest of the line cleared.
    return "\rbbs-intro: " + progress_text(done, m_total, now - m_start) + "\x1b[K";
}

std::string ProgressLine::finish()
{
    if (!m_on_screen)
        return {};
    // A second call then returns nothing.
    m_on_screen = false;
    return "\r\x1b[K";
}

}  // namespace hosts
