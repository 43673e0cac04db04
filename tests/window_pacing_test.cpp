#include "hosts/window/pacing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace {

using hosts::window::Clock;
using hosts::window::Nanoseconds;
using hosts::window::refresh_period_for;
using hosts::window::VsyncWatch;
using namespace std::chrono_literals;

Clock::time_point const start {};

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
