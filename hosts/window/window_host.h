// The window host: the intro in an SDL2 window.
#pragma once

#include "hosts/common/host.h"
#include "hosts/common/run_loop.h"
#include "hosts/window/window_settings.h"

#include <memory>

namespace hosts {

// The host's pace (the frames held back, the waits) runs on `clock`, the
// run loop's.
std::unique_ptr<Host> make_window_host(WindowSettings const& settings, MonotonicClock& clock = machine_clock());

}  // namespace hosts
