// Taking the local terminal over and giving it back; see
// terminal_takeover.h.
#include "hosts/terminal/terminal_takeover.h"

#include "hosts/common/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace hosts::terminal {

TakenTerminal g_terminal;
namespace {
std::terminate_handler g_previous_terminate = nullptr;
}  // namespace

// The terminal is written through the host's TerminalOutput once there is
// one (queued, never waiting), through standard output before.
void write_out(std::string_view text)
{
    if (g_terminal.output) {
        g_terminal.output->send(text);
        g_terminal.output->flush();
        return;
    }
    write_all(STDOUT_FILENO, text);
}

// Gives the terminal back: the screen (waiting at most give_back_wait, and
// not past a further stop request) and the modes. An empty string, or why
// the terminal may not be as it was.
std::string give_terminal_back() noexcept
{
    std::string why;
    try {
        if (g_terminal.screen_taken && g_terminal.output) {
            g_terminal.screen_taken = false;
            // The key modes and images go first: the kitty keyboard flags
            // belong to a screen.
            std::string const sequence = std::string(g_terminal.modes_off) + std::string(g_terminal.screen_off);
            why = g_terminal.output->give_back(sequence, g_terminal.port->now() + give_back_wait);
        }
        if (g_terminal.raw_mode) {
            g_terminal.raw_mode = false;
            // TCSANOW, not TCSAFLUSH: keys typed ahead stay for the shell.
            if (tcsetattr(g_terminal.input, TCSANOW, &g_terminal.saved) != 0 && why.empty())
                why = std::string("its modes: ") + std::strerror(errno);
        }
    } catch (...) {
        // Out of memory for the reason itself.
        why = "out of memory";
    }
    return why;
}

namespace {

void give_terminal_back_at_exit()
{
    give_terminal_back();
}

[[noreturn]] void give_back_and_terminate()
{
    give_terminal_back();
    if (g_previous_terminate)
        g_previous_terminate();
    std::abort();
}

}  // namespace

void install_last_resort_restore()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    std::atexit(give_terminal_back_at_exit);
    g_previous_terminate = std::set_terminate(give_back_and_terminate);
}

volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_suspend_requested = 0;
volatile std::sig_atomic_t g_continued = 0;

namespace {

void on_job_signal(int signal_number)
{
    if (signal_number == SIGWINCH)
        g_resized = 1;
    else if (signal_number == SIGTSTP)
        g_suspend_requested = 1;
    else if (signal_number == SIGCONT)
        g_continued = 1;
}

}  // namespace

void set_job_signal_handlers(bool ours)
{
    struct sigaction action { };
    action.sa_handler = ours ? on_job_signal : SIG_DFL;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: the wait in ppoll must come back to see the signal.
    action.sa_flags = 0;
    for (int const signal_number : { SIGWINCH, SIGTSTP, SIGCONT })
        sigaction(signal_number, &action, nullptr);
}

// Where the keys come from: standard input when it is the terminal. When it
// is /dev/null or closed (a launcher's doing) but not redirected, the
// keyboard is still the terminal the picture goes to, reached through
// /dev/tty. -1 when there is none (redirected input is read by the poll).
int keyboard_descriptor()
{
    if (standard_input_is_redirected())
        return -1;
    if (isatty(STDIN_FILENO) == 1)
        return STDIN_FILENO;
    int const terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0)
        return -1;
    if (isatty(terminal) != 1) {
        ::close(terminal);
        return -1;
    }
    // Kept open for the whole run: the terminal is given back through it.
    return terminal;
}

void take_raw_mode()
{
    termios raw = g_terminal.saved;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(g_terminal.input, TCSANOW, &raw) == 0)
        g_terminal.raw_mode = true;
}

void stop_until_continued()
{
    struct sigaction default_action { };
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(SIGTSTP, &default_action, nullptr);
    raise(SIGTSTP);
    // Continued.
    set_job_signal_handlers(true);
    g_continued = 0;
}

// The local terminal's size; nothing when it does not tell.
std::optional<ScreenSize> local_size()
{
    winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
        return std::nullopt;
    return ScreenSize { size.ws_col, size.ws_row };
}

}  // namespace hosts::terminal
