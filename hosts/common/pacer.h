// The one pacer of the main loop: how many iterations are owed at a given
// pace. Pure arithmetic on monotonic time points, no clock reads, so that it
// can be tested on its own.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace hosts {

using Clock = std::chrono::steady_clock;
using Nanoseconds = std::chrono::nanoseconds;

// Iterations owed at `per_second`, counted from a monotonic clock. The
// account is kept in exact integer units (an iteration is owed for every
// second's worth of nanoseconds times the pace), so the pace does not
// drift. What is taken at once is capped at 50 ms worth of iterations (one,
// at paces below 40 per second), the fraction of the next one kept: after a
// stall, a dragged window or a suspended machine, the loop goes on at pace
// rather than catching up in a burst. At a pace of 0 nothing is ever owed:
// the run holds still.
class IterationPacer {
public:
    static constexpr Nanoseconds catch_up_limit = std::chrono::milliseconds(50);

    explicit IterationPacer(std::uint32_t per_second)
        : m_per_second(per_second)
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

    // Iterations taken but not run (the loop looked at the keyboard first)
    // are owed again, within the catch-up cap.
    void put_back(std::uint64_t iterations)
    {
        std::int64_t const most = most_owed();
        std::int64_t const count = static_cast<std::int64_t>(std::min<std::uint64_t>(iterations, most));
        m_credit = std::min(m_credit + count * one_second, most * one_second + one_second - 1);
    }

    // How long from the last call until the next iteration is owed; the
    // longest span there is when none ever will be.
    Nanoseconds until_next() const
    {
        if (m_per_second == 0)
            return Nanoseconds::max();
        std::int64_t const missing = one_second - m_credit;
        return Nanoseconds((missing + m_per_second - 1) / m_per_second);
    }

    // When the next iteration is owed.
    Clock::time_point next_due() const
    {
        if (m_per_second == 0)
            return Clock::time_point::max();
        return m_last + until_next();
    }

private:
    static constexpr std::int64_t one_second = 1'000'000'000;

    std::int64_t most_owed() const
    {
        if (m_per_second == 0)
            return 0;
        return std::max<std::int64_t>(1, catch_up_limit.count() * m_per_second / one_second);
    }

    std::int64_t m_per_second;
    Clock::time_point m_last {};
    // Iterations owed, times one second in nanoseconds; under one
    // iteration's worth between calls.
    std::int64_t m_credit = 0;
};

}  // namespace hosts
