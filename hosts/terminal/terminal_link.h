// The terminal host's link to the screen it draws on: where its bytes go,
// where its keys come from, and how big the screen is.
//
// make_terminal_host(settings) builds the local link itself: the bytes go
// to the terminal on standard output, the keys come from standard input or
// /dev/tty in raw mode, the size from TIOCGWINSZ, and the host does
// everything a local terminal wants (job-control signals, questions at the
// start, raw mode given back at the end).
//
// A caller somewhere else (a socket, a serial line, a board's descriptor)
// is a link made by whoever opened the connection and handed to
// make_terminal_host(settings, link):
//   - `output` takes the bytes; it never waits (see OutputPort in
//     terminal_output.h). Escaping on the way out (telnet's doubled 0xFF)
//     belongs in the port: the host hands it plain terminal bytes, whole
//     escape sequences at a time, and counts what it wrote in those bytes.
//   - `output_descriptor` is polled for room while output is queued.
//   - `input_descriptor` is polled for keys and read in chunks of at most
//     a few hundred bytes, only while fewer than that are waiting for the
//     key reader (so a flood is left in the descriptor, not in memory); a
//     read of 0 bytes or a hang-up ends the input. `decode_input`, when
//     set, turns each chunk into the terminal's own bytes (telnet commands
//     and subnegotiations taken out, CR NUL made CR); unset, the bytes are
//     read one at a time as they are needed, so that keys typed after the
//     one that ends the run stay in the descriptor.
//   - `size` tells the screen's size now, or nothing while it is not
//     known. The host asks at the start and then once every round of the
//     run loop, so it must be cheap; a size that comes with the input (such
//     as telnet's NAWS, taken out by `decode_input`) is laid out with the
//     next frame. (The local link is asked only after SIGWINCH.) When it is
//     not known at the start, the host asks the screen itself (a
//     cursor-position report after moving to 999;999, waiting at most
//     250 ms, its answer read through `decode_input`), otherwise it keeps
//     the last size known, 80x25 at first.
//   - The character set is the settings' (--charset); a caller that wants
//     code page 437 unless told otherwise turns `automatic` into `cp437`
//     before making the host.
// Such a link gets no raw mode, no job-control signals, no questions about
// graphics and no /dev/tty; its descriptors are left open at the end, so the
// connection can go on being used.
#pragma once

#include "hosts/terminal/terminal_output.h"
#include "hosts/terminal_picture/screen_layout.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace hosts::terminal {

struct TerminalLink {
    std::unique_ptr<OutputPort> output;
    int output_descriptor = -1;
    int input_descriptor = -1;
    std::function<void(std::string_view received, std::string& terminal_bytes)> decode_input;
    std::function<std::optional<ScreenSize>()> size;
};

}  // namespace hosts::terminal
