// The window host's diagnosis of a display that cannot be opened (see the
// header).
#include "hosts/window/display_diagnosis.h"

#include "hosts/common/process.h"
#include "hosts/messages/message_text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <netdb.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace hosts::window {

namespace {

// How long the X server has to take the connection and answer its set-up.
constexpr int reply_wait_milliseconds = 5000;
// Doubles as a signal: display_that_does_not_answer compares the result of set_up_connection with
// this text, so no other outcome of that function may be worded the same.
constexpr std::string_view no_answer = "it did not answer";

using WaitClock = std::chrono::steady_clock;

// What is left of the wait that ends at `deadline`, in whole milliseconds.
int milliseconds_left(WaitClock::time_point deadline)
{
    // Rounded up, so that 0.4 ms left still gives poll 1 ms rather than ending the wait early.
    auto const left = std::chrono::ceil<std::chrono::milliseconds>(deadline - WaitClock::now()).count();
    // Never below 0, since poll takes a negative timeout as a wait without end. Once the deadline
    // has passed, poll merely looks at what is ready now.
    return static_cast<int>(std::max<std::int64_t>(0, left));
}

// Connects `descriptor` to `address` within the wait: a host that drops
// the connection's packets is not waited for as long as the system would.
int connect_in_time(int descriptor, sockaddr const* address, socklen_t length, WaitClock::time_point deadline)
{
    // The old flags are kept so that the descriptor can be handed back in the mode it came in. If
    // they cannot be read or changed, a plain blocking connect is the fallback, and the deadline
    // does not apply to it.
    int const flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) < 0)
        return ::connect(descriptor, address, length);
    int result = ::connect(descriptor, address, length);
    // EINPROGRESS means the non-blocking connect has started. The descriptor turns writable when
    // the attempt ends, whether well or badly, so SO_ERROR has to be asked which it was.
    if (result != 0 && errno == EINPROGRESS) {
        pollfd ready { descriptor, POLLOUT, 0 };
        int error = 0;
        socklen_t size = sizeof error;
        int const polled = ::poll(&ready, 1, milliseconds_left(deadline));
        // Poll returns 0 when time runs out and leaves errno alone, so the timeout gets its own
        // code here. display_that_does_not_answer relies on ETIMEDOUT to tell a silent host from
        // one that refuses.
        if (polled == 0)
            error = ETIMEDOUT;
        else if (polled < 0 || ::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
            error = errno;
        result = error == 0 ? 0 : -1;
        errno = error;
    }
    // Putting the flags back may change errno, which the callers read to explain the failure.
    int const error = errno;
    ::fcntl(descriptor, F_SETFL, flags);
    errno = error;
    return result;
}

// Owns one descriptor and closes it on every way out of the scope. It may hold -1, the result of a
// failed connect_to, and then closes nothing. Copying is ruled out because two owners would close
// the same number twice, and by then it could belong to another file.
class Socket {
public:
    explicit Socket(int descriptor)
        : m_descriptor(descriptor)
    {
    }
    ~Socket()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    Socket(Socket const&) = delete;
    Socket& operator=(Socket const&) = delete;
    int get() const { return m_descriptor; }

private:
    int m_descriptor;
};

// Connects to the X server of `display`; the socket, or -1 with errno set.
int connect_to(DisplayName const& display, WaitClock::time_point deadline)
{
    // A local display is reached by socket name and needs no look-up. With number 0 the path is
    // /tmp/.X11-unix/X0.
    if (display.host.empty() || display.host == "unix") {
        std::string const path = "/tmp/.X11-unix/X" + std::to_string(display.number);
        // The abstract name first, as Xlib tries it, then the file.
        for (bool const abstract : { true, false }) {
            // Each attempt gets a fresh socket. When both fail, errno is that of the second, the
            // file's.
            int const descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (descriptor < 0)
                return -1;
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            // An abstract name starts with a zero byte. The address is zeroed, so writing the path
            // from position 1 leaves that byte in place.
            std::size_t const offset = abstract ? 1 : 0;
            std::memcpy(address.sun_path + offset, path.data(), path.size());
            // The length must be exact for the abstract name, where trailing zeros would count as
            // part of the name. For X0 the path has 17 bytes, so 18 of sun_path are used for the
            // abstract name and 17 for the file.
            auto const length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
            if (::connect(descriptor, reinterpret_cast<sockaddr const*>(&address), length) == 0)
                return descriptor;
            // Saved across close, which may set errno itself.
            int const error = errno;
            ::close(descriptor);
            errno = error;
        }
        return -1;
    }
    addrinfo hints {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // X servers listen on TCP at 6000 plus the display number, so display 10 is port 6010.
    std::string const port = std::to_string(6000 + display.number);
    if (int const error = getaddrinfo(display.host.c_str(), port.c_str(), &hints, &found); error != 0) {
        // getaddrinfo reports through its own codes, not errno, so a host that cannot be resolved
        // is given an errno the callers can put into words.
        errno = EHOSTUNREACH;
        return -1;
    }
    int result = -1;
    // Tries the addresses in the order the resolver gave them until one connects. All share the
    // one deadline, so a host with several addresses does not multiply the wait. On failure errno
    // is that of the last attempt.
    for (addrinfo* candidate = found; candidate; candidate = candidate->ai_next) {
        int const descriptor = ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_CLOEXEC, 0);
        if (descriptor < 0)
            break;
        if (connect_in_time(descriptor, candidate->ai_addr, candidate->ai_addrlen, deadline) == 0) {
            result = descriptor;
            break;
        }
        int const error = errno;
        ::close(descriptor);
        errno = error;
    }
    // Kept while the list is freed, for the caller to read.
    int const error = errno;
    freeaddrinfo(found);
    errno = error;
    return result;
}

// The MIT-MAGIC-COOKIE-1 for display `number` from the authority file, if
// there is one.
std::string cookie_for(int number)
{
    std::string path;
    if (char const* const file = std::getenv("XAUTHORITY"); file && *file)
        path = file;
    else if (char const* const home = std::getenv("HOME"); home && *home)
        path = std::string(home) + "/.Xauthority";
    else
        return {};
    // A file that cannot be opened reads as empty, so the result is an empty cookie, as when no
    // entry matches.
    std::ifstream in(path, std::ios::binary);
    std::string const bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t at = 0;
    // Reads one counted string at `at` and moves past it: two length bytes, high byte first, then
    // the content. Bytes 00 12 announce 18 bytes, the length of "MIT-MAGIC-COOKIE-1". It returns
    // false when the file ends too soon, and the loop then gives up, since the next entry can no
    // longer be found.
    auto const field = [&](std::string& out) {
        if (at + 2 > bytes.size())
            return false;
        std::size_t const length
            = static_cast<unsigned char>(bytes[at]) << 8 | static_cast<unsigned char>(bytes[at + 1]);
        at += 2;
        if (at + length > bytes.size())
            return false;
        out.assign(bytes, at, length);
        at += length;
        return true;
    };
    std::string const wanted = std::to_string(number);
    while (at + 2 <= bytes.size()) {
        at += 2;  // the address family
        std::string address, display, name, data;
        if (!field(address) || !field(display) || !field(name) || !field(data))
            break;
        // An entry with an empty display field fits every number. The first match in file order
        // wins.
        if ((display.empty() || display == wanted) && name == "MIT-MAGIC-COOKIE-1")
            return data;
    }
    return {};
}

// X11 set-up fields are filled with zeros to a multiple of 4. The 18 bytes of the protocol name
// get (4 - 2) % 4 = 2 more, while a 16-byte cookie gets (4 - 0) % 4 = 0; the outer remainder
// prevents four needless zeros there.
void append_padded(std::string& out, std::string_view bytes)
{
    out.append(bytes);
    out.append((4 - bytes.size() % 4) % 4, '\0');
}

// Collects exactly `size` bytes, however the stream splits them, polling before each read so that
// a silent server cannot block past the deadline. Timeout, error and end of stream all give false,
// and `out` may then be partly filled.
bool read_fully(int descriptor, char* out, std::size_t size, WaitClock::time_point deadline)
{
    while (size > 0) {
        pollfd ready { descriptor, POLLIN, 0 };
        if (::poll(&ready, 1, milliseconds_left(deadline)) <= 0)
            return false;
        ssize_t const got = ::read(descriptor, out, size);
        if (got <= 0)
            return false;
        out += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// Opens an X11 connection on `socket` the way a client does. An empty
// string when the server accepts it, otherwise why not.
std::string set_up_connection(int socket, int number, WaitClock::time_point deadline)
{
    std::string const cookie = cookie_for(number);
    // Without a cookie both the name and the data are sent empty, which asks to connect without
    // authorization.
    std::string_view const protocol = cookie.empty() ? std::string_view() : "MIT-MAGIC-COOKIE-1";
    auto const u16 = [](std::string& out, std::size_t value) {
        out += static_cast<char>(value & 0xFF);
        out += static_cast<char>(value >> 8 & 0xFF);
    };
    // The letter "l" announces little-endian numbers, which is why u16 writes the low byte first
    // and the reply's length is read that way, whatever the machine's own byte order. The fixed
    // part is 12 bytes; with a 16-byte cookie the request is 12 + 20 + 16 = 48.
    std::string request = "l";
    request += '\0';
    u16(request, 11);
    u16(request, 0);
    u16(request, protocol.size());
    u16(request, cookie.size());
    request.append(2, '\0');
    append_padded(request, protocol);
    append_padded(request, cookie);
    // MSG_NOSIGNAL turns a connection the server has closed into an error; otherwise SIGPIPE would
    // end the process by default.
    if (::send(socket, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
        return std::string("it closed the connection (") + std::strerror(errno) + ")";
    char head[8];
    if (!read_fully(socket, head, sizeof head, deadline))
        return std::string(no_answer);
    auto const status = static_cast<unsigned char>(head[0]);
    // Accepted. The rest of the server's answer is left unread, because the connection served only
    // as a test and the caller closes it.
    if (status == 1)
        return {};
    // The last two header bytes count what follows in units of 4 bytes: 06 00 means 24 bytes more.
    std::size_t const words = static_cast<unsigned char>(head[6]) | static_cast<unsigned char>(head[7]) << 8;
    std::vector<char> rest(words * 4);
    if (!rest.empty() && !read_fully(socket, rest.data(), rest.size(), deadline))
        return "it refused the connection";
    // Failed: the reason's length is in the header; Authenticate: the
    // reason fills the rest.
    std::size_t const length = status == 0 ? static_cast<unsigned char>(head[1]) : rest.size();
    // The length byte comes from the server, so it is capped at what was really received.
    std::string reason(rest.data(), std::min(length, rest.size()));
    // Drops the padding zeros and the line end, so that the reason fits inside a one-line message.
    while (!reason.empty() && (reason.back() == '\0' || reason.back() == '\n' || reason.back() == ' '))
        reason.pop_back();
    return "it refused the connection" + (reason.empty() ? std::string() : ": " + quoted(reason));
}

// How many more file descriptors the process can open, up to `enough`.
int free_descriptors(int enough)
{
    // Counts by really opening descriptors and holding them all until the end; closing each at
    // once would reuse the same slot and prove nothing.
    std::vector<int> opened;
    while (static_cast<int>(opened.size()) < enough) {
        int descriptor = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        // Standard error may itself be closed, leaving nothing to duplicate. The root directory is
        // then opened instead, as it needs no particular file to exist.
        if (descriptor < 0 && errno == EBADF)
            descriptor = ::open("/", O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            break;
        opened.push_back(descriptor);
    }
    for (int const descriptor : opened)
        ::close(descriptor);
    return static_cast<int>(opened.size());
}

}  // namespace

std::string too_few_descriptors(int needed)
{
    if (free_descriptors(needed) >= needed)
        return {};
    // The soft limit is what the message names, since that is the one the process runs into.
    rlimit limit {};
    getrlimit(RLIMIT_NOFILE, &limit);
    return "too few file descriptors left to open a window (the limit is " + std::to_string(limit.rlim_cur) + ")";
}

std::optional<DisplayName> parse_display_name(std::string_view name)
{
    std::size_t const slash = name.find('/');
    // Drops a protocol prefix: "tcp/box:1.0" becomes "box:1.0".
    if (slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    // The last colon separates the number, so a host may hold colons itself: "::1:0" gives host
    // "::1" and number 0.
    std::size_t const colon = name.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    DisplayName display;
    display.host = std::string(name.substr(0, colon));
    std::string_view number = name.substr(colon + 1);
    if (number.starts_with(':'))  // DECnet's "host::0"
        return std::nullopt;
    // The screen is cut off unchecked, as the connection depends on the display alone: ":10.0"
    // gives number 10.
    if (std::size_t const dot = number.find('.'); dot != std::string_view::npos)
        number = number.substr(0, dot);
    // The whole text must be digits. "0x" stops before its end, a number too large for int reports
    // an error, and "-1" parses but is turned down by the sign check.
    auto const [end, error] = std::from_chars(number.data(), number.data() + number.size(), display.number);
    if (number.empty() || error != std::errc {} || end != number.data() + number.size() || display.number < 0)
        return std::nullopt;
    return display;
}

std::string why_no_display()
{
    char const* const x_display = std::getenv("DISPLAY");
    char const* const wayland = std::getenv("WAYLAND_DISPLAY");
    bool const has_x = x_display && *x_display;
    bool const has_wayland = wayland && *wayland;
    if (!has_x && !has_wayland)
        return "no display (DISPLAY and WAYLAND_DISPLAY are not set, and the console offers none)";
    // Only Wayland is named, and nothing here probes it, so there is no reason to offer. When both
    // are set, the X display is the one examined.
    if (!has_x)
        return {};
    std::optional<DisplayName> const display = parse_display_name(x_display);
    if (!display)
        return "DISPLAY " + quoted(x_display) + " is not a display name";
    // A window needs a few descriptors more than the connection (the
    // libraries, the events, the authority file).
    if (std::string const few = too_few_descriptors(16); !few.empty())
        return few;
    errno = 0;
    // One deadline covers both connecting and the set-up, so the two together are held to it
    // rather than each having its own five seconds.
    auto const deadline = WaitClock::now() + std::chrono::milliseconds(reply_wait_milliseconds);
    Socket const socket(connect_to(*display, deadline));
    if (socket.get() < 0) {
        // Another part of the program or system may have taken the descriptors since the count
        // above; this is then not the server's fault and is worded apart.
        if (errno == EMFILE || errno == ENFILE)
            return std::string("no file descriptor left to reach the display (") + std::strerror(errno) + ")";
        return "no X server at DISPLAY " + quoted(x_display) + " (" + std::strerror(errno) + ")";
    }
    std::string const refused = set_up_connection(socket.get(), display->number, deadline);
    if (refused.empty())
        return {};
    return "the X server at DISPLAY " + quoted(x_display) + ": " + refused;
}

std::string display_that_does_not_answer()
{
    char const* const x_display = std::getenv("DISPLAY");
    // An unset or malformed DISPLAY gives an empty string here; why_no_display is the one that
    // words those cases.
    std::optional<DisplayName> const display = x_display ? parse_display_name(x_display) : std::nullopt;
    if (!display)
        return {};
    auto const deadline = WaitClock::now() + std::chrono::milliseconds(reply_wait_milliseconds);
    std::string const silent = "the X server at DISPLAY " + quoted(x_display) + " did not answer in "
        + std::to_string(reply_wait_milliseconds / 1000) + " s";
    errno = 0;
    Socket const socket(connect_to(*display, deadline));
    // Other connect errors come back promptly to the X library too, so they are left for the real
    // open to report.
    if (socket.get() < 0)
        return errno == ETIMEDOUT ? silent : std::string();
    return set_up_connection(socket.get(), display->number, deadline) == no_answer ? silent : std::string();
}

SetAsideStandardError::SetAsideStandardError()
{
    // An anonymous file in memory rather than a pipe: nobody reads until restore, and a full pipe
    // would block the writer.
    m_file = memfd_create("bbs-intro-stderr", MFD_CLOEXEC);
    m_saved = m_file >= 0 ? ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0) : -1;
    // All or nothing: if any step fails, whatever was opened is closed and both members go back to
    // -1. Standard error then stays where it was and restore does nothing.
    if (m_saved < 0 || ::dup2(m_file, STDERR_FILENO) < 0) {
        if (m_saved >= 0)
            ::close(m_saved);
        if (m_file >= 0)
            ::close(m_file);
        m_saved = m_file = -1;
    }
}

SetAsideStandardError::~SetAsideStandardError()
{
    // Harmless after an explicit restore or replay. Text not fetched by then is dropped.
    restore();
}

std::string SetAsideStandardError::restore()
{
    // A negative m_file means nothing is set aside, either because the constructor failed or
    // because restore has already run.
    if (m_file < 0)
        return {};
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
    std::string text;
    char buffer[4096];
    ::lseek(m_file, 0, SEEK_SET);
    // Reading starts from the beginning only because of the seek: descriptor 2 was a duplicate
    // sharing this file's offset, which the writes had moved to their end.
    for (ssize_t got; (got = ::read(m_file, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(m_file);
    // Marks the work as done, so that a second call cannot close numbers that may since have been
    // reused.
    m_saved = m_file = -1;
    return text;
}

void SetAsideStandardError::replay()
{
    // Restoring must come first, or the text would be written back into the file it came from.
    std::string const text = restore();
    if (!text.empty())
        write_all(STDERR_FILENO, text);
}

std::string last_line(std::string_view text)
{
    while (!text.empty()) {
        // Trims blanks and line ends from the end, so trailing empty lines are passed over.
        // Leading blanks of the line found are kept: "a\n  b \r\n" gives "  b".
        std::size_t const end = text.find_last_not_of(" \t\r\n");
        if (end == std::string_view::npos)
            return {};
        text = text.substr(0, end + 1);
        std::size_t const start = text.find_last_of('\n');
        std::string_view const line = start == std::string_view::npos ? text : text.substr(start + 1);
        if (!line.empty())
            return std::string(line);
        text = text.substr(0, start);
    }
    return {};
}

}  // namespace hosts::window
