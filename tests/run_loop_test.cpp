// The one main loop: its pace on a fake clock, flat out, held still, the
// start batch, and what it asks of a host.
#include "hosts/common/process.h"
#include "hosts/common/run_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using hosts::Clock;
using hosts::Nanoseconds;
using hosts::RunSettings;
using namespace std::chrono_literals;

Clock::time_point const start = Clock::time_point {} + 1h;

RunSettings at_pace(std::optional<std::uint32_t> pace)
{
    RunSettings settings;
    settings.iterations_per_second = pace;
    return settings;
}

constexpr std::optional<std::uint32_t> flat_out = std::nullopt;

// Time stands still except where a test moves it: each read moves it on by
// `tick`, each wait jumps to the deadline (or `stall` past it).
class FakeClock final : public hosts::MonotonicClock {
public:
    Clock::time_point now() override
    {
        Clock::time_point const time = m_time;
        m_time += tick;
        return time;
    }

    Clock::time_point m_time = start;
    Nanoseconds tick { 0 };
};

// A host that shows nothing and records what the loop asked of it. Its
// poll ends the run once the clock passes `end_at`.
class FakeHost final : public hosts::Host {
public:
    explicit FakeHost(FakeClock& clock)
        : m_clock(clock)
    {
    }

    bool open(std::string&) override { return true; }
    bool present(display::GraphicsSurface const&, std::uint64_t iterations) override
    {
        presents.push_back(iterations);
        return true;
    }
    bool poll(intro::KeyQueue& keys) override
    {
        ++polls;
        if (on_poll)
            on_poll(polls, keys);
        return m_clock.m_time <= end_at;
    }
    void wait_until(Clock::time_point deadline, intro::KeyQueue& keys) override
    {
        waits.push_back(deadline);
        if (deadline == Clock::time_point::max()) {
            // Nothing will come by itself: a key, then.
            keys.push(intro::PcKeystroke { 0x1E, 'a' });
            return;
        }
        m_clock.m_time = std::max(m_clock.m_time, deadline) + stall;
    }
    std::optional<Clock::time_point> wake_time() const override { return wake; }
    Nanoseconds flat_out_slice() const override { return slice; }
    bool showing() const override { return shown; }
    int close(intro::IntroDriver const&, std::uint64_t) override { return 0; }

    std::vector<std::uint64_t> presents;
    std::vector<Clock::time_point> waits;
    int polls = 0;
    Clock::time_point end_at = start + 1s;
    Nanoseconds stall { 0 };
    Nanoseconds slice = 1ms;
    std::optional<Clock::time_point> wake;
    bool shown = true;
    // What comes in at the Nth poll (a key, a signal).
    std::function<void(int, intro::KeyQueue&)> on_poll;

private:
    FakeClock& m_clock;
};

class RunLoopTest : public ::testing::Test {
protected:
    void SetUp() override { driver->set_up(); }

    hosts::RunLoop make_loop(RunSettings const& settings)
    {
        return hosts::RunLoop(host, *driver, keys, keyboard, settings, clock);
    }

    FakeClock clock;
    FakeHost host { clock };
    intro::KeyQueue keys;
    intro::KeyboardInput keyboard { &keys, nullptr };
    std::unique_ptr<intro::IntroDriver> driver = std::make_unique<intro::IntroDriver>(keyboard);
};

TEST_F(RunLoopTest, RunsThePaceOverASecond)
{
    struct Case {
        std::optional<std::uint32_t> pace;
        std::uint64_t expected;
    };
    Case const cases[] = { { RunSettings {}.iterations_per_second, 250 }, { 1000, 1000 }, { 3, 3 }, { 125, 125 } };
    for (auto const& c : cases) {
        SCOPED_TRACE(*c.pace);
        clock.m_time = start;
        host.presents.clear();
        auto loop = make_loop(at_pace(c.pace));
        loop.run();
        EXPECT_EQ(loop.iterations(), c.expected);
        EXPECT_TRUE(loop.ended());
        // The first picture, then one per round that ran.
        ASSERT_FALSE(host.presents.empty());
        EXPECT_EQ(host.presents.front(), 0u);
        EXPECT_EQ(host.presents.back(), c.expected);
    }
}

TEST_F(RunLoopTest, WaitsForTheNextIterationOwed)
{
    auto loop = make_loop({});
    ASSERT_TRUE(loop.step(clock.now()));
    EXPECT_EQ(loop.next_step(start), start + 4ms);
    // The host's own wake comes first when it is sooner.
    host.wake = start + 1ms;
    EXPECT_EQ(loop.next_step(start), start + 1ms);
    host.wake = start + 9ms;
    EXPECT_EQ(loop.next_step(start), start + 4ms);
}

TEST_F(RunLoopTest, AStalledHostCatchesUpNoMoreThanFiftyMilliseconds)
{
    host.stall = 5s;
    host.end_at = start + 12s;
    auto loop = make_loop({});
    loop.run();
    // Three rounds of 12 after stalls of 5 s each, not 3000 iterations.
    EXPECT_LE(loop.iterations(), 3u * 13u);
    EXPECT_GE(loop.iterations(), 2u * 12u);
}

TEST_F(RunLoopTest, FlatOutRunsTheHostsSliceBetweenPolls)
{
    clock.tick = 10us;
    host.slice = 1ms;
    host.end_at = start + 20ms;
    auto loop = make_loop(at_pace(flat_out));
    loop.run();
    // Batches of 32 between clock reads, each read 10 us on: about 20
    // slices of 100 batches.
    EXPECT_GE(host.polls, 10);
    EXPECT_LE(host.polls, 40);
    EXPECT_GT(loop.iterations(), 10u * 50u * 32u);
    // Flat out, the loop never waits.
    for (Clock::time_point const deadline : host.waits)
        EXPECT_LE(deadline, clock.m_time);
}

TEST_F(RunLoopTest, APaceBeyondTheMachineStillPollsEverySlice)
{
    // 10^8 iterations per second, each round 40 ms late: 4 million owed
    // each time, far more than a slice's worth.
    clock.tick = 10us;
    host.slice = 1ms;
    host.stall = 40ms;
    host.end_at = start + 300ms;
    auto loop = make_loop(at_pace(100'000'000));
    loop.run();
    // Batches of 32 between clock reads 10 us apart: a slice is about 100
    // batches, and then the host is polled and the picture presented.
    ASSERT_GE(host.presents.size(), 3u);
    for (std::size_t i = 1; i < host.presents.size(); ++i)
        EXPECT_LE(host.presents[i] - host.presents[i - 1], 110u * 32u) << "round " << i;
    EXPECT_GE(host.polls, 5);
}

TEST_F(RunLoopTest, WhatASliceLeftOwedAfterAStallRunsInTheRoundsRightAfter)
{
    // 10^6 iterations per second and a 50 ms stall: 50,000 owed, far more
    // than the 1 ms slice runs (about 100 batches of 32, the clock read
    // 10 us on after each).
    clock.tick = 10us;
    host.slice = 1ms;
    host.end_at = Clock::time_point::max();
    auto loop = make_loop(at_pace(1'000'000));
    ASSERT_TRUE(loop.step(clock.now()));
    clock.m_time += 50ms;
    ASSERT_TRUE(loop.step(clock.now()));
    std::uint64_t const first_round = loop.iterations();
    EXPECT_GT(first_round, 2'000u);
    EXPECT_LT(first_round, 5'000u);
    // What was owed and not run is owed still, and the rounds that follow
    // (each a slice, the clock moved on by its reads alone) run it: some
    // 16 rounds for the 50,000, not the 1,000 a round's own millisecond owes.
    for (int round = 0; round < 20; ++round)
        ASSERT_TRUE(loop.step(clock.now()));
    EXPECT_GE(loop.iterations(), 50'000u);
}

TEST(IterationPacer, WhatIsPutBackIsOwedAgainWithinTheCap)
{
    hosts::IterationPacer pacer(1000);
    pacer.start(start);
    EXPECT_EQ(pacer.take_owed(start + 10ms), 10u);
    pacer.put_back(7);
    EXPECT_LE(pacer.next_due(), start + 10ms);  // due at once
    EXPECT_EQ(pacer.take_owed(start + 10ms), 7u);
    pacer.put_back(1'000'000);
    EXPECT_EQ(pacer.take_owed(start + 10ms), 50u);  // 50 ms worth at most
}

TEST_F(RunLoopTest, ALimitAndFramesEveryNIterations)
{
    host.slice = Nanoseconds::max();
    host.end_at = Clock::time_point::max();
    RunSettings recording = at_pace(flat_out);
    recording.iteration_limit = 25;
    recording.present_every = 10;
    auto loop = make_loop(recording);
    loop.run();
    EXPECT_EQ(loop.iterations(), 25u);
    // The first picture and one every ten; the last five are the host's to
    // show when it closes.
    EXPECT_EQ(host.presents, (std::vector<std::uint64_t> { 0, 10, 20 }));

    host.presents.clear();
    RunSettings no_iterations = at_pace(flat_out);
    no_iterations.iteration_limit = 0;
    auto none = make_loop(no_iterations);
    none.run();
    EXPECT_EQ(none.iterations(), 0u);
    EXPECT_EQ(host.presents, (std::vector<std::uint64_t> { 0 }));
}

TEST_F(RunLoopTest, StartAtRunsABatchBeforeTheFirstPicture)
{
    RunSettings settings;
    settings.start_at = 1000;
    auto loop = make_loop(settings);
    ASSERT_TRUE(loop.step(clock.now()));
    EXPECT_EQ(loop.iterations(), 1000u);
    EXPECT_EQ(host.presents, (std::vector<std::uint64_t> { 1000 }));
    EXPECT_EQ(driver->completed_iterations(), 1000u);

    // A key waiting ends the run in the batch, before any picture.
    host.presents.clear();
    keys.push(intro::PcKeystroke { 0x1E, 'a' });
    auto ended = make_loop(settings);
    EXPECT_FALSE(ended.step(clock.now()));
    EXPECT_EQ(ended.iterations(), 1u);
    EXPECT_TRUE(host.presents.empty());
}

// A start batch of minutes runs in slices: between them a key or a stop
// signal is seen, and the run ends within a slice, before the first picture.
TEST_F(RunLoopTest, AStartBatchEndsAtAKeyOrASignalWithinASlice)
{
    struct Case {
        char const* name;
        std::function<void(int, intro::KeyQueue&)> at_third_poll;
    };
    Case const cases[] = {
        { "key",
            [](int, intro::KeyQueue& keys) {
                keys.push(intro::PcKeystroke { 0x1E, 'a' });
            } },
        { "signal", [](int, intro::KeyQueue&) { hosts::request_stop(SIGTERM); } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each clock read 1 ms on: a slice is 50 reads of 32 iterations.
        clock.m_time = start;
        clock.tick = 1ms;
        host.end_at = Clock::time_point::max();
        host.presents.clear();
        host.polls = 0;
        host.on_poll = [&](int poll, intro::KeyQueue& keys) {
            if (poll == 3)
                c.at_third_poll(poll, keys);
        };
        RunSettings settings;
        settings.start_at = 1'000'000;
        auto driven = std::make_unique<intro::IntroDriver>(keyboard);
        driven->set_up();
        hosts::RunLoop loop(host, *driven, keys, keyboard, settings, clock);
        loop.run();
        hosts::request_stop(0);
        keys.clear();
        EXPECT_TRUE(loop.ended());
        EXPECT_FALSE(loop.started());
        EXPECT_EQ(host.polls, 3);
        // Three slices, give or take a batch, and the iteration that took
        // the key.
        std::uint64_t const slice = 50 * hosts::RunLoop::flat_out_batch;
        EXPECT_GE(loop.iterations(), 3 * slice - hosts::RunLoop::flat_out_batch);
        EXPECT_LE(loop.iterations(), 3 * slice + hosts::RunLoop::flat_out_batch + 1);
        EXPECT_TRUE(host.presents.empty());
    }
}

// Redirected input that says nothing for a long time (a silent pipe): the
// set-up picture must be up before the first poll waits for it.
TEST_F(RunLoopTest, StartAtWithRedirectedInputShowsTheSetUpPictureBeforeThePoll)
{
    class SilentThenClosed final : public intro::ByteInput {
    public:
        explicit SilentThenClosed(FakeHost const& host)
            : m_host(host)
        {
        }
        std::optional<std::uint8_t> read_byte() override
        {
            presents_at_first_read = presents_at_first_read.value_or(m_host.presents);
            return std::nullopt;
        }
        std::optional<std::vector<std::uint64_t>> presents_at_first_read;

    private:
        FakeHost const& m_host;
    };
    SilentThenClosed input { host };
    intro::KeyboardInput const redirected { &keys, &input };
    auto piped_driver = std::make_unique<intro::IntroDriver>(redirected);
    piped_driver->set_up();
    RunSettings settings;
    settings.start_at = 1000;
    hosts::RunLoop loop(host, *piped_driver, keys, redirected, settings, clock);
    // The input ends at the first poll, in the first iteration of the batch.
    EXPECT_FALSE(loop.step(clock.now()));
    EXPECT_EQ(loop.iterations(), 1u);
    ASSERT_TRUE(input.presents_at_first_read.has_value());
    EXPECT_EQ(*input.presents_at_first_read, (std::vector<std::uint64_t> { 0 }));
}

// Redirected input that has nothing yet (an open, silent pipe): the loop
// runs no iteration, so the first poll's read cannot block, while the host
// goes on taking its events and drawing; the window closed, the duration
// over or the input there each end the wait.
TEST_F(RunLoopTest, RedirectedInputIsWaitedForBetweenRoundsNotInThePoll)
{
    class SilentPipe final : public intro::ByteInput, public hosts::PendingInput {
    public:
        std::optional<std::uint8_t> read_byte() override
        {
            ++reads;
            return checks > ready_after ? std::optional<std::uint8_t> { 'q' } : std::nullopt;
        }
        bool ready() override { return ++checks > ready_after; }
        int ready_after = 0;
        int checks = 0;
        int reads = 0;
    };
    struct Case {
        char const* name;
        int ready_after;  // checks; a large number: never
        std::optional<std::uint32_t> pace;
        std::uint64_t start_at;
        std::optional<Nanoseconds> duration;
        std::uint64_t iterations;  // the one whose poll read ends the run
        int reads;
    };
    constexpr int never = 1 << 30;
    Case const cases[] = {
        { "input after a while, paced", 5, RunSettings {}.iterations_per_second, 0, std::nullopt, 1, 1 },
        { "input after a while, flat out", 5, flat_out, 0, std::nullopt, 1, 1 },
        { "input after a while, held still", 5, 0u, 0, std::nullopt, 0, 1 },
        { "input after a while, a start batch", 5, RunSettings {}.iterations_per_second, 1000, std::nullopt, 1, 1 },
        { "input there at once, a start batch", 0, RunSettings {}.iterations_per_second, 1000, std::nullopt, 1, 1 },
        { "the window closed first", never, RunSettings {}.iterations_per_second, 1000, std::nullopt, 0, 0 },
        { "the duration over first", never, flat_out, 0, 300ms, 0, 0 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        clock.m_time = start;
        host.presents.clear();
        host.polls = 0;
        SilentPipe input;
        input.ready_after = c.ready_after;
        intro::KeyboardInput const redirected { &keys, &input };
        auto piped_driver = std::make_unique<intro::IntroDriver>(redirected);
        piped_driver->set_up();
        RunSettings settings = at_pace(c.pace);
        settings.start_at = c.start_at;
        settings.duration = c.duration;
        hosts::RunLoop loop(host, *piped_driver, keys, redirected, settings, clock, &input);
        loop.run();
        EXPECT_TRUE(loop.ended());
        EXPECT_EQ(loop.iterations(), c.iterations);
        EXPECT_EQ(input.reads, c.reads);
        if (c.ready_after > 0) {
            // Rounds came meanwhile: the host's events were taken and the
            // picture kept up.
            EXPECT_GE(host.polls, std::min(c.ready_after, 5));
            EXPECT_GE(host.presents.size(), 2u);
        }
        if (c.duration) {
            EXPECT_LT(clock.m_time, start + *c.duration + 2 * hosts::RunLoop::unseen_round);
        } else if (c.ready_after == never) {
            EXPECT_GE(clock.m_time, host.end_at);
        }
    }
}

TEST_F(RunLoopTest, APaceOfZeroHoldsThePictureUntilAKey)
{
    auto const before = driver->surface().change_count();
    auto loop = make_loop(at_pace(0));
    loop.run();
    EXPECT_EQ(loop.iterations(), 0u);
    EXPECT_EQ(driver->surface().change_count(), before);
    EXPECT_TRUE(loop.ended());
    // It waited for nothing but an event; the key the host gave ended it.
    ASSERT_FALSE(host.waits.empty());
    EXPECT_EQ(host.waits.back(), Clock::time_point::max());
    EXPECT_LT(clock.m_time, host.end_at);
}

TEST_F(RunLoopTest, AnUnseenPictureIsNotPresented)
{
    host.shown = false;
    host.end_at = start + 400ms;
    auto paced = make_loop({});
    paced.run();
    // At a pace the intro goes on, rounds 40 ms apart, nothing shown but
    // the first picture.
    EXPECT_EQ(paced.iterations(), 100u);
    EXPECT_EQ(host.presents, (std::vector<std::uint64_t> { 0 }));
    EXPECT_EQ(host.waits.front(), start + hosts::RunLoop::unseen_round);

    // Flat out it pauses.
    clock.m_time = start;
    clock.tick = 1us;
    auto flat = make_loop(at_pace(flat_out));
    flat.run();
    EXPECT_EQ(flat.iterations(), 0u);
}

TEST_F(RunLoopTest, TheEndIsFinal)
{
    host.end_at = start - 1ns;
    auto loop = make_loop({});
    EXPECT_TRUE(loop.step(clock.now()));
    EXPECT_FALSE(loop.step(clock.now()));
    EXPECT_FALSE(loop.step(clock.now()));
    EXPECT_EQ(host.polls, 1);
    EXPECT_EQ(loop.iterations(), 0u);
}

}  // namespace

namespace {

TEST_F(RunLoopTest, ADurationEndsTheRunAsAKeyWould)
{
    struct Case {
        std::optional<std::uint32_t> pace;
        Nanoseconds duration;
        std::uint64_t expected;  // iterations; 0 when not counted exactly
    };
    Case const cases[] = {
        { 250, 2s, 500 },
        { 1000, 1500ms, 1500 },
        // Held still, it waits for the deadline, not for ever.
        { 0, 3s, 0 },
        // Flat out, the slice stops at the deadline.
        { flat_out, 5ms, 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.duration.count());
        clock.m_time = start;
        clock.tick = c.pace == flat_out ? 10us : 0us;
        host.end_at = start + 1h;
        host.waits.clear();
        host.slice = 1s;
        RunSettings settings = at_pace(c.pace);
        settings.duration = c.duration;
        auto loop = make_loop(settings);
        loop.run();
        EXPECT_TRUE(loop.ended());
        if (c.expected > 0) {
            EXPECT_EQ(loop.iterations(), c.expected);
        }
        // The run ended at its deadline, give or take a clock read.
        EXPECT_GE(clock.m_time, start + c.duration);
        EXPECT_LE(clock.m_time, start + c.duration + 1ms);
        // No wait went past it (a wait for ever would have brought a key).
        for (Clock::time_point const wait : host.waits)
            EXPECT_LE(wait, start + c.duration + 1ms);
    }
}

}  // namespace
