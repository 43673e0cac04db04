// The terminal host: the intro drawn in the terminal on standard output,
// with text cells or, where the terminal shows them, real pixels (sixel
// images or kitty graphics); keys read from the terminal on standard input.
//
// It takes the terminal over (alternate screen, hidden cursor, raw mode with
// signals and flow control off, so Ctrl+C, Ctrl+Z, Ctrl+S and Ctrl+Q are
// keys like any other) and gives it back as it found it however the run
// ends: a key, a run-time error, a stop signal, the end of the input, or the
// process exiting early (an atexit and a terminate handler restore too).
// SIGTSTP from outside gives the terminal back, stops, and on SIGCONT takes
// it again and redraws; SIGWINCH lays the picture out again for the new
// size (screen_layout.h). The size comes from TIOCGWINSZ; where that tells
// nothing, from a cursor-position report after moving to 999;999 (waiting
// at most 250 ms), otherwise it is taken to be 80x25. The colour depth and
// Braille come from --colors, COLORTERM and TERM.
//
// The character set: UTF-8 as above, or code page 437 for ANSI-BBS
// terminals (--charset, by default from the locale): cells only, the 16
// ANSI colours, no questions at the start and no private modes but the
// cursor's visibility, no alternate screen (the screen is left cleared and
// the cursor shown at the top left instead).
//
// At the start, when the keys come from the terminal and the character set
// is UTF-8, it asks the terminal
// what it offers (terminal_queries.h) and waits at most 100 ms for the
// answer: pixels for --graphics auto (kitty graphics first, then sixel;
// never inside tmux or screen, which would have to pass them through), the
// cell size in pixels where TIOCGWINSZ does not tell it, and the kitty
// keyboard protocol. While it runs it asks for unambiguous keys: the kitty
// keyboard protocol's disambiguation where the terminal answered for it,
// otherwise xterm's meta-sends-escape and modified-key reports, so that
// Alt+X arrives as ESC x and not as a character. Each is given back with the
// screen, at the end, on a stop signal and before a suspend.
//
// Pace: the run loop's; the host draws at most 30 frames per second, each
// sent as one write of the cells that changed, and waits in ppoll() on the
// keyboard between the loop's rounds.
//
// Keys come from standard input when it is the terminal, and from /dev/tty
// when standard input is /dev/null or closed.
//
// With a link of the caller's (terminal_link.h) none of the local terminal's
// handling applies: the bytes go to the link's port, the keys come from its
// descriptor, and its size is asked once a round of the run loop.
//
// Limits: the cell picture is not scaled; a screen smaller than 80x24 shows
// one line asking for a larger one instead; the cleared screen takes palette
// colour 0 only on terminals that erase with the current background (nearly
// all do). The pixel picture is scaled to the terminal's pixel area; around
// it the terminal keeps its own background. Pixels need the cell size in
// pixels (TIOCGWINSZ or the answer to CSI 16 t); without it, cells.
//
// This file is the host: opening, the picture, the keys and the waits
// between the loop's rounds. Taking the terminal over and giving it back
// are terminal_takeover.*, the reads at the start (questions, the cursor
// report) terminal_input.*, the late answers' window late_answers.*.
//
// Dependencies: POSIX poll, ioctl (TIOCGWINSZ) and signals, the run loop's
// clock (hosts/common/run_loop.h; a fake one in the tests), the terminal
// picture library and the key reader next to it.
#include "hosts/terminal/terminal_host.h"

#include "hosts/common/process.h"
#include "hosts/common/run_loop.h"
#include "hosts/terminal/key_reader.h"
#include "hosts/terminal/late_answers.h"
#include "hosts/terminal/terminal_input.h"
#include "hosts/terminal/terminal_output.h"
#include "hosts/terminal/terminal_takeover.h"
#include "hosts/terminal_picture/pixel_graphics.h"
#include "hosts/terminal_picture/terminal_queries.h"
#include "hosts/terminal_picture/terminal_renderer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <unistd.h>

namespace hosts {

namespace {

using terminal::DescriptorPort;
using terminal::FrameWriter;
using terminal::g_continued;
using terminal::g_resized;
using terminal::g_suspend_requested;
using terminal::g_terminal;
using terminal::give_terminal_back;
using terminal::KeyReader;
using terminal::nanoseconds_now;
using terminal::nanoseconds_per_second;
using terminal::Picture;
using terminal::ScreenSize;
using terminal::set_job_signal_handlers;
using terminal::TerminalLink;
using terminal::TerminalOutput;
using terminal::write_out;

constexpr std::int64_t frame_period = nanoseconds_per_second / 30;
// 80x25 where no size is told at all.
constexpr ScreenSize untold_size { 80, 25 };

class TerminalHost final : public Host {
public:
    TerminalHost(TerminalSettings const& settings, std::unique_ptr<TerminalLink> link, MonotonicClock& clock)
        : m_clock(clock)
        , m_local(!link)
        , m_link(std::move(link))
        , m_charset(choose_charset(settings.charset))
        , m_graphics_choice(settings.graphics)
        , m_braille(terminal::terminal_has_braille(std::getenv("TERM")))
        , m_writer(m_charset == terminal::Charset::cp437
                  ? terminal::ColourDepth::ansi16
                  : terminal::choose_colour_depth(settings.colours, std::getenv("COLORTERM"), std::getenv("TERM")),
              display::default_palette, m_charset)
    {
        g_terminal.screen_off = cp437() ? terminal::cp437_give_back_screen : terminal::give_back_screen;
    }

    ~TerminalHost() override
    {
        give_terminal_back();
        g_terminal.output = nullptr;
        g_terminal.port = nullptr;
    }

    bool open(std::string& reason) override
    {
        if (!m_local) {
            install_stop_signals();
            terminal::install_last_resort_restore();
            m_input = m_link->input_descriptor;
            m_keyboard = m_input >= 0;
            start_output();
            take_terminal();
            find_size();
            return true;
        }
        if (!standard_output_is_terminal()) {
            reason = "standard output is not a terminal";
            return false;
        }
        if (char const* const term = std::getenv("TERM"); term && std::strcmp(term, "dumb") == 0) {
            reason = "the terminal (TERM=dumb) cannot move the cursor or show colours";
            return false;
        }
        int const keyboard = terminal::keyboard_descriptor();
        if (keyboard < 0 && !standard_input_is_redirected()) {
            reason = "no keyboard: standard input is not a terminal and there is no controlling terminal";
            return false;
        }
        // Keys typed on a terminal that is not this process's controlling
        // terminal (a program started with setsid) go to whatever else reads
        // it, the shell first of all.
        if (keyboard >= 0 && tcgetpgrp(keyboard) < 0 && errno == ENOTTY) {
            reason = "no keyboard: the terminal is not this process's controlling terminal";
            if (keyboard != STDIN_FILENO)
                ::close(keyboard);
            return false;
        }
        // Before the terminal changes: a signal from now on must find the
        // handlers that give it back.
        install_stop_signals();
        terminal::install_last_resort_restore();
        set_job_signal_handlers(true);
        if (keyboard >= 0 && tcgetattr(keyboard, &g_terminal.saved) == 0) {
            g_terminal.input = keyboard;
            m_input = keyboard;
            m_keyboard = true;
        }
        auto port = std::make_unique<DescriptorPort>(STDOUT_FILENO);
        m_descriptor_port = port.get();
        m_link = std::make_unique<TerminalLink>();
        m_link->output_descriptor = port->descriptor();
        m_link->output = std::move(port);
        m_link->input_descriptor = m_input;
        m_link->size = terminal::local_size;
        start_output();
        take_terminal();
        if (m_keyboard && g_terminal.raw_mode)
            find_size();
        // Code page 437 terminals are asked nothing else: they would print
        // the questions.
        if (m_keyboard && g_terminal.raw_mode && !cp437()) {
            terminal::AnswerReader reader;
            terminal::ask_terminal(g_terminal.input, reader, m_early_bytes, m_clock);
            m_answers = reader.answers();
            m_asked = true;
            if (!reader.complete())
                m_late_answers.emplace(reader, time_now());
        }
        choose_graphics();
        set_modes();
        update_size();
        return true;
    }

    // A link's keys come from its own descriptor, whatever standard input is.
    bool keys_from_standard_input() const override { return m_local; }
    bool present(display::GraphicsSurface const& surface, std::uint64_t iterations) override;
    bool poll(intro::KeyQueue& keys) override;
    void wait_until(Clock::time_point deadline, intro::KeyQueue& keys) override;
    std::optional<Clock::time_point> wake_time() const override;

    void abandon() override
    {
        give_terminal_back();
        if (m_local)
            set_job_signal_handlers(false);
        if (m_descriptor_port)
            m_descriptor_port->restore();
    }

    int close(intro::IntroDriver const&, std::uint64_t) override
    {
        std::string const why = give_terminal_back();
        if (m_local)
            set_job_signal_handlers(false);
        if (m_descriptor_port)
            m_descriptor_port->restore();
        if (!m_local) {
            // A caller who hung up, or stopped reading, has seen the intro
            // until leaving; one gone before the first picture has not.
            bool const shown = m_drawn_change.has_value() && !(m_output->failed() && !m_frame_delivered);
            return shown ? 0 : 1;
        }
        if (!why.empty()) {
            write_standard_error("bbs-intro: cannot give the terminal back: " + why + "\n");
            return 1;
        }
        return 0;
    }

private:
    bool cp437() const { return m_charset == terminal::Charset::cp437; }
    std::int64_t time_now() const { return nanoseconds_now(m_clock); }

    // The size when the link does not tell it: what the screen says in a
    // cursor-position report, otherwise 80x25.
    void find_size()
    {
        if (!(m_link->size && m_link->size()))
            if (std::optional<ScreenSize> const reported
                = terminal::ask_cursor_report(m_input, m_link->decode_input, m_early_bytes, m_clock))
                m_screen = *reported;
        update_size();
    }

    void start_output()
    {
        m_output = std::make_unique<TerminalOutput>(*m_link->output);
        g_terminal.port = m_link->output.get();
        g_terminal.output = m_output.get();
        m_frame.reserve(256 * 1024);
    }

    void take_late_answers();
    // Reads a chunk from a link that decodes its input.
    void take_link_input();
    // Takes what the terminal has sent: late answers out, keys into `keys`.
    void read_keys(intro::KeyQueue& keys);

    void take_terminal()
    {
        if (m_keyboard && m_local)
            terminal::take_raw_mode();
        g_terminal.screen_taken = true;
        m_output->send(cp437() ? terminal::cp437_take_screen : terminal::take_screen);
        m_output->flush();
        set_modes();
        update_size();
        m_writer.invalidate();
        if (m_graphics)
            m_graphics->invalidate();
    }

    // The unambiguous-key modes and what gives them back, once the terminal
    // has been asked.
    void set_modes()
    {
        if (!m_asked)
            return;
        if (m_modes_set_for_kitty && *m_modes_set_for_kitty != m_answers.kitty_keyboard && g_terminal.screen_taken)
            write_out(terminal::key_modes_off(*m_modes_set_for_kitty));
        m_modes_set_for_kitty = m_answers.kitty_keyboard;
        std::string off(terminal::key_modes_off(m_answers.kitty_keyboard));
        if (m_graphics && m_graphics->protocol() == terminal::GraphicsProtocol::kitty)
            off += terminal::kitty_delete_images;
        m_modes_off = off;
        g_terminal.modes_off = m_modes_off;
        write_out(terminal::key_modes_on(m_answers.kitty_keyboard));
    }

    void choose_graphics()
    {
        using terminal::GraphicsProtocol;
        if (cp437())
            return;
        std::optional<GraphicsProtocol> protocol;
        switch (m_graphics_choice) {
        case TerminalGraphics::cells:
            break;
        case TerminalGraphics::sixel:
            protocol = GraphicsProtocol::sixel;
            break;
        case TerminalGraphics::kitty:
            protocol = GraphicsProtocol::kitty;
            break;
        case TerminalGraphics::automatic:
            if (terminal::inside_multiplexer(std::getenv("TMUX"), std::getenv("TERM")))
                break;
            if (m_answers.kitty_graphics)
                protocol = GraphicsProtocol::kitty;
            else if (m_answers.sixel)
                protocol = GraphicsProtocol::sixel;
            break;
        }
        if (!protocol || m_graphics)
            return;
        m_graphics = std::make_unique<terminal::GraphicsWriter>(*protocol, display::default_palette);
    }

    void update_size()
    {
        std::optional<ScreenSize> const told = m_link->size ? m_link->size() : std::nullopt;
        // A size not told (now) is the last one known.
        if (told)
            m_screen = *told;
        m_writer.set_terminal_size(m_screen.columns, m_screen.rows);
        if (!m_graphics)
            return;
        winsize size {};
        if (!m_local || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
            size = {};
        int cell_width = size.ws_col ? size.ws_xpixel / size.ws_col : 0;
        int cell_height = size.ws_row ? size.ws_ypixel / size.ws_row : 0;
        if (cell_width == 0 || cell_height == 0) {
            cell_width = m_answers.cell_width;
            cell_height = m_answers.cell_height;
        }
        m_graphics->set_colour_registers(m_answers.colour_registers > 0 ? m_answers.colour_registers : 16);
        m_graphics->set_terminal_size(size.ws_col, size.ws_row, cell_width, cell_height);
    }

    // Gives the terminal back, stops as SIGTSTP's default action does, and
    // takes the terminal again once continued.
    void suspend()
    {
        give_terminal_back();
        terminal::stop_until_continued();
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
            if (m_graphics)
                m_graphics->invalidate();
            redraw = true;
        }
        return redraw;
    }

    // Sends a frame of what changed; only once the last one has gone, so
    // that a slow terminal drops frames rather than piling them up.
    // Returns false while the last one is still going out.
    bool draw(display::GraphicsSurface const& surface)
    {
        if (m_output->pending())
            return false;
        m_frame.clear();
        // Pixels where the terminal's pixel size is known; cells otherwise.
        if (m_graphics && m_graphics->layout().width > 0) {
            m_graphics->write_frame(surface.pixels(), m_frame);
        } else {
            if (cp437())
                terminal::render_cp437_picture(surface.pixels(), surface.palette(), m_picture);
            else
                terminal::render_picture(surface.pixels(), surface.palette(), m_braille, m_picture);
            m_writer.write_frame(m_picture, m_frame);
        }
        m_output->send(m_frame);
        m_output->flush();
        return true;
    }

    MonotonicClock& m_clock;
    // The local terminal, not a link given by the caller.
    bool m_local;
    std::unique_ptr<TerminalLink> m_link;
    // The local link's port, whose descriptor's flags are given back.
    DescriptorPort* m_descriptor_port = nullptr;
    int m_input = -1;
    terminal::Charset m_charset;
    ScreenSize m_screen = untold_size;
    TerminalGraphics m_graphics_choice;
    bool m_braille;
    bool m_keyboard = false;
    bool m_asked = false;
    std::optional<bool> m_modes_set_for_kitty;
    // The answers of a terminal that had not answered in time, still taken
    // out of the input.
    std::optional<terminal::LateAnswers> m_late_answers;
    terminal::TerminalAnswers m_answers;
    std::string m_early_bytes;
    std::string m_modes_off;
    std::unique_ptr<terminal::GraphicsWriter> m_graphics;
    // A picture not drawn yet: a new one held back by the frame rate, or
    // the terminal needs it again.
    bool m_frame_wanted = true;
    std::optional<std::uint64_t> m_drawn_change;
    // Whether a whole frame has gone out.
    bool m_frame_delivered = false;
    std::int64_t m_next_frame = 0;
    FrameWriter m_writer;
    std::unique_ptr<TerminalOutput> m_output;
    KeyReader m_reader;
    Picture m_picture {};
    std::string m_frame;
};

void TerminalHost::read_keys(intro::KeyQueue& keys)
{
    take_late_answers();
    bool const decoded = static_cast<bool>(m_link->decode_input);
    if (decoded)
        take_link_input();
    terminal::TerminalInput input(m_input, m_early_bytes, !m_late_answers && !decoded);
    m_reader.read_keys(input, time_now(), keys);
}

void TerminalHost::take_link_input()
{
    // A chunk at a time, and only while the key reader has few bytes left:
    // a flood stays in the descriptor.
    constexpr std::size_t read_ahead = 512;
    if (m_input < 0 || m_early_bytes.size() >= read_ahead)
        return;
    std::size_t const waiting = std::min(terminal::bytes_waiting(m_input), read_ahead - m_early_bytes.size());
    if (waiting == 0)
        return;
    char bytes[read_ahead];
    ssize_t const got = ::read(m_input, bytes, waiting);
    if (got > 0)
        m_link->decode_input(std::string_view(bytes, static_cast<std::size_t>(got)), m_early_bytes);
}

void TerminalHost::take_late_answers()
{
    if (!m_late_answers)
        return;
    std::int64_t const now = time_now();
    // A little at a time, as the key reader takes them: keys typed after
    // the one that ends the run stay in the terminal for the shell.
    constexpr std::size_t read_ahead = 64;
    char bytes[read_ahead];
    ssize_t got = 0;
    if (m_late_answers->open_at(now) && m_early_bytes.size() < read_ahead) {
        std::size_t const waiting = std::min(terminal::bytes_waiting(m_input), read_ahead - m_early_bytes.size());
        got = waiting > 0 ? ::read(m_input, bytes, waiting) : 0;
    }
    std::string_view const received(bytes, got > 0 ? static_cast<std::size_t>(got) : 0);
    if (!m_late_answers->take(received, now, m_early_bytes))
        return;
    bool const answered = m_late_answers->answered();
    if (answered)
        m_answers = m_late_answers->answers();
    m_late_answers.reset();
    if (!answered)
        return;
    // Answered at last: what it offers is taken up now.
    choose_graphics();
    set_modes();
    update_size();
    m_frame_wanted = true;
}

bool TerminalHost::poll(intro::KeyQueue& keys)
{
    if (handle_job_signals())
        m_frame_wanted = true;
    if (m_keyboard && !m_reader.done()) {
        read_keys(keys);
    }
    // A link's size may come with its input; a new one is a new layout.
    if (!m_local) {
        ScreenSize const before = m_screen;
        update_size();
        if (m_screen != before)
            m_frame_wanted = true;
    }
    return !m_reader.input_ended();
}

bool TerminalHost::present(display::GraphicsSurface const& surface, std::uint64_t)
{
    // What is still going out goes on; a terminal that is gone ends the run.
    if (!m_output->flush())
        return false;
    m_frame_delivered = m_frame_delivered || (m_drawn_change.has_value() && !m_output->pending());
    std::uint64_t const change = surface.change_count();
    if (change != m_drawn_change)
        m_frame_wanted = true;
    std::int64_t const now = time_now();
    if (m_frame_wanted && now >= m_next_frame && draw(surface)) {
        m_drawn_change = change;
        m_frame_wanted = false;
        m_next_frame = now + frame_period;
    }
    return true;
}

std::optional<Clock::time_point> TerminalHost::wake_time() const
{
    std::optional<std::int64_t> wake = m_reader.wake_time();
    if (std::optional<std::int64_t> const flush = m_late_answers ? m_late_answers->wake_time() : std::nullopt)
        wake = std::min(wake.value_or(*flush), *flush);
    // While a frame is still going out, room for it is what wakes the wait.
    if (m_frame_wanted && !m_output->pending())
        wake = std::min(wake.value_or(m_next_frame), m_next_frame);
    if (!wake)
        return std::nullopt;
    return Clock::time_point(Nanoseconds(*wake));
}

// Waits for whatever comes first: the deadline, a key, or room for the
// frame that is going out.
void TerminalHost::wait_until(Clock::time_point deadline, intro::KeyQueue& keys)
{
    std::int64_t const wake = std::chrono::duration_cast<Nanoseconds>(deadline.time_since_epoch()).count();
    std::int64_t const wait = std::max<std::int64_t>(0, wake - time_now());
    timespec const timeout { static_cast<time_t>(wait / nanoseconds_per_second),
        static_cast<long>(wait % nanoseconds_per_second) };
    // Standard input is watched only while keys are to be read: bytes
    // left for the shell must not wake the loop again and again.
    // An ending keystroke waiting for room needs no more bytes: the loop's
    // next round makes the room.
    bool const watch_keys = m_keyboard && !m_reader.done() && !m_reader.waiting_for_room();
    pollfd watched[2] = { { watch_keys ? m_input : -1, POLLIN, 0 },
        { m_output->pending() ? m_link->output_descriptor : -1, POLLOUT, 0 } };
    // A signal that comes after the loop last looked and before the wait
    // starts must still end the wait (held still, the wait has no end): the
    // signals are blocked while their flags are looked at, and ppoll lets
    // them in only while it waits.
    sigset_t blocked;
    sigset_t previous;
    sigemptyset(&blocked);
    for (int const signal_number : { SIGWINCH, SIGTSTP, SIGCONT, SIGINT, SIGTERM, SIGHUP, SIGQUIT })
        sigaddset(&blocked, signal_number);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    if (g_resized || g_suspend_requested || g_continued || stop_requested()) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return;
    }
    int const ready = ppoll(watched, 2, &timeout, &previous);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (ready > 0 && watch_keys && watched[0].revents != 0) {
        // A hang-up, or readable with nothing to read: once what is left
        // has been read, the input is over.
        bool const hung_up = (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        bool const empty_read
            = (watched[0].revents & POLLIN) != 0 && terminal::bytes_waiting(m_input) == 0 && m_early_bytes.empty();
        read_keys(keys);
        if (!m_reader.done() && (hung_up || empty_read))
            m_reader.end_input(keys);
    }
}

}  // namespace

bool locale_is_utf8()
{
    char const* const current = std::setlocale(LC_CTYPE, nullptr);
    std::string const saved = current ? current : "C";
    std::optional<bool> utf8;
    if (std::setlocale(LC_CTYPE, "")) {
        std::string_view const codeset = nl_langinfo(CODESET);
        utf8 = codeset == "UTF-8";
        std::setlocale(LC_CTYPE, saved.c_str());
    }
    if (utf8)
        return *utf8;
    // A locale that is not installed: what its name says.
    for (char const* name : { "LC_ALL", "LC_CTYPE", "LANG" }) {
        char const* const value = std::getenv(name);
        if (!value || !*value)
            continue;
        std::string text(value);
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text.find("utf-8") != std::string::npos || text.find("utf8") != std::string::npos;
    }
    return false;
}

terminal::Charset choose_charset(TerminalCharset choice)
{
    switch (choice) {
    case TerminalCharset::utf8:
        return terminal::Charset::utf8;
    case TerminalCharset::cp437:
        return terminal::Charset::cp437;
    case TerminalCharset::automatic:
        break;
    }
    return locale_is_utf8() ? terminal::Charset::utf8 : terminal::Charset::cp437;
}

std::unique_ptr<Host> make_terminal_host(
    TerminalSettings const& settings, std::unique_ptr<TerminalLink> link, MonotonicClock& clock)
{
    return std::make_unique<TerminalHost>(settings, std::move(link), clock);
}

}  // namespace hosts
