// WebSession: the intro in a web page, driven by the page's animation frames.
//
// The page calls `frame` once per animation frame with the frame's
// timestamp, hands over key presses by KeyboardEvent code and clicks, and
// shows the surface whenever its change count moved. Everything between is
// here, in plain C++ with no browser in sight, so that it can be tested on
// its own. The session is the page's Host, and each frame is one round of
// the one RunLoop, called back rather than looping:
//
// - The pace: the loop's, from the frames' timestamps, with its integer
//   accounting and catch-up cap, so a page in a background tab (which gets
//   no frames) pauses and resumes at pace, without a burst. Flat out,
//   iterations run for a fixed share of each frame. At pace 0 the picture
//   holds; a key that the poll would take as a key still ends the run.
// - The start-at batch: that many iterations before the first picture. The
//   loop would run them all in its first round, which in a page holds the
//   tab for as long as they take (minutes, for the largest); so the session
//   runs them itself, in slices over several frames, and hands the loop the
//   run from there.
// - The keys: the code names the key's position, which goes through the
//   PC keyboard translation into the key queue. Alt+Enter toggles full
//   screen, as in the window. The keys a browser keeps for itself (F11,
//   Ctrl+W, Ctrl+Tab, ...) and keys with the Meta (Command, Windows) key
//   held belong to the browser and the system.
// - The end: the display goes back to text mode (the page shows black) and
//   after a short pause a click or a key the intro would take starts the
//   run again from the beginning.
//
// Timestamps are milliseconds on the page's clock (performance.now()),
// which animation frames and events share.
#pragma once

#include "hosts/common/host.h"
#include "hosts/common/run_loop.h"
#include "hosts/keyboard/pc_keyboard.h"
#include "hosts/web/page_parameters.h"
#include "intro/intro_driver.h"
#include "intro/keyboard.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace hosts::web {

using Milliseconds = double;

enum class PageState { running, ended };

// What the page does with a key press.
enum class KeyAction {
    pass,  // not the intro's: the browser keeps its default action
    take,  // the intro's: no default action
    toggle_fullscreen,  // the page's full screen key: no default action
};

struct KeyPress {
    std::string_view code;  // KeyboardEvent.code
    keyboard::Modifiers modifiers;
    bool meta = false;
    bool repeat = false;
    Milliseconds timestamp = 0;
};

// A key press as the page's script hands it in: KeyboardEvent.code, the
// bits it packs the event's state into (PageKeyBit) and its timestamp.
enum PageKeyBit : int {
    shift_bit = 1,
    ctrl_bit = 2,
    alt_bit = 4,
    meta_bit = 8,
    num_lock_bit = 16,
    caps_lock_bit = 32,
    repeat_bit = 64,
};
KeyPress key_press_from_page(std::string_view code, int bits, Milliseconds timestamp);

class WebSession final : private Host {
public:
    // How long, flat out, iterations run in each frame.
    static constexpr Milliseconds flat_out_budget = 10;
    // How long a slice of the start-at batch runs in one frame.
    static constexpr Milliseconds batch_budget = 50;
    // In the batch, the clock is read once per this many iterations.
    static constexpr int iterations_per_clock_read = 64;
    // A batch still running after this long shows how far it has come.
    static constexpr Milliseconds progress_after = 1000;
    // After the end, how long before a click or key starts the run again,
    // so that a key pressed twice does not.
    static constexpr Milliseconds restart_pause = 500;

    // `now` reads the page's clock, to bound the work done in one frame.
    WebSession(PageSettings settings, Milliseconds (*now)());
    WebSession(WebSession const&) = delete;
    WebSession& operator=(WebSession const&) = delete;

    // Starts the run from the beginning: the intro's set-up, then the
    // start-at batch in the next frames.
    void start();

    // One animation frame at `timestamp`.
    void frame(Milliseconds timestamp);

    KeyAction key_down(KeyPress const& press);
    void click(Milliseconds timestamp);

    PageState state() const { return m_state; }
    // Whether the run needs the next animation frame: not after the end,
    // nor while the picture holds and no key waits (a key press asks again).
    bool wants_frames() const;
    // Whether the run has a picture to show: the set-up and the start-at
    // batch are done. False after the end.
    bool picture_ready() const { return m_state == PageState::running && m_loop != nullptr; }
    std::uint64_t completed_iterations() const;
    // The run's surface; only while a run exists.
    display::GraphicsSurface const* surface() const;
    // The report of a run-time error that ended the run, as one line;
    // otherwise empty.
    std::string const& error_line() const { return m_error_line; }
    // While a start-at batch has run for longer than progress_after, one
    // line on how far it has come ("Starting at iteration N: P%");
    // otherwise empty.
    std::string const& progress_line() const { return m_progress_line; }
    PageSettings const& settings() const { return m_settings; }

private:
    // The page's clock as the loop's monotonic clock.
    class PageClock final : public MonotonicClock {
    public:
        explicit PageClock(Milliseconds (*now)())
            : m_now(now)
        {
        }
        Clock::time_point now() override;

    private:
        Milliseconds (*m_now)();
    };

    // Host: the page shows the surface after each frame, and its events
    // come between frames; so presenting and polling have nothing to do
    // here, and the loop never waits.
    bool open(std::string&) override { return true; }
    bool present(display::GraphicsSurface const&, std::uint64_t) override { return true; }
    bool poll(intro::KeyQueue&) override { return true; }
    void wait_until(Clock::time_point, intro::KeyQueue&) override { }
    Nanoseconds flat_out_slice() const override;
    int close(intro::IntroDriver const&, std::uint64_t) override { return 0; }

    // Runs a slice of the start-at batch, until `deadline` on the page's
    // clock; ends the run if an iteration reports the end.
    void run_batch(Milliseconds deadline);
    // Updates the progress line of a batch that is still running.
    void show_progress(Milliseconds timestamp);
    void end(Milliseconds timestamp);

    PageSettings m_settings;
    Milliseconds (*m_now)();
    PageClock m_clock;
    intro::KeyQueue m_keys;
    std::unique_ptr<intro::IntroDriver> m_driver;
    std::unique_ptr<RunLoop> m_loop;
    PageState m_state = PageState::ended;
    std::uint64_t m_batch_left = 0;
    std::optional<Milliseconds> m_batch_started_at;
    std::string m_progress_line;
    Milliseconds m_ended_at = 0;
    std::string m_error_line;
};

}  // namespace hosts::web
