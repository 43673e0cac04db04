// Why no window could be opened, in words a user can act on.
//
// When SDL finds no video driver it says only which drivers it tried ("x11,
// KMSDRM not available"). This looks at what the environment names and
// tries the connection itself: no DISPLAY or WAYLAND_DISPLAY at all, a
// DISPLAY that is no display name, no X server there (the socket's error),
// a server that refuses the connection (its own reason, such as a cookie it
// does not know), or no file descriptor left to connect with.
//
// Depends on POSIX sockets and the X11 connection set-up (spoken here
// directly, with the MIT-MAGIC-COOKIE-1 of XAUTHORITY or ~/.Xauthority), so
// that the diagnosis needs no X library.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hosts::window {

struct DisplayName {
    // Empty, or "unix", for the local socket.
    std::string host;
    int number = 0;
};

// "[host]:number[.screen]", as X11 spells a display; nullopt when `name` is
// none.
std::optional<DisplayName> parse_display_name(std::string_view name);

// Why a window cannot open when fewer than `needed` file descriptors can
// still be opened; an empty string when they can.
std::string too_few_descriptors(int needed);

// The reason no display could be opened, when the environment shows one;
// an empty string when everything it can see is in order (SDL's own
// message is then the best there is).
std::string why_no_display();

// Why the X server DISPLAY names cannot be used when it takes the
// connection (or leaves it pending) and does not answer its set-up within a
// few seconds, as a stale forwarded connection does: the X library would
// wait for it for ever. An empty string otherwise, whatever else may be
// wrong (that is for the open to find out).
std::string display_that_does_not_answer();

// Standard error set aside while it lives: the X library writes its own
// reasons there (a refused connection), which the host's one line then
// gives instead. What was written is put back on standard error by
// `replay`, or dropped.
class SetAsideStandardError {
public:
    SetAsideStandardError();
    ~SetAsideStandardError();
    SetAsideStandardError(SetAsideStandardError const&) = delete;
    SetAsideStandardError& operator=(SetAsideStandardError const&) = delete;

    // Standard error back as it was; returns what was written meanwhile.
    std::string restore();
    // Standard error back, and what was written meanwhile written to it.
    void replay();

private:
    int m_saved = -1;
    int m_file = -1;
};

// The last line of `text` that says something, or an empty string.
std::string last_line(std::string_view text);

}  // namespace hosts::window
