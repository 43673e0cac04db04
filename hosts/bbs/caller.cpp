#include "hosts/bbs/caller.h"

#include "hosts/bbs/door_file.h"
#include "hosts/bbs/socket_port.h"
#include "hosts/bbs/telnet.h"
#include "hosts/common/host.h"
#include "hosts/common/process.h"
#include "hosts/files/small_file.h"
#include "hosts/messages/message_text.h"
#include "hosts/terminal/terminal_host.h"
#include "hosts/terminal/terminal_link.h"
#include "hosts/terminal/terminal_output.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace hosts::bbs {

namespace {

using terminal::OutputPort;
using terminal::ScreenSize;
using terminal::TerminalLink;

constexpr std::int64_t nanoseconds_per_second = 1'000'000'000;
// How long the start waits for the client's size report.
constexpr std::int64_t size_report_wait = nanoseconds_per_second;
// How long an ASCII-only caller's screen stays without a key.
constexpr std::int64_t plain_screen_time = 10 * nanoseconds_per_second;
// How long a connection under --telnet may take nothing before the system
// gives it up.
constexpr unsigned gone_for_good_milliseconds = 10'000;

std::int64_t now_nanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Refusal {
    int status;
    std::string message;
};

bool is_open(int descriptor)
{
    return descriptor >= 0 && fcntl(descriptor, F_GETFD) != -1;
}

bool is_socket(int descriptor)
{
    struct stat status { };
    return fstat(descriptor, &status) == 0 && S_ISSOCK(status.st_mode);
}

// Whether two descriptors are the same open file (standard error that is
// the caller's connection under inetd).
bool same_file(int a, int b)
{
    struct stat first {
    }, second {};
    return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

// A terminal's keys one at a time, unechoed, with no signal keys, for the
// run; given back as found.
class CallerTerminalMode {
public:
    explicit CallerTerminalMode(int descriptor)
    {
        if (isatty(descriptor) != 1 || tcgetattr(descriptor, &m_saved) != 0)
            return;
        termios raw = m_saved;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
        raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        if (tcsetattr(descriptor, TCSANOW, &raw) == 0)
            m_descriptor = descriptor;
    }
    ~CallerTerminalMode()
    {
        if (m_descriptor >= 0)
            tcsetattr(m_descriptor, TCSANOW, &m_saved);
    }
    CallerTerminalMode(CallerTerminalMode const&) = delete;
    CallerTerminalMode& operator=(CallerTerminalMode const&) = delete;

private:
    int m_descriptor = -1;
    termios m_saved {};
};

// Writes `bytes` to the caller before the run, waiting for room until
// `deadline` at most.
bool write_before_the_run(OutputPort& port, std::string_view bytes, std::int64_t deadline)
{
    while (!bytes.empty()) {
        std::int64_t const written = port.write(bytes);
        if (written == -EAGAIN || written == -EINTR) {
            if (port.now() >= deadline)
                return false;
            port.wait_for_room(deadline);
            continue;
        }
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Waits up to size_report_wait for the client's answer about its size,
// looking at what it sent without taking it, so every byte (a key too) is
// still there for the run.
std::optional<WindowSize> wait_for_size_report(int descriptor)
{
    std::int64_t const deadline = now_nanoseconds() + size_report_wait;
    char peeked[4096];
    ssize_t seen = 0;
    for (;;) {
        std::int64_t const left = deadline - now_nanoseconds();
        if (left <= 0)
            return std::nullopt;
        auto const left_ms = static_cast<int>(left / 1'000'000 + 1);
        if (seen > 0) {
            // What was seen is all there is so far: a moment for more.
            poll(nullptr, 0, std::min(20, left_ms));
        } else {
            pollfd watched { descriptor, POLLIN, 0 };
            if (poll(&watched, 1, left_ms) <= 0)
                continue;
        }
        ssize_t const got = ::recv(descriptor, peeked, sizeof peeked, MSG_PEEK | MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (got <= 0)
            return std::nullopt;
        if (got == seen)
            continue;
        seen = got;
        TelnetCodec scratch;
        scratch.start();
        std::string keys;
        scratch.feed(std::string_view(peeked, static_cast<std::size_t>(got)), keys);
        bool const refused = scratch.naws_answered() && !scratch.enabled(telnet::naws, false);
        if (scratch.window_size() || refused || !keys.empty() || got == sizeof peeked)
            return scratch.window_size();
    }
}

std::optional<ScreenSize> terminal_size(int descriptor)
{
    winsize size {};
    if (ioctl(descriptor, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
        return std::nullopt;
    return ScreenSize { size.ws_col, size.ws_row };
}

// How the run reaches the caller.
struct Connection {
    int input = -1;
    int output = -1;
    bool telnet = false;
    bool socket = false;
};

struct CallerLink {
    std::unique_ptr<TerminalLink> link;
    // The caller's terminal mode, while the link is in use.
    std::unique_ptr<CallerTerminalMode> mode;
};

CallerLink make_link(Connection const& connection)
{
    CallerLink made;
    auto link = std::make_unique<TerminalLink>();
    link->input_descriptor = connection.input;
    link->output_descriptor = connection.output;
    if (connection.socket) {
        auto port = std::make_unique<SocketPort>(connection.output, connection.telnet);
        SocketPort* const socket = port.get();
        link->output = std::move(port);
        if (connection.telnet) {
            auto codec = std::make_shared<TelnetCodec>();
            // The opening goes out first; a client that takes nothing for a
            // second gets the picture without it.
            socket->queue_raw(codec->start());
            std::int64_t const deadline = now_nanoseconds() + nanoseconds_per_second;
            while (socket->flush_raw() == -EAGAIN && socket->now() < deadline)
                socket->wait_for_room(deadline);
            // The size seen ahead holds until the report itself is read.
            std::optional<WindowSize> const seen_ahead = wait_for_size_report(connection.input);
            link->decode_input = [codec, socket](std::string_view received, std::string& terminal_bytes) {
                codec->feed(received, terminal_bytes);
                socket->queue_raw(codec->replies());
                codec->clear_replies();
                socket->flush_raw();
            };
            link->size = [codec, seen_ahead]() -> std::optional<ScreenSize> {
                if (auto const size = codec->window_size() ? codec->window_size() : seen_ahead)
                    return ScreenSize { size->columns, size->rows };
                return std::nullopt;
            };
        } else {
            link->size = [] { return std::optional<ScreenSize> {}; };
        }
    } else {
        link->output = std::make_unique<terminal::DescriptorPort>(connection.output);
        made.mode = std::make_unique<CallerTerminalMode>(connection.input);
        int const output = connection.output;
        link->size = [output] { return terminal_size(output); };
    }
    made.link = std::move(link);
    return made;
}

// An ASCII-only caller's screen: the board's texts in 7-bit characters.
// Code page 437's lines and corners become | - +, blocks #, other bytes
// past 0x7F ?, the no-break space a space.
std::string ascii_text(std::string_view text)
{
    std::string out;
    for (char const character : text) {
        auto const byte = static_cast<std::uint8_t>(character);
        if (byte >= 0x20 && byte < 0x7F)
            out += character;
        else if (byte == 0xB3 || byte == 0xBA)
            out += '|';
        else if (byte == 0xC4 || byte == 0xCD)
            out += '-';
        else if (byte >= 0xB0 && byte <= 0xB2)
            out += '#';
        else if (byte >= 0xB4 && byte <= 0xDA)
            out += '+';
        else if (byte >= 0xDB && byte <= 0xDF)
            out += '#';
        else if (byte == 0xFF)
            out += ' ';
        else
            out += '?';
    }
    return out;
}

// Shows the plain screen and waits for a key, the end of the input or the
// time; returns the exit status.
int run_plain_screen(CallerLink& caller, intro::BannerTexts const& texts, std::optional<std::chrono::nanoseconds> cap)
{
    TerminalLink& link = *caller.link;
    std::string const screen = "\r\n" + ascii_text(texts.banner.view()) + "\r\n\r\n"
        + ascii_text(texts.credit_line_1.view()) + "\r\n" + ascii_text(texts.credit_line_2.view()) + "\r\n";
    std::int64_t const start = now_nanoseconds();
    if (!write_before_the_run(*link.output, screen, start + 5 * nanoseconds_per_second))
        return 1;
    std::int64_t wait = plain_screen_time;
    if (cap)
        wait = std::min<std::int64_t>(wait, cap->count());
    std::int64_t const deadline = start + wait;
    std::string keys;
    while (!stop_requested()) {
        std::int64_t const left = deadline - now_nanoseconds();
        if (left <= 0)
            break;
        pollfd watched { link.input_descriptor, POLLIN, 0 };
        timespec const timeout { static_cast<time_t>(left / nanoseconds_per_second),
            static_cast<long>(left % nanoseconds_per_second) };
        int const ready = ppoll(&watched, 1, &timeout, nullptr);
        if (ready <= 0)
            continue;
        char bytes[256];
        ssize_t const got = ::read(link.input_descriptor, bytes, sizeof bytes);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            break;
        std::string_view const received(bytes, static_cast<std::size_t>(got));
        if (link.decode_input)
            link.decode_input(received, keys);
        else
            keys.append(received);
        if (!keys.empty())
            break;
    }
    return exit_status_after_stop(0);
}

// How long one of the caller's minutes lasts: a minute, or the test hook's.
std::chrono::nanoseconds minute_length()
{
    if (char const* const hook = std::getenv("BBS_INTRO_TEST_MINUTE"))
        if (auto const length = parse_duration(hook))
            return *length;
    return std::chrono::minutes(1);
}

// Under --telnet the connection is ours: a peer gone for good is given up
// after a while, and standard error, when it is the connection too (inetd
// hands over the socket as 0, 1 and 2), goes nowhere rather than to the
// caller.
void prepare_telnet_connection()
{
    unsigned const timeout = gone_for_good_milliseconds;
    setsockopt(STDIN_FILENO, IPPROTO_TCP, TCP_USER_TIMEOUT, &timeout, sizeof timeout);
    int const on = 1;
    setsockopt(STDIN_FILENO, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    if (same_file(STDERR_FILENO, STDIN_FILENO)) {
        int const nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (nowhere >= 0) {
            dup2(nowhere, STDERR_FILENO);
            ::close(nowhere);
        }
    }
}

std::optional<Refusal> connection_for(BoardSettings const& board, Connection& connection, std::optional<DoorFile>& door)
{
    if (board.telnet) {
        if (!is_socket(STDIN_FILENO))
            return Refusal { 1, "--telnet: standard input is not a network connection" };
        prepare_telnet_connection();
        connection = { STDIN_FILENO, STDIN_FILENO, true, true };
        return std::nullopt;
    }
    // One byte past the largest is enough for the reader to refuse it.
    SmallFile const drop_file = read_small_file(board.door_file, largest_door_file);
    if (!drop_file.failure.empty())
        return Refusal { 2, "cannot read the drop file " + quoted(board.door_file) + ": " + drop_file.failure };
    auto parsed = parse_door_file(drop_file.bytes);
    if (auto const* error = std::get_if<DoorFileError>(&parsed))
        return Refusal { 2, door_file_message(board.door_file, *error) };
    door = std::get<DoorFile>(parsed);
    auto const unusable = [&](std::string const& reason) {
        return Refusal { 1, door_file_message(board.door_file, DoorFileError { 2, reason }) };
    };
    switch (door->comm_type) {
    case CommType::local:
        connection = { STDIN_FILENO, STDOUT_FILENO, false, false };
        break;
    case CommType::telnet:
        if (!is_open(door->handle)) {
            // Bridged through a pseudo-terminal onto standard input and output.
            connection = { STDIN_FILENO, STDOUT_FILENO, false, false };
            break;
        }
        if (!is_socket(door->handle))
            return unusable("handle " + std::to_string(door->handle) + " is open but not a socket");
        connection = { door->handle, door->handle, true, true };
        break;
    case CommType::serial:
        if (!is_open(door->handle))
            return unusable("the serial line's handle " + std::to_string(door->handle) + " is not open");
        connection = { door->handle, door->handle, false, is_socket(door->handle) };
        break;
    }
    return std::nullopt;
}

}  // namespace

int run_for_caller(
    BoardSettings const& board, TerminalSettings terminal, RunSettings run, intro::BannerTexts const& texts)
{
    install_stop_signals();
    Connection connection;
    std::optional<DoorFile> door;
    if (std::optional<Refusal> const refusal = connection_for(board, connection, door)) {
        write_standard_error("bbs-intro: " + refusal->message + "\n");
        return refusal->status;
    }
    if (terminal.charset == TerminalCharset::automatic)
        terminal.charset = TerminalCharset::cp437;
    if (door) {
        std::chrono::nanoseconds const time_left = minute_length() * door->minutes_left;
        // No time left at all: the first picture, and the end.
        std::chrono::nanoseconds const cap = std::max<std::chrono::nanoseconds>(time_left, std::chrono::nanoseconds(1));
        run.duration = run.duration ? std::min(*run.duration, cap) : cap;
    }
    CallerLink caller = make_link(connection);
    if (door && door->emulation == 0)
        return run_plain_screen(caller, texts, run.duration);
    std::unique_ptr<Host> host = make_terminal_host(terminal, std::move(caller.link));
    std::string reason;
    if (!host->open(reason)) {
        write_standard_error("bbs-intro: cannot draw for the caller: " + reason + "\n");
        return 1;
    }
    return run_intro(*host, run, texts);
}

}  // namespace hosts::bbs
