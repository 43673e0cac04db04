// The terminal host's output (see the header). TerminalOutput is pure code
// over an OutputPort; DescriptorPort depends on POSIX terminal interfaces,
// poll and the process's stop requests.
#include "hosts/terminal/terminal_output.h"

#include "hosts/common/process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace hosts::terminal {

namespace {

// A write reports either a byte count or a negated errno value, so a full terminal shows up as 0
// or as -EAGAIN. Neither counts as a failure.
bool no_room(std::int64_t result)
{
    return result == 0 || result == -EAGAIN || result == -EWOULDBLOCK;
}

// A signal cut a write short before it wrote anything; it can be tried again
// at once, but not for ever.
constexpr int interrupted_retries = 16;

}  // namespace

// Only queues; nothing is written until flush(). The end of each piece is kept as an offset from
// the start of m_queue, sent bytes included, so a partly sent queue can be checked for a cut in
// mid-piece. Text sent after a failure is dropped.
void TerminalOutput::send(std::string_view text)
{
    if (text.empty() || failed())
        return;
    m_queue.append(text);
    m_piece_ends.push_back(m_queue.size());
}

void TerminalOutput::note_no_room()
{
    m_last_no_room = m_port.now();
}

// Writes until the queue is empty or the terminal takes no more. True therefore does not mean that
// everything has gone: pending() tells. False means that a write failed for good, and the queue is
// dropped.
bool TerminalOutput::flush()
{
    if (failed())
        return false;
    int retries = interrupted_retries;
    while (pending()) {
        std::string_view const rest = std::string_view(m_queue).substr(m_sent);
        std::int64_t const written = m_port.write(rest);
        if (written > 0) {
            m_sent += std::min(static_cast<std::size_t>(written), rest.size());
            // Taken in part: the terminal's buffer is full.
            if (pending())
                note_no_room();
            continue;
        }
        // The 16th interruption in one call is treated as no room, so the rest waits for a later
        // flush().
        if (written == -EINTR && --retries > 0)
            continue;
        if (no_room(written) || written == -EINTR) {
            note_no_room();
            return true;
        }
        m_failed = true;
        m_queue.clear();
        m_piece_ends.clear();
        m_sent = 0;
        return false;
    }
    m_queue.clear();
    m_piece_ends.clear();
    m_sent = 0;
    return true;
}

// With pieces of 10 and 5 bytes the ends are 10 and 15: stopping at 10 falls between pieces,
// stopping at 12 falls inside the second. The binary search relies on send() adding ends in rising
// order.
bool TerminalOutput::cut_inside_a_sequence() const
{
    if (m_sent == 0 || !pending())
        return false;
    return !std::binary_search(m_piece_ends.begin(), m_piece_ends.end(), m_sent);
}

std::string TerminalOutput::give_back(std::string_view sequence, std::int64_t deadline)
{
    // Compared with later counts, so the stop request that led here does not end the wait, but a
    // further one does.
    int const stops = m_port.stop_requests();
    // Must be worked out before the queue and its offsets are cleared below.
    bool cancel_first = cut_inside_a_sequence();
    // Behind: what the terminal has not read is picture it need not see.
    if (m_last_no_room && m_port.now() - *m_last_no_room < behind_for) {
        m_port.discard_unread();
        // Discarding may cut the output anywhere, even where the last write ended between pieces.
        cancel_first = true;
    }
    m_queue.clear();
    m_piece_ends.clear();
    m_sent = 0;
    m_last_no_room.reset();
    // An earlier failure does not keep the sequence from being tried, and send() works again
    // afterwards.
    m_failed = false;

    std::string out;
    if (cancel_first)
        out += cancel;
    out += sequence;
    std::string_view rest = out;
    int retries = interrupted_retries;
    while (!rest.empty()) {
        std::int64_t const written = m_port.write(rest);
        if (written > 0) {
            rest.remove_prefix(std::min(static_cast<std::size_t>(written), rest.size()));
            continue;
        }
        if (!no_room(written) && written != -EINTR)
            return std::strerror(static_cast<int>(-written));
        if (m_port.stop_requests() != stops)
            return "a stop signal came while the terminal took no output";
        // Checked after a write attempt, so the sequence is tried at least once even when the
        // deadline has already passed.
        if (m_port.now() >= deadline)
            return "the terminal took no output in time";
        if (written == -EINTR && --retries > 0)
            continue;
        retries = interrupted_retries;
        m_port.wait_for_room(deadline);
    }
    return {};
}

namespace {

// A description of the terminal on `terminal` of this process's own,
// non-blocking; -1 when it cannot be opened again.
int open_own_description(int terminal)
{
    struct stat wanted { };
    if (fstat(terminal, &wanted) != 0 || !S_ISCHR(wanted.st_mode))
        return -1;
    char name[PATH_MAX] = {};
    std::string const through_proc = "/proc/self/fd/" + std::to_string(terminal);
    char const* const by_name = ttyname_r(terminal, name, sizeof name) == 0 ? name : nullptr;
    for (char const* path : { by_name, through_proc.c_str() }) {
        if (!path)
            continue;
        int const descriptor = ::open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        struct stat got { };
        // The name may lead to another device, so the device numbers must match.
        if (fstat(descriptor, &got) == 0 && S_ISCHR(got.st_mode) && got.st_rdev == wanted.st_rdev)
            return descriptor;
        ::close(descriptor);
    }
    return -1;
}

}  // namespace

DescriptorPort::DescriptorPort(int terminal)
{
    m_descriptor = open_own_description(terminal);
    if (m_descriptor >= 0) {
        m_own = true;
        return;
    }
    m_descriptor = terminal;
    int const flags = fcntl(terminal, F_GETFL);
    // The old flags are remembered only if this call changed them; otherwise restore() has nothing
    // to put back.
    if (flags >= 0 && (flags & O_NONBLOCK) == 0 && fcntl(terminal, F_SETFL, flags | O_NONBLOCK) == 0)
        m_borrowed_flags = flags;
}

DescriptorPort::~DescriptorPort()
{
    restore();
    if (m_own)
        ::close(m_descriptor);
}

// Can be called repeatedly: the flags are put back once, then forgotten.
void DescriptorPort::restore()
{
    if (m_borrowed_flags) {
        fcntl(m_descriptor, F_SETFL, *m_borrowed_flags);
        m_borrowed_flags.reset();
    }
}

std::int64_t DescriptorPort::write(std::string_view text)
{
    ssize_t const written = ::write(m_descriptor, text.data(), text.size());
    return written < 0 ? -std::int64_t { errno } : std::int64_t { written };
}

// The result is not needed, as the caller writes again and checks the deadline itself. A wait of
// 1,500,000,000 ns becomes 1 s and 500,000,000 ns.
void DescriptorPort::wait_for_room(std::int64_t deadline)
{
    std::int64_t const wait = std::max<std::int64_t>(0, deadline - now());
    timespec const timeout { static_cast<time_t>(wait / 1'000'000'000), static_cast<long>(wait % 1'000'000'000) };
    pollfd watched { m_descriptor, POLLOUT, 0 };
    ppoll(&watched, 1, &timeout, nullptr);
}

void DescriptorPort::discard_unread()
{
    tcflush(m_descriptor, TCOFLUSH);
}

std::int64_t DescriptorPort::now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int DescriptorPort::stop_requests()
{
    return stop_request_count();
}

}  // namespace hosts::terminal
