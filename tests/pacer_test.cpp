// The run loop's pacer: iterations owed at a pace, from a clock.
#include "hosts/common/pacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

namespace {

using hosts::Clock;
using hosts::IterationPacer;
using hosts::Nanoseconds;
using namespace std::chrono_literals;

// The tests feed made-up times to the pacer, so they never sleep and give the same result on every
// run. start sets the moment to count from; each take_owed then returns the whole iterations that
// have come due since the last call and carries the fraction over. All times are offsets from this
// fixed point.
Clock::time_point const start {};

TEST(IterationPacer, SpreadsTheDefaultPaceEvenlyOverSixtyHertzFrames)
{
    IterationPacer pacer(250);
    pacer.start(start);
    std::uint64_t total = 0;
    // Integer division gives 16,666,666 ns. Over 600 frames that is 400 ns short of ten seconds,
    // so iteration 2500 is still outstanding after the loop and the last check collects it.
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
    // Most steps are shorter than one iteration, so the totals only come out if fractions are
    // carried: at 3 per second a 7 ms step is worth 0.021, and 1000 of them make 21.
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
    // At most 50 ms is made up for, rounded down, but at least one iteration: 250 gives 12.5 and
    // so 12, 39 gives 1.95 and so 1, 40 gives 2.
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
        // The extra nanosecond makes up for the division: a third of a second is cut to
        // 333,333,333 ns, just short of a full iteration.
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
    // The 2 ms from before the restart would make 5 ms with these 3, enough for one iteration.
    // Owing none shows they were dropped.
    EXPECT_EQ(pacer.take_owed(start + 1s + 3ms), 0u);
    EXPECT_EQ(pacer.take_owed(start + 1s + 4ms), 1u);
}

TEST(IterationPacer, TimeGoingBackwardsOwesNothing)
{
    IterationPacer pacer(250);
    pacer.start(start + 1s);
    EXPECT_EQ(pacer.take_owed(start), 0u);
    // The earlier time became the new reference. Had the pacer kept the later one, nothing would
    // be owed for almost a second.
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
    // At 9 ms two iterations have been taken, worth 8 ms, and the spare 1 ms counts towards the
    // third.
    EXPECT_EQ(pacer.until_next(), 3ms);

    EXPECT_EQ(pacer.next_due(), start + 9ms + 3ms);

    IterationPacer slow(3);
    slow.start(start);
    // A third of a second, rounded up so that waiting that long owes one.
    EXPECT_EQ(slow.until_next(), Nanoseconds(333'333'334));
    EXPECT_EQ(slow.take_owed(start + slow.until_next()), 1u);
}

TEST(IterationPacer, APaceOfZeroHoldsStill)
{
    IterationPacer pacer(0);
    pacer.start(start);
    EXPECT_EQ(pacer.take_owed(start + 1s), 0u);
    EXPECT_EQ(pacer.take_owed(start + 1h), 0u);
    EXPECT_EQ(pacer.until_next(), Nanoseconds::max());
    // The maximum itself, since adding the longest wait to the last time would overflow.
    EXPECT_EQ(pacer.next_due(), Clock::time_point::max());
}

}  // namespace
