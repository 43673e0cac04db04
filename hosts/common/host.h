// Host: the one door between the intro and a real machine.
//
// A host shows the raster somewhere (a window, a terminal, a file), feeds PC
// keystrokes into the key queue and gives the display back at the end. The
// intro itself (intro/, display/) never sees any of this. `run_intro` wires a
// host to the intro and carries out the end of the run and the run-time
// error report, the same for every host.
#pragma once

#include "intro/intro_driver.h"
#include "intro/keyboard.h"

#include <string>

namespace hosts {

class Host {
public:
    virtual ~Host() = default;

    // Opens the display. When it cannot, gives a one-line reason and false.
    // `run_intro` is only handed a host whose `open` succeeded.
    virtual bool open(std::string& reason) = 0;
    // Runs main-loop iterations, at the host's pace, until the driver
    // reports the end of the run or the host is asked to stop (a signal, the
    // window closed). Keystrokes go into `keys`.
    virtual void run(intro::IntroDriver& driver, intro::KeyQueue& keys) = 0;
    // Gives the display back as it was found. Called once after `open`
    // succeeded, whichever way the run ended (also after a run-time error,
    // before its report). Returns the exit status: 0, unless the host's own
    // work failed (a screenshot that could not be written).
    virtual int close(intro::IntroDriver const& driver) = 0;
};

// Runs the intro on an opened `host`: set-up, main loop, end, and the
// report of a run-time error. Returns the process's exit status.
int run_intro(Host& host);

// The run when no display could be opened: `reason` goes to standard error
// and the mode switch is refused with run-time error 5, as on a PC whose
// display does not offer the 640x350 16-colour mode. Returns the exit status.
int run_without_display(std::string const& reason);

}  // namespace hosts
