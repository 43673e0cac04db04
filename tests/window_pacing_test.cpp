#include "hosts/window/pacing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace {

using hosts::window::Clock;
using hosts::window::IterationPacer;
using hosts::window::Nanoseconds;
using hosts::window::refresh_period_for;
using hosts::window::VsyncWatch;
using namespace std::chrono_literals;

Clock::time_point const start {};

TEST(IterationPacer, SpreadsTheDefaultPaceEvenlyOverSixtyHertzFrames)
{
    IterationPacer pacer(250);
    pacer.start(start);
    std::uint64_t total = 0;
    Nanoseconds const frame = Nanoseconds(1s) / 60;
    for (int i = 1; i <= 600; ++i) {
        std::uint64_t const owed = pacer.take_owed(start + frame * i);
        // 250 / 60 = 4.17 per frame: never fewer than 4 nor more than 5.
        ASSERT_GE(owed, 4u) << "frame " << i;
        ASSERT_LE(owed, 5u) << "frame " << i;
        total += owed;
    }
    // Ten seconds (less a few nanoseconds of rounding in the frame length).
    EXPECT_EQ(total, 2499u);
    EXPECT_EQ(pacer.take_owed(start + 10s), 1u);
}

TEST(IterationPacer, CountsExactlyWithoutDrift)
{
    struct Case {
        std::uint32_t per_second;
        Nanoseconds step;
        int steps;
        std::uint64_t expected;
    };
    Case const cases[] = {
        { 250, 4ms, 1000, 1000 },
        { 250, 3ms, 1000, 750 },
        { 3, 7ms, 1000, 21 },
        { 1, 1ms, 5000, 5 },
        { 1000, 1ns, 2'000'000, 2 },
        { 100'000'000, 1ms, 100, 10'000'000 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.per_second);
        IterationPacer pacer(c.per_second);
        pacer.start(start);
        std::uint64_t total = 0;
        for (int i = 1; i <= c.steps; ++i)
            total += pacer.take_owed(start + c.step * i);
        EXPECT_EQ(total, c.expected);
    }
}

TEST(IterationPacer, AStallDoesNotCauseABurst)
{
    struct Case {
        std::uint32_t per_second;
        Nanoseconds stall;
        std::uint64_t expected;
    };
    Case const cases[] = {
        { 250, 5s, 12 },  // 50 ms worth, not 1250
        { 250, 40ms, 10 },  // under the cap: all of it
        { 1000, 1h, 50 },
        { 1, 10s, 1 },  // slow paces still get their one iteration
        { 3, 10s, 1 },
        { 39, 10s, 1 },
        { 40, 10s, 2 },
        { 100'000'000, 1h, 5'000'000 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.per_second);
        IterationPacer pacer(c.per_second);
        pacer.start(start);
        EXPECT_EQ(pacer.take_owed(start + c.stall), c.expected);
        // And the pace goes on from there.
        EXPECT_EQ(pacer.take_owed(start + c.stall + Nanoseconds(1s) / c.per_second + 1ns), 1u);
    }
}

TEST(IterationPacer, StartForgetsWhatWasOwed)
{
    IterationPacer pacer(250);
    pacer.start(start);
    EXPECT_EQ(pacer.take_owed(start + 2ms), 0u);
    pacer.start(start + 1s);
    EXPECT_EQ(pacer.take_owed(start + 1s + 3ms), 0u);
    EXPECT_EQ(pacer.take_owed(start + 1s + 4ms), 1u);
}

TEST(IterationPacer, TimeGoingBackwardsOwesNothing)
{
    IterationPacer pacer(250);
    pacer.start(start + 1s);
    EXPECT_EQ(pacer.take_owed(start), 0u);
    EXPECT_EQ(pacer.take_owed(start + 4ms), 1u);
}

TEST(IterationPacer, TellsHowLongUntilTheNextIteration)
{
    IterationPacer pacer(250);
    pacer.start(start);
    EXPECT_EQ(pacer.until_next(), 4ms);
    pacer.take_owed(start + 1ms);
    EXPECT_EQ(pacer.until_next(), 3ms);
    pacer.take_owed(start + 9ms);
    EXPECT_EQ(pacer.until_next(), 3ms);

    IterationPacer slow(3);
    slow.start(start);
    // A third of a second, rounded up so that waiting that long owes one.
    EXPECT_EQ(slow.until_next(), Nanoseconds(333'333'334));
    EXPECT_EQ(slow.take_owed(start + slow.until_next()), 1u);
}

constexpr Nanoseconds sixty_hertz = 16'666'666ns;

// Presents `count` frames, each `gap` after the previous one came back (or
// after the wait the watch asked for); returns the last wait asked for.
Nanoseconds present(VsyncWatch& watch, int count, Nanoseconds gap, Clock::time_point& now)
{
    Nanoseconds wait { 0 };
    for (int i = 0; i < count; ++i) {
        now += gap;
        wait = watch.after_present(now);
        now += wait;
    }
    return wait;
}

TEST(VsyncWatch, KeepsTrustingPresentsThatWaitForTheRefresh)
{
    VsyncWatch watch(sixty_hertz, true);
    Clock::time_point now = start;
    EXPECT_EQ(present(watch, 100, sixty_hertz, now), 0ns);
    EXPECT_TRUE(watch.trusted());
    // A driver that queues ahead: two quick presents, then waiting ones.
    EXPECT_EQ(present(watch, 2, 1ms, now), 0ns);
    EXPECT_EQ(present(watch, 100, sixty_hertz, now), 0ns);
    EXPECT_TRUE(watch.trusted());
    // Late and early presents around the refresh.
    for (int i = 0; i < 50; ++i) {
        present(watch, 1, 20ms, now);
        present(watch, 1, 13ms, now);
    }
    // Frames that miss a refresh or two, and idle gaps between pictures.
    present(watch, 50, 2 * sixty_hertz, now);
    present(watch, 50, 1s, now);
    EXPECT_TRUE(watch.trusted());
}

TEST(VsyncWatch, StopsTrustingPresentsThatComeBackAtOnce)
{
    struct Case {
        Nanoseconds gap;
    };
    Case const cases[] = {
        { 1ms }, { 4ms },  // one present per iteration at 250 per second
        { 14ms },  // 84 % of the period
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.gap.count());
        VsyncWatch watch(sixty_hertz, true);
        Clock::time_point now = start;
        // The first present has nothing to be timed against; then two runs
        // of eight gaps.
        EXPECT_EQ(present(watch, 16, c.gap, now), 0ns);
        EXPECT_TRUE(watch.trusted());
        // From here the host waits out the rest of each period itself...
        EXPECT_EQ(present(watch, 1, c.gap, now), sixty_hertz - c.gap);
        EXPECT_FALSE(watch.trusted());
        // ... counted from the end of its wait, so frames keep a period apart.
        EXPECT_EQ(present(watch, 1, c.gap, now), sixty_hertz - c.gap);
        EXPECT_EQ(present(watch, 1, 2ms, now), sixty_hertz - 2ms);
        EXPECT_EQ(present(watch, 1, 20ms, now), 0ns);
        EXPECT_EQ(present(watch, 1, 1s, now), 0ns);
    }
}

TEST(VsyncWatch, OneQuickRunIsNotEnough)
{
    VsyncWatch watch(sixty_hertz, true);
    Clock::time_point now = start;
    present(watch, 1, sixty_hertz, now);  // the first present: no gap yet
    for (int i = 0; i < 20; ++i) {
        present(watch, 8, sixty_hertz, now);
        present(watch, 8, 1ms, now);
    }
    EXPECT_TRUE(watch.trusted());
}

TEST(VsyncWatch, WithoutVsyncWaitsOutEveryPeriod)
{
    VsyncWatch watch(sixty_hertz, false);
    Clock::time_point now = start;
    EXPECT_EQ(present(watch, 1, 2ms, now), 0ns);
    EXPECT_EQ(present(watch, 1, 2ms, now), sixty_hertz - 2ms);
    EXPECT_EQ(present(watch, 1, 5ms, now), sixty_hertz - 5ms);
    EXPECT_EQ(present(watch, 1, 30ms, now), 0ns);
    EXPECT_FALSE(watch.trusted());
}

TEST(RefreshPeriod, FallsBackToSixtyHertz)
{
    EXPECT_EQ(refresh_period_for(60), sixty_hertz);
    EXPECT_EQ(refresh_period_for(0), sixty_hertz);
    EXPECT_EQ(refresh_period_for(-1), sixty_hertz);
    EXPECT_EQ(refresh_period_for(5000), sixty_hertz);
    EXPECT_EQ(refresh_period_for(144), 6'944'444ns);
    EXPECT_EQ(refresh_period_for(50), 20ms);
}

}  // namespace
