// The terminal host: the intro drawn with text cells over ANSI escapes in
// the terminal on standard output, keys read from standard input in raw
// mode. Used for --terminal and when no window can be opened but standard
// output is a terminal; `open` refuses when standard output is not one.
// With a link (terminal_link.h) it draws on a screen somewhere else instead:
// a socket or another descriptor, with the size the link tells.
// Depends on POSIX terminal interfaces; see terminal_host.cpp.
#pragma once

#include "hosts/common/host.h"
#include "hosts/common/run_loop.h"
#include "hosts/terminal/terminal_link.h"
#include "hosts/terminal_picture/terminal_renderer.h"
#include "hosts/terminal_picture/terminal_settings.h"

#include <memory>

namespace hosts {

// Whether the locale's character set (LC_CTYPE from the environment) is
// UTF-8; the process's own locale is left as it was. A locale that is not
// installed is judged by its name.
bool locale_is_utf8();
// The character set for --charset: `automatic` by the locale.
terminal::Charset choose_charset(TerminalCharset choice);

// `link` null: the local terminal. Its frame limit, escape wait and the
// window for late answers run on `clock`, the run loop's.
std::unique_ptr<Host> make_terminal_host(TerminalSettings const& settings,
    std::unique_ptr<terminal::TerminalLink> link = nullptr, MonotonicClock& clock = machine_clock());

}  // namespace hosts
