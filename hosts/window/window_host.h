// The window host: the intro in an SDL2 window.
#pragma once

#include "hosts/common/host.h"
#include "hosts/window/window_settings.h"

#include <memory>

namespace hosts {

std::unique_ptr<Host> make_window_host(WindowSettings const& settings);

}  // namespace hosts
