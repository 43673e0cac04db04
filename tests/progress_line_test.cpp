// The headless progress line: what it says, and when it is drawn at all.
#include "hosts/headless/progress_line.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(ProgressLine, SaysDoneRateAndTimeLeft)
{
    struct Case {
        std::uint64_t done;
        std::uint64_t total;
        std::chrono::nanoseconds elapsed;
        char const* text;
    };
    Case const cases[] = {
        { 12000, 50000, 2s, "12000 of 50000 iterations, 6000 per second, 7 s left" },
        // The time left is rounded up, and a minute and more reads as such.
        { 1000, 200000, 1s, "1000 of 200000 iterations, 1000 per second, 3 min 19 s left" },
        { 100, 6200, 1s, "100 of 6200 iterations, 100 per second, 1 min 01 s left" },
        { 5000, 5000, 4s, "5000 of 5000 iterations, 1250 per second" },
        { 0, 5000, 1s, "0 of 5000 iterations, 0 per second" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(hosts::progress_text(c.done, c.total, c.elapsed), c.text);
}

TEST(ProgressLine, QuietForTheFirstSecondThenAFewTimesASecond)
{
    auto const start = std::chrono::steady_clock::time_point {} + 1h;
    hosts::ProgressLine line(true, 1000, start);
    EXPECT_EQ(line.finish(), "");
    EXPECT_EQ(line.update(100, start + 900ms), "");
    EXPECT_EQ(line.update(110, start + 1s), "\rbbs-intro: 110 of 1000 iterations, 110 per second, 9 s left\x1b[K");
    EXPECT_EQ(line.update(120, start + 1100ms), "");
    EXPECT_NE(line.update(130, start + 1250ms), "");
    // The end clears what was shown.
    EXPECT_EQ(line.finish(), "\r\x1b[K");
    EXPECT_EQ(line.finish(), "");
    // Not on a terminal, or with --quiet: nothing, ever.
    hosts::ProgressLine hidden(false, 1000, start);
    EXPECT_EQ(hidden.update(500, start + 5s), "");
    EXPECT_EQ(hidden.finish(), "");
}

TEST(ProgressLine, QuietStartFromTheEnvironment)
{
    struct Case {
        char const* value;
        std::chrono::nanoseconds quiet_for;
    };
    Case const cases[] = {
        { nullptr, 1s },
        { "", 1s },
        { "0", 0ms },
        { "250", 250ms },
        // Anything but a whole number of milliseconds leaves the usual second.
        { "-5", 1s },
        { "12x", 1s },
        { "0.5", 1s },
        { "99999999999", 1s },
    };
    for (Case const& c : cases)
        EXPECT_EQ(hosts::progress_quiet_for(c.value), c.quiet_for) << (c.value ? c.value : "(unset)");

    // A run told to stay quiet for no time shows the line at its first look.
    auto const start = std::chrono::steady_clock::time_point {} + 1h;
    hosts::ProgressLine at_once(true, 1000, start, 0ms);
    EXPECT_EQ(
        at_once.update(256, start + 1ms), "\rbbs-intro: 256 of 1000 iterations, 256000 per second, 1 s left\x1b[K");
    hosts::ProgressLine later(true, 1000, start, 3s);
    EXPECT_EQ(later.update(256, start + 2s), "");
    EXPECT_NE(later.update(512, start + 3s), "");
}

}  // namespace
