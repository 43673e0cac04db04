// The terminal host: the intro drawn with text cells over ANSI escapes.
#pragma once

#include "hosts/common/host.h"
#include "hosts/common/options.h"

#include <memory>

namespace hosts {

std::unique_ptr<Host> make_terminal_host(Options const& options);

}  // namespace hosts
