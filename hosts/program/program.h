// The program, for its two builds: bbs-intro and bbs-intro-window differ
// only in how a window run starts.
#pragma once

#include "hosts/common/host.h"
#include "hosts/window/window_settings.h"

#include <memory>
#include <string>

namespace hosts {

// Starts a window run with `settings`: the window host to open, or none
// with the reason in `reason`. `argv` is the program's own.
using StartWindow = std::unique_ptr<Host> (*)(WindowSettings const& settings, char** argv, std::string& reason);

// Reads the command line, picks a host and runs the intro on it; the
// program's exit status.
int run_program(int argc, char** argv, StartWindow start_window);

}  // namespace hosts
