// The window host's clocks: how many main-loop iterations are owed at a
// given pace, and whether presenting waits for the display's refresh or the
// host has to wait itself. Pure arithmetic on monotonic time points, no SDL
// and no clock reads, so that it can be tested on its own.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace hosts::window {

using Clock = std::chrono::steady_clock;
using Nanoseconds = std::chrono::nanoseconds;

// Iterations owed at `per_second`, counted from a monotonic clock. The
// account is kept in exact integer units (an iteration is owed for every
// second's worth of nanoseconds times the pace), so the pace does not
// drift. What is taken at once is capped at 50 ms worth of iterations (one,
// at paces below 40 per second), the fraction of the next one kept: after a
// stall, a dragged window or a suspended machine, the loop goes on at pace
// rather than catching up in a burst.
class IterationPacer {
public:
    static constexpr Nanoseconds catch_up_limit = std::chrono::milliseconds(50);

    explicit IterationPacer(std::uint32_t per_second)
        : m_per_second(std::max<std::uint32_t>(per_second, 1))
    {
    }

    // Starts counting at `now` with nothing owed.
    void start(Clock::time_point now)
    {
        m_last = now;
        m_credit = 0;
    }

    // Adds the time since the last call and takes the whole iterations now
    // owed off the account.
    std::uint64_t take_owed(Clock::time_point now)
    {
        std::int64_t elapsed = (now - m_last).count();
        m_last = now;
        // Past one second the cap has long been reached; clamping first
        // keeps the product in range at any pace.
        elapsed = std::clamp<std::int64_t>(elapsed, 0, one_second);
        m_credit += elapsed * m_per_second;
        std::int64_t const owed = std::min(m_credit / one_second, most_owed());
        m_credit %= one_second;
        return static_cast<std::uint64_t>(owed);
    }

    // How long from the last call until the next iteration is owed.
    Nanoseconds until_next() const
    {
        std::int64_t const missing = one_second - m_credit;
        return Nanoseconds((missing + m_per_second - 1) / m_per_second);
    }

    std::uint32_t per_second() const { return static_cast<std::uint32_t>(m_per_second); }

private:
    static constexpr std::int64_t one_second = 1'000'000'000;

    std::int64_t most_owed() const
    {
        return std::max<std::int64_t>(1, catch_up_limit.count() * m_per_second / one_second);
    }

    std::int64_t m_per_second;
    Clock::time_point m_last {};
    // Iterations owed, times one second in nanoseconds; under one
    // iteration's worth between calls.
    std::int64_t m_credit = 0;
};

// Presenting with vsync waits for the display's next refresh, and that wait
// is what paces the frames. Not every renderer keeps that promise (a
// virtual display, a hidden or covered window, a driver that ignores the
// swap interval, a software renderer): then presents come back at once and
// the window would be drawn as often as the picture changes. Presents that
// wait come back one refresh apart at the least, whatever happened between
// them; so the watch times the gaps between presents, eight at a time, and
// when two such runs in a row came on average clearly closer together than
// the refresh period (one may be a driver queueing its first frames ahead),
// it stops trusting vsync for good and tells the host to wait out the rest
// of each period itself.
class VsyncWatch {
public:
    static constexpr int presents_to_judge = 8;

    VsyncWatch(Nanoseconds refresh_period, bool vsync_promised)
        : m_period(refresh_period)
        , m_trusted(vsync_promised)
    {
    }

    Nanoseconds refresh_period() const { return m_period; }
    bool trusted() const { return m_trusted; }

    // Called when a present came back, at `now`. Returns how long to wait
    // before the next frame begins. Where the host waits itself, the next
    // gap counts from the end of that wait, so the frames keep one period
    // apart.
    Nanoseconds after_present(Clock::time_point now)
    {
        if (!m_has_previous) {
            m_has_previous = true;
            m_previous = now;
            return Nanoseconds(0);
        }
        Nanoseconds const gap = now - m_previous;
        m_previous = now;
        if (m_trusted) {
            m_total += gap;
            if (++m_presents < presents_to_judge)
                return Nanoseconds(0);
            bool const waited = m_total * 100 >= m_period * presents_to_judge * fast_percent;
            m_presents = 0;
            m_total = Nanoseconds(0);
            m_fast_runs = waited ? 0 : m_fast_runs + 1;
            if (m_fast_runs < fast_runs_to_distrust)
                return Nanoseconds(0);
            m_trusted = false;
        }
        Nanoseconds const wait = gap < m_period ? m_period - gap : Nanoseconds(0);
        m_previous = now + wait;
        return wait;
    }

private:
    // Gaps averaging under this share of the period did not wait.
    static constexpr int fast_percent = 85;
    static constexpr int fast_runs_to_distrust = 2;

    Nanoseconds m_period;
    bool m_trusted;
    bool m_has_previous = false;
    Clock::time_point m_previous {};
    int m_presents = 0;
    Nanoseconds m_total { 0 };
    int m_fast_runs = 0;
};

// The refresh period of a display that reports `refresh_rate` frames per
// second; 60 Hz where it reports none or something implausible.
constexpr Nanoseconds refresh_period_for(int refresh_rate)
{
    if (refresh_rate < 20 || refresh_rate > 1000)
        refresh_rate = 60;
    return Nanoseconds(1'000'000'000 / refresh_rate);
}

}  // namespace hosts::window
