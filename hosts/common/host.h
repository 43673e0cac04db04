// Host: the one door between the intro and a real machine.
//
// A host shows the raster somewhere (a window, a terminal, a file), turns
// what the machine reports into PC keystrokes and stop requests, and waits.
// The main loop is not the host's: `run_intro` and its RunLoop carry out the
// set-up, the pace, the end of the run and the run-time error report, the
// same for every host. The intro itself (intro/, display/) never sees any of
// this.
#pragma once

#include "display/graphics_surface.h"
#include "hosts/common/pacer.h"
#include "hosts/common/run_settings.h"
#include "intro/intro_driver.h"
#include "intro/keyboard.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace hosts {

class Host {
public:
    virtual ~Host() = default;

    // Opens the display. When it cannot, gives a one-line reason and false.
    // `run_intro` is only handed a host whose `open` succeeded.
    virtual bool open(std::string& reason) = 0;

    // Shows the first picture, the one the set-up left, before any
    // iteration (the first poll may wait for redirected input a long time).
    // Events that come meanwhile are handled, keystrokes go into `keys`.
    // Returns false when the run must end.
    virtual bool show_first_picture(
        display::GraphicsSurface const& surface, std::uint64_t iterations, intro::KeyQueue& keys)
    {
        (void)keys;
        return present(surface, iterations);
    }
    // Shows the raster when it changed since it was last shown (or the host
    // must draw it again) and the host is ready for a frame. A frame held
    // back is asked for again through `wake_time`. `iterations` counts the
    // main-loop iterations run so far. Returns false when the run must end
    // (the host's output failed).
    virtual bool present(display::GraphicsSurface const& surface, std::uint64_t iterations) = 0;
    // Handles what is pending: keystrokes go into `keys`. Returns false when
    // the run must end (the window closed, the keyboard's input ended).
    // Stop signals are the loop's to check.
    virtual bool poll(intro::KeyQueue& keys) = 0;
    // Waits until `deadline`, or less when something comes (a key, a
    // signal, a change to the window), and handles it.
    virtual void wait_until(Clock::time_point deadline, intro::KeyQueue& keys) = 0;
    // When the host wants the loop to come round again whatever the pace
    // (a frame held back, the end of a wait for the rest of a key's bytes).
    virtual std::optional<Clock::time_point> wake_time() const { return std::nullopt; }
    // Flat out, how long iterations run between two polls.
    virtual Nanoseconds flat_out_slice() const { return std::chrono::milliseconds(1); }
    // Whether the host has a keyboard (a window, a terminal). One without
    // (headless) never reads standard input, redirected or not, and shows
    // no prompt after a run-time error: the run goes on until its count.
    virtual bool has_keyboard() const { return true; }
    // Whether redirected standard input is the keyboard's, read by the
    // intro's own poll. A host whose keys come from a connection of its own
    // (a caller's socket, which may be standard input) reads them itself.
    virtual bool keys_from_standard_input() const { return true; }
    // Whether the picture can be seen at all. While it cannot, the loop
    // presents nothing, comes round only now and then, and a run flat out
    // pauses; at a pace the intro goes on.
    virtual bool showing() const { return true; }
    // A host that presents only what changed hands out the record the
    // surface adds every changed pixel to from the start of the run on;
    // it reads and clears it as it presents. None: no record is kept.
    virtual display::DirtyRegion* dirty_region() { return nullptr; }

    // Gives the display back as it was found. Called once after `open`
    // succeeded, whichever way the run ended (also after a run-time error,
    // before its report); `iterations` counts the iterations run, the one
    // that ended the run included. Returns the exit status: 0, unless the
    // host's own work failed (a screenshot that could not be written).
    virtual int close(intro::IntroDriver const& driver, std::uint64_t iterations) = 0;
    // Gives the display back when the run could not start at all (no memory
    // for the intro itself): nothing is shown or written.
    virtual void abandon() { }
};

// Runs the intro on an opened `host` at `settings`: set-up, main loop, end,
// and the report of a run-time error. Returns the process's exit status: 0
// for the normal end (a key, redirected input running out, the window
// closed), 1 after a run-time error or when the host's own work failed,
// 128 + N when signal N stopped the run.
// `texts` are the banner and credit lines to show.
int run_intro(Host& host, RunSettings const& settings, intro::BannerTexts const& texts = {});

// The run when no display could be opened: `reason` goes to standard error
// and the mode switch is refused with run-time error 5, as on a PC whose
// display does not offer the 640x350 16-colour mode. Returns the exit
// status: 1, or 128 + N when signal N ended the prompt's key wait.
int run_without_display(std::string const& reason);

}  // namespace hosts
