// The window host's clock: whether presenting waits for the display's
// refresh or the host has to wait itself. Pure arithmetic on monotonic time
// points, no SDL and no clock reads, so that it can be tested on its own.
#pragma once

#include "hosts/common/pacer.h"

#include <chrono>
#include <cstdint>

namespace hosts::window {

using hosts::Clock;
using hosts::Nanoseconds;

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
