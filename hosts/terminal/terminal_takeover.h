// Taking the local terminal over and giving it back: the sequences that
// take and give back the screen, raw mode, the job-control signals, the
// keyboard's descriptor and the local terminal's size.
//
// What giving the terminal back needs is kept in one process-wide
// TakenTerminal, so that the atexit and terminate handlers (installed by
// install_last_resort_restore) and a stop reach it too; there is one local
// terminal per process, so there is one terminal host on it at a time.
// A link's host (terminal_link.h) uses only the screen part: no raw mode,
// no signals.
//
// Depends on POSIX termios, ioctl and signals, and the host's output
// (terminal_output.h).
#pragma once

#include "hosts/terminal/terminal_output.h"
#include "hosts/terminal_picture/screen_layout.h"

#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <termios.h>

namespace hosts::terminal {

// Alternate screen (which also saves the cursor), cursor hidden.
inline constexpr std::string_view take_screen = "\x1b[?1049h\x1b[?25l";
// Closes a frame a signal may have cut short, resets the attributes, shows
// the cursor, and goes back to the normal screen and the saved cursor.
inline constexpr std::string_view give_back_screen = "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l";
// Code page 437 has no alternate screen to go to: the cursor is hidden,
// and at the end the screen is left cleared, the attributes reset and the
// cursor shown at the top left.
inline constexpr std::string_view cp437_take_screen = "\x1b[?25l";
inline constexpr std::string_view cp437_give_back_screen = "\x1b[0m\x1b[2J\x1b[1;1H\x1b[?25h";
// How long giving the terminal back may wait for the terminal to take it.
inline constexpr std::int64_t give_back_wait = 1'000'000'000;

// What giving the terminal back needs. The port and the output belong to
// the host, which clears them when it goes.
struct TakenTerminal {
    bool screen_taken = false;
    bool raw_mode = false;
    int input = -1;
    termios saved {};
    OutputPort* port = nullptr;
    TerminalOutput* output = nullptr;
    // What gives back the key modes and removes the images: written before
    // the screen goes back, as the kitty keyboard flags belong to a screen.
    std::string_view modes_off;
    std::string_view screen_off = give_back_screen;
};
extern TakenTerminal g_terminal;

// Set by the job-control signals' handler; the host clears them.
extern volatile std::sig_atomic_t g_resized;
extern volatile std::sig_atomic_t g_suspend_requested;
extern volatile std::sig_atomic_t g_continued;

// Writes to the terminal through the host's output once there is one
// (queued, never waiting), through standard output before.
void write_out(std::string_view text);
// Gives the terminal back: the screen (waiting at most give_back_wait, and
// not past a further stop request) and the modes. An empty string, or why
// the terminal may not be as it was. Does nothing a second time.
std::string give_terminal_back() noexcept;
// Gives the terminal back at exit and on std::terminate as well.
void install_last_resort_restore();
// Puts g_terminal.input into raw mode, from the modes saved.
void take_raw_mode();
// SIGWINCH, SIGTSTP and SIGCONT: ours (setting the flags above), or the
// defaults back.
void set_job_signal_handlers(bool ours);
// Stops as SIGTSTP's default action does; returns once continued, with the
// job signals ours again.
void stop_until_continued();
// Where the keys come from: standard input when it is the terminal, else
// /dev/tty when standard input is /dev/null or closed; -1 when there is
// none (redirected input is read by the poll).
int keyboard_descriptor();
// The local terminal's size; nothing when it does not tell.
std::optional<ScreenSize> local_size();

}  // namespace hosts::terminal
