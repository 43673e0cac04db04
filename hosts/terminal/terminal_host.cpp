// The terminal host: the intro drawn with text cells in the terminal on
// standard output, keys read from the terminal on standard input.
//
// It takes the terminal over (alternate screen, hidden cursor, raw mode with
// signals and flow control off, so Ctrl+C, Ctrl+Z, Ctrl+S and Ctrl+Q are
// keys like any other) and gives it back as it found it however the run
// ends: a key, a run-time error, a stop signal, the end of the input, or the
// process exiting early (an atexit and a terminate handler restore too).
// SIGTSTP from outside gives the terminal back, stops, and on SIGCONT takes
// it again and redraws; SIGWINCH redraws at the new size. The terminal is
// never queried: the size comes from TIOCGWINSZ, the colour depth and
// Braille from --colors, COLORTERM and TERM.
//
// Pace: iterations spread evenly at --speed per second (250 by default), or
// flat out, with at most 30 frames per second, each sent as one write of the
// cells that changed. Between iterations it waits in ppoll() on standard
// input.
//
// Keys come from standard input when it is the terminal, and from /dev/tty
// when standard input is /dev/null or closed.
//
// Limits: the picture is not scaled, so a terminal smaller than 80x44 shows its top left part and
// a hint; the cleared screen takes palette colour 0 only on terminals that
// erase with the current background (nearly all do).
//
// Dependencies: POSIX termios, poll, ioctl (TIOCGWINSZ, FIONREAD), signals
// and the monotonic clock; the renderer and key reader next to it.
#include "hosts/terminal/terminal_host.h"

#include "hosts/common/process.h"
#include "hosts/terminal/key_reader.h"
#include "hosts/terminal/terminal_renderer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace hosts {

namespace {

using terminal::FrameWriter;
using terminal::KeyReader;
using terminal::Picture;

constexpr std::int64_t nanoseconds_per_second = 1'000'000'000;
constexpr std::int64_t frame_period = nanoseconds_per_second / 30;
// A paced run that fell further behind than this (it was stopped, or the
// terminal stalled the output) drops the backlog instead of racing through it.
constexpr std::int64_t backlog_limit = nanoseconds_per_second / 10;
// Flat out, the loop looks at the keys, signals and frames this often.
constexpr std::int64_t flat_out_slice = 1'000'000;

// Alternate screen (which also saves the cursor), cursor hidden.
constexpr std::string_view take_screen = "\x1b[?1049h\x1b[?25l";
// Closes a frame a signal may have cut short, resets the attributes, shows
// the cursor, and goes back to the normal screen and the saved cursor.
constexpr std::string_view give_back_screen = "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l";

std::int64_t monotonic_now()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * nanoseconds_per_second + now.tv_nsec;
}

// Writes all of `text`, giving up on errors and when a stop signal cuts a
// blocked write short (a terminal that no longer reads must not hang the end).
void write_all(std::string_view text)
{
    while (!text.empty()) {
        ssize_t const written = ::write(STDOUT_FILENO, text.data(), text.size());
        if (written < 0 && errno == EINTR && !stop_requested())
            continue;
        if (written <= 0)
            return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

// What giving the terminal back needs, in plain globals so that the atexit
// and terminate handlers reach it too.
struct TakenTerminal {
    bool screen_taken = false;
    bool raw_mode = false;
    int input = -1;
    termios saved {};
};
TakenTerminal g_terminal;
std::terminate_handler g_previous_terminate = nullptr;

void give_terminal_back() noexcept
{
    if (g_terminal.screen_taken) {
        g_terminal.screen_taken = false;
        write_all(give_back_screen);
    }
    if (g_terminal.raw_mode) {
        g_terminal.raw_mode = false;
        // TCSANOW, not TCSAFLUSH: keys typed ahead stay for the shell.
        tcsetattr(g_terminal.input, TCSANOW, &g_terminal.saved);
    }
}

[[noreturn]] void give_back_and_terminate()
{
    give_terminal_back();
    if (g_previous_terminate)
        g_previous_terminate();
    std::abort();
}

void install_last_resort_restore()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    std::atexit(give_terminal_back);
    g_previous_terminate = std::set_terminate(give_back_and_terminate);
}

volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_suspend_requested = 0;
volatile std::sig_atomic_t g_continued = 0;

void on_job_signal(int signal_number)
{
    if (signal_number == SIGWINCH)
        g_resized = 1;
    else if (signal_number == SIGTSTP)
        g_suspend_requested = 1;
    else if (signal_number == SIGCONT)
        g_continued = 1;
}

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

// Standard input as the key reader sees it.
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

class TerminalInput final : public KeyReader::Source {
public:
    explicit TerminalInput(int descriptor)
        : m_descriptor(descriptor)
    {
    }

    std::size_t available() override
    {
        int count = 0;
        if (ioctl(m_descriptor, FIONREAD, &count) != 0 || count < 0)
            return 0;
        return static_cast<std::size_t>(count);
    }

    std::optional<std::uint8_t> read_byte() override
    {
        for (;;) {
            unsigned char byte = 0;
            ssize_t const got = ::read(m_descriptor, &byte, 1);
            if (got == 1)
                return byte;
            // The byte is waiting, so a retry cannot block.
            if (got < 0 && errno == EINTR)
                continue;
            return std::nullopt;
        }
    }

private:
    int m_descriptor;
};

class TerminalHost final : public Host {
public:
    explicit TerminalHost(Options const& options)
        : m_iterations_per_second(options.iterations_per_second)
        , m_braille(terminal::terminal_has_braille(std::getenv("TERM")))
        , m_writer(terminal::choose_colour_depth(options.colours, std::getenv("COLORTERM"), std::getenv("TERM")),
              display::default_palette)
    {
    }

    ~TerminalHost() override { give_terminal_back(); }

    bool open(std::string& reason) override
    {
        if (!standard_output_is_terminal()) {
            reason = "standard output is not a terminal";
            return false;
        }
        // Before the terminal changes: a signal from now on must find the
        // handlers that give it back.
        install_stop_signals();
        install_last_resort_restore();
        set_job_signal_handlers(true);
        int const keyboard = keyboard_descriptor();
        if (keyboard >= 0 && tcgetattr(keyboard, &g_terminal.saved) == 0) {
            g_terminal.input = keyboard;
            m_keyboard = true;
        }
        m_frame.reserve(256 * 1024);
        take_terminal();
        return true;
    }

    void run(intro::IntroDriver& driver, intro::KeyQueue& keys) override;

    int close(intro::IntroDriver const&) override
    {
        give_terminal_back();
        set_job_signal_handlers(false);
        return 0;
    }

private:
    void take_terminal()
    {
        if (m_keyboard) {
            termios raw = g_terminal.saved;
            cfmakeraw(&raw);
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            if (tcsetattr(g_terminal.input, TCSANOW, &raw) == 0)
                g_terminal.raw_mode = true;
        }
        g_terminal.screen_taken = true;
        write_all(take_screen);
        update_size();
        m_writer.invalidate();
    }

    void update_size()
    {
        winsize size {};
        // A terminal that does not tell its size is taken to be big enough.
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
            m_writer.set_terminal_size(terminal::picture_columns, terminal::picture_rows);
        else
            m_writer.set_terminal_size(size.ws_col, size.ws_row);
    }

    // Gives the terminal back, stops as SIGTSTP's default action does, and
    // takes the terminal again once continued.
    void suspend()
    {
        give_terminal_back();
        struct sigaction default_action { };
        default_action.sa_handler = SIG_DFL;
        sigemptyset(&default_action.sa_mask);
        sigaction(SIGTSTP, &default_action, nullptr);
        raise(SIGTSTP);
        // Continued.
        set_job_signal_handlers(true);
        g_continued = 0;
        take_terminal();
    }

    // Returns true when the picture must be drawn again whatever changed.
    bool handle_job_signals()
    {
        bool redraw = false;
        if (g_suspend_requested) {
            g_suspend_requested = 0;
            suspend();
            redraw = true;
        }
        if (g_continued) {
            // Stopped by a signal that cannot be caught: the shell may have
            // set its own modes and screen meanwhile.
            g_continued = 0;
            take_terminal();
            redraw = true;
        }
        if (g_resized) {
            g_resized = 0;
            update_size();
            m_writer.invalidate();
            redraw = true;
        }
        return redraw;
    }

    void draw(intro::IntroDriver const& driver)
    {
        terminal::render_picture(driver.surface().pixels(), driver.surface().palette(), m_braille, m_picture);
        m_frame.clear();
        m_writer.write_frame(m_picture, m_frame);
        if (!m_frame.empty())
            write_all(m_frame);
    }

    std::optional<std::uint32_t> m_iterations_per_second;
    bool m_braille;
    bool m_keyboard = false;
    FrameWriter m_writer;
    KeyReader m_reader;
    Picture m_picture {};
    std::string m_frame;
};

void TerminalHost::run(intro::IntroDriver& driver, intro::KeyQueue& keys)
{
    TerminalInput input(g_terminal.input);
    std::int64_t const period
        = m_iterations_per_second ? nanoseconds_per_second / static_cast<std::int64_t>(*m_iterations_per_second) : 0;
    std::int64_t now = monotonic_now();
    std::int64_t next_iteration = now;
    std::int64_t next_frame = now;
    std::uint64_t drawn_change = 0;
    bool redraw = true;

    for (;;) {
        if (stop_requested())
            return;
        if (handle_job_signals()) {
            redraw = true;
            next_iteration = monotonic_now();
        }

        now = monotonic_now();
        if (m_keyboard && !m_reader.done())
            m_reader.read_keys(input, now, keys);

        if (period == 0) {
            std::int64_t const slice_end = now + flat_out_slice;
            do {
                for (int i = 0; i < 64; ++i) {
                    if (driver.run_iteration() == intro::RunState::ended)
                        return;
                }
            } while (monotonic_now() < slice_end && keys.empty());
        } else {
            if (now - next_iteration > backlog_limit)
                next_iteration = now;
            while (next_iteration <= now) {
                if (driver.run_iteration() == intro::RunState::ended)
                    return;
                next_iteration += period;
            }
        }

        now = monotonic_now();
        std::uint64_t const change = driver.surface().change_count();
        bool frame_wanted = redraw || change != drawn_change;
        if (frame_wanted && now >= next_frame) {
            draw(driver);
            drawn_change = change;
            redraw = false;
            frame_wanted = false;
            next_frame = now + frame_period;
        }

        // Wait for whatever comes first: the next iteration, the next frame,
        // the end of the wait for a lone ESC, or a key.
        std::int64_t wake = period == 0 ? now : next_iteration;
        if (frame_wanted)
            wake = std::min(wake, next_frame);
        if (std::optional<std::int64_t> const escape = m_reader.wake_time())
            wake = std::min(wake, *escape);
        std::int64_t const wait = std::max<std::int64_t>(0, wake - monotonic_now());
        timespec const timeout { static_cast<time_t>(wait / nanoseconds_per_second),
            static_cast<long>(wait % nanoseconds_per_second) };
        // Standard input is watched only while keys are to be read: bytes
        // left for the shell must not wake the loop again and again.
        bool const watch_keys = m_keyboard && !m_reader.done() && keys.size() < intro::KeyQueue::capacity;
        pollfd watched { watch_keys ? g_terminal.input : -1, POLLIN, 0 };
        int const ready = ppoll(&watched, 1, &timeout, nullptr);
        if (ready > 0 && watch_keys) {
            // A hang-up, or readable with nothing to read: once what is left
            // has been read, the input is over.
            bool const hung_up = (watched.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
            bool const empty_read = (watched.revents & POLLIN) != 0 && input.available() == 0;
            m_reader.read_keys(input, monotonic_now(), keys);
            if (!m_reader.done() && (hung_up || empty_read))
                m_reader.end_input(keys);
        }
        if (m_reader.input_ended())
            return;
    }
}

}  // namespace

std::unique_ptr<Host> make_terminal_host(Options const& options)
{
    return std::make_unique<TerminalHost>(options);
}

}  // namespace hosts
