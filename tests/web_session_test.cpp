// The web page's run: the pace from animation-frame timestamps, the frozen
// picture, the start-at batch, the keys by KeyboardEvent code, the end and
// the restart. The page's clock is a fake one that tests move by hand.
#include "hosts/web/web_session.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using hosts::web::KeyAction;
using hosts::web::KeyPress;
using hosts::web::Milliseconds;
using hosts::web::PageSettings;
using hosts::web::PageState;
using hosts::web::WebSession;

// The page's clock; each read moves it on by `clock_step`, as work takes time.
Milliseconds clock_now = 0;
Milliseconds clock_step = 0;

Milliseconds fake_clock()
{
    Milliseconds const now = clock_now;
    clock_now += clock_step;
    return now;
}

constexpr Milliseconds frame_period = 1000.0 / 60;

struct SessionFixture : testing::Test {
    void SetUp() override
    {
        clock_now = 0;
        clock_step = 0;
    }

    WebSession& start(PageSettings settings)
    {
        session = std::make_unique<WebSession>(settings, &fake_clock);
        session->start();
        return *session;
    }

    // Frames at 60 Hz from `from` for `count` frames; returns the next time.
    Milliseconds frames(Milliseconds from, int count)
    {
        for (int i = 0; i < count; ++i) {
            clock_now = from + i * frame_period;
            session->frame(clock_now);
        }
        return from + count * frame_period;
    }

    KeyAction press(char const* code, keyboard::Modifiers modifiers = {}, Milliseconds at = 0, bool repeat = false)
    {
        return session->key_down(
            KeyPress { .code = code, .modifiers = modifiers, .meta = false, .repeat = repeat, .timestamp = at });
    }

    std::unique_ptr<WebSession> session;
};

TEST_F(SessionFixture, TheFirstFrameShowsTheSetUpAndThePaceCountsFromIt)
{
    WebSession& run = start({});
    EXPECT_FALSE(run.picture_ready());
    clock_now = 1000;
    run.frame(1000);
    EXPECT_TRUE(run.picture_ready());
    EXPECT_EQ(run.completed_iterations(), 0u);
    // Ten seconds of frames at 60 Hz: 250 a second, to the iteration.
    frames(1000 + frame_period, 600);
    EXPECT_EQ(run.completed_iterations(), 2500u);
    EXPECT_EQ(run.state(), PageState::running);
    EXPECT_TRUE(run.wants_frames());
}

TEST_F(SessionFixture, ABackgroundTabResumesAtPaceWithoutABurst)
{
    WebSession& run = start({});
    Milliseconds next = frames(0, 61);
    std::uint64_t const before = run.completed_iterations();
    EXPECT_EQ(before, 250u);
    // No frames for a minute, then one: at most 50 ms worth.
    run.frame(next + 60'000);
    EXPECT_EQ(run.completed_iterations() - before, 12u);
    frames(next + 60'000 + frame_period, 60);
    EXPECT_EQ(run.completed_iterations() - before, 12u + 250u);
}

TEST_F(SessionFixture, ADurationEndsTheRunAsAKeyWould)
{
    using namespace std::chrono_literals;
    WebSession& run = start({ .duration = 2s });
    // The first picture at 1 s; two seconds on, the run is over.
    Milliseconds const next = frames(1000, 120);
    EXPECT_EQ(run.state(), PageState::running);
    frames(next, 10);
    EXPECT_EQ(run.state(), PageState::ended);
    EXPECT_EQ(run.completed_iterations(), 500u);
    EXPECT_FALSE(run.wants_frames());
}

TEST_F(SessionFixture, OtherPacesAndFlatOut)
{
    WebSession& slow = start({ .iterations_per_second = 7 });
    frames(0, 601);
    EXPECT_EQ(slow.completed_iterations(), 70u);

    // Flat out, each frame runs until its budget on the page's clock is
    // spent, read once per batch of the loop's.
    WebSession& fast = start({ .iterations_per_second = std::nullopt });
    fast.frame(0);
    clock_step = 0.01;
    clock_now = frame_period;
    fast.frame(clock_now);
    auto const reads = static_cast<std::uint64_t>(WebSession::flat_out_budget / clock_step + 0.5);
    std::uint64_t const expected = reads * hosts::RunLoop::flat_out_batch;
    EXPECT_GE(fast.completed_iterations(), expected - hosts::RunLoop::flat_out_batch);
    EXPECT_LE(fast.completed_iterations(), expected + 2 * hosts::RunLoop::flat_out_batch);
}

TEST_F(SessionFixture, StartAtRunsItsBatchBeforeTheFirstPicture)
{
    constexpr std::uint64_t start_at = 3000;
    // Each clock read (one per 64 iterations) takes 4 ms: a 50 ms slice
    // holds a few hundred iterations, so the batch needs several frames.
    clock_step = 4;
    WebSession& run = start({ .iterations_per_second = 0, .start_at = start_at });
    int frames_taken = 0;
    while (!run.picture_ready() && frames_taken < 100) {
        run.frame(clock_now);
        ++frames_taken;
        if (!run.picture_ready()) {
            EXPECT_LT(run.completed_iterations(), start_at);
        }
    }
    EXPECT_GT(frames_taken, 3);
    EXPECT_EQ(run.completed_iterations(), start_at);

    // The same picture as the intro's own N iterations.
    intro::KeyQueue keys;
    intro::IntroDriver reference(intro::KeyboardInput { &keys, nullptr });
    reference.set_up();
    for (std::uint64_t i = 0; i < start_at; ++i)
        reference.run_iteration();
    EXPECT_EQ(run.surface()->pixels(), reference.surface().pixels());
}

// A batch of more than a second says how far it has come; a short one
// shows nothing, and the line goes with the first picture.
TEST_F(SessionFixture, ALongStartBatchShowsItsProgress)
{
    constexpr std::uint64_t start_at = 20'000;
    // Each clock read (one per 64 iterations) takes 10 ms: a slice is five
    // reads, 320 iterations, and the batch about 63 frames of 50 ms.
    clock_step = 10;
    WebSession& run = start({ .start_at = start_at });
    std::vector<std::string> lines;
    Milliseconds timestamp = 0;
    for (int frame = 0; frame < 200 && !run.picture_ready(); ++frame) {
        timestamp = clock_now;
        run.frame(timestamp);
        if (timestamp < WebSession::progress_after) {
            EXPECT_EQ(run.progress_line(), "") << timestamp;
        }
        if (!run.progress_line().empty())
            lines.push_back(run.progress_line());
    }
    ASSERT_TRUE(run.picture_ready());
    EXPECT_EQ(run.progress_line(), "");
    ASSERT_GE(lines.size(), 10u);
    // How far it has come, rising, from the iterations run.
    EXPECT_EQ(lines.front().rfind("Starting at iteration 20000: ", 0), 0u) << lines.front();
    auto const percent = [](std::string const& line) { return std::stoi(line.substr(line.rfind(' ') + 1)); };
    EXPECT_GE(percent(lines.front()), 5);
    EXPECT_LE(percent(lines.front()), 50);
    EXPECT_GE(percent(lines.back()), 90);
    EXPECT_LT(percent(lines.back()), 100);
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_GE(percent(lines[i]), percent(lines[i - 1]));

    // Under a second: no line at all.
    clock_step = 0;
    WebSession& quick = start({ .start_at = 3000 });
    quick.frame(0);
    EXPECT_TRUE(quick.picture_ready());
    EXPECT_EQ(quick.progress_line(), "");
}

TEST_F(SessionFixture, AFrozenPictureHoldsAndKeysStillEndIt)
{
    WebSession& run = start({ .iterations_per_second = 0, .start_at = 500 });
    EXPECT_TRUE(run.wants_frames());
    Milliseconds next = frames(0, 2);
    ASSERT_TRUE(run.picture_ready());
    // Held still, the page needs frames only when a key has come.
    EXPECT_FALSE(run.wants_frames());
    std::uint64_t const change_count = run.surface()->change_count();
    next = frames(next, 120);
    EXPECT_EQ(run.completed_iterations(), 500u);
    EXPECT_EQ(run.surface()->change_count(), change_count);

    // Ctrl+Up is a keystroke that the poll swallows: taken, and nothing moves.
    EXPECT_EQ(press("ArrowUp", { .ctrl = true }), KeyAction::take);
    EXPECT_TRUE(run.wants_frames());
    next = frames(next, 5);
    EXPECT_FALSE(run.wants_frames());
    EXPECT_EQ(run.state(), PageState::running);
    EXPECT_EQ(run.surface()->change_count(), change_count);

    EXPECT_EQ(press("F1"), KeyAction::take);
    frames(next, 1);
    EXPECT_EQ(run.state(), PageState::ended);
    EXPECT_EQ(run.completed_iterations(), 500u);
}

TEST_F(SessionFixture, KeysEndTheRunAsTheyEndTheWindow)
{
    struct Case {
        char const* name;
        char const* code;
        keyboard::Modifiers modifiers;
        bool meta;
        KeyAction action;
        bool ends;
    };
    Case const cases[] = {
        { "F1", "F1", {}, false, KeyAction::take, true },
        { "Enter", "Enter", {}, false, KeyAction::take, true },
        { "a letter", "KeyQ", {}, false, KeyAction::take, true },
        { "Ctrl+C", "KeyC", { .ctrl = true }, false, KeyAction::take, true },
        { "an arrow", "ArrowLeft", {}, false, KeyAction::take, true },
        { "Escape", "Escape", {}, false, KeyAction::take, true },
        { "keypad Enter", "NumpadEnter", {}, false, KeyAction::take, true },
        { "Shift alone", "ShiftLeft", { .shift = true }, false, KeyAction::pass, false },
        { "Ctrl alone", "ControlRight", { .ctrl = true }, false, KeyAction::pass, false },
        { "Alt alone", "AltLeft", { .alt = true }, false, KeyAction::pass, false },
        { "Caps Lock", "CapsLock", {}, false, KeyAction::pass, false },
        { "Ctrl+Up", "ArrowUp", { .ctrl = true }, false, KeyAction::take, false },
        { "Ctrl+1", "Digit1", { .ctrl = true }, false, KeyAction::pass, false },
        { "Alt+Enter", "Enter", { .alt = true }, false, KeyAction::toggle_fullscreen, false },
        { "Meta+A", "KeyA", {}, true, KeyAction::pass, false },
        // The browser's own: left to it.
        { "F11", "F11", {}, false, KeyAction::pass, false },
        { "Ctrl+W", "KeyW", { .ctrl = true }, false, KeyAction::pass, false },
        { "Ctrl+Shift+T", "KeyT", { .shift = true, .ctrl = true }, false, KeyAction::pass, false },
        { "Ctrl+Tab", "Tab", { .ctrl = true }, false, KeyAction::pass, false },
        { "Ctrl+PageDown", "PageDown", { .ctrl = true }, false, KeyAction::pass, false },
        { "Alt+F4", "F4", { .alt = true }, false, KeyAction::pass, false },
        { "Ctrl+Shift+Q", "KeyQ", { .shift = true, .ctrl = true }, false, KeyAction::pass, false },
        // Near them, and the intro's.
        { "Ctrl+Q", "KeyQ", { .ctrl = true }, false, KeyAction::take, true },
        { "Alt+W", "KeyW", { .alt = true }, false, KeyAction::take, true },
        { "F4", "F4", {}, false, KeyAction::take, true },
        { "PageDown", "PageDown", {}, false, KeyAction::take, true },
        { "Shift+Tab", "Tab", { .shift = true }, false, KeyAction::take, true },
        { "a media key", "AudioVolumeUp", {}, false, KeyAction::pass, false },
        { "an unknown key", "Unidentified", {}, false, KeyAction::pass, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        WebSession& run = start({});
        Milliseconds const next = frames(0, 2);
        KeyAction const action = run.key_down(
            KeyPress { .code = c.code, .modifiers = c.modifiers, .meta = c.meta, .repeat = false, .timestamp = next });
        EXPECT_EQ(action, c.action);
        frames(next, 3);
        EXPECT_EQ(run.state(), c.ends ? PageState::ended : PageState::running);
    }
}

TEST_F(SessionFixture, AltEnterHeldDownTogglesOnce)
{
    start({});
    EXPECT_EQ(press("Enter", { .alt = true }), KeyAction::toggle_fullscreen);
    EXPECT_EQ(press("Enter", { .alt = true }, 30, true), KeyAction::take);
}

TEST_F(SessionFixture, AfterTheEndAClickOrAKeyStartsAgain)
{
    WebSession& run = start({ .start_at = 100 });
    Milliseconds next = frames(0, 10);
    ASSERT_GT(run.completed_iterations(), 100u);
    press("KeyX");
    frames(next, 1);
    ASSERT_EQ(run.state(), PageState::ended);
    EXPECT_FALSE(run.picture_ready());
    EXPECT_FALSE(run.wants_frames());
    Milliseconds const ended_at = next;

    // Too soon, repeated, or not a key the intro takes: still ended.
    EXPECT_EQ(press("KeyX", {}, ended_at + 100), KeyAction::take);
    run.click(ended_at + 200);
    EXPECT_EQ(press("KeyX", {}, ended_at + 900, true), KeyAction::take);
    EXPECT_EQ(press("ShiftLeft", { .shift = true }, ended_at + 900), KeyAction::pass);
    EXPECT_EQ(press("ArrowUp", { .ctrl = true }, ended_at + 900), KeyAction::take);
    EXPECT_EQ(run.state(), PageState::ended);

    // A key: the run from the beginning, start-at batch and all.
    EXPECT_EQ(press("Space", {}, ended_at + 1000), KeyAction::take);
    EXPECT_EQ(run.state(), PageState::running);
    EXPECT_EQ(run.completed_iterations(), 0u);
    next = frames(ended_at + 1000, 1);
    EXPECT_EQ(run.completed_iterations(), 100u);

    // The key that started it is not in the queue; a click starts it too.
    next = frames(next, 10);
    EXPECT_EQ(run.state(), PageState::running);
    press("Enter", {}, next);
    frames(next, 1);
    ASSERT_EQ(run.state(), PageState::ended);
    run.click(next + 1000);
    EXPECT_EQ(run.state(), PageState::running);
}

TEST(PageKeyPress, EachBitIsItsOwnPartOfThePress)
{
    using hosts::web::key_press_from_page;
    struct Case {
        int bits;
        keyboard::Modifiers modifiers;
        bool meta;
        bool repeat;
    };
    Case const cases[] = {
        { 0, {}, false, false },
        { 1, { .shift = true }, false, false },
        { 2, { .ctrl = true }, false, false },
        { 4, { .alt = true }, false, false },
        { 8, {}, true, false },
        { 16, { .num_lock = true }, false, false },
        { 32, { .caps_lock = true }, false, false },
        { 64, {}, false, true },
        { 1 | 4 | 64, { .shift = true, .alt = true }, false, true },
        { 127, { .shift = true, .ctrl = true, .alt = true, .num_lock = true, .caps_lock = true }, true, true },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.bits);
        KeyPress const press = key_press_from_page("KeyQ", c.bits, 1234.5);
        EXPECT_EQ(press.code, "KeyQ");
        EXPECT_EQ(press.modifiers, c.modifiers);
        EXPECT_EQ(press.meta, c.meta);
        EXPECT_EQ(press.repeat, c.repeat);
        EXPECT_EQ(press.timestamp, 1234.5);
    }
}

}  // namespace
