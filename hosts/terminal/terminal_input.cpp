// What the terminal host reads outside the key reader; see terminal_input.h.
#include "hosts/terminal/terminal_input.h"

#include "hosts/common/process.h"
#include "hosts/terminal/terminal_takeover.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace hosts::terminal {

std::int64_t nanoseconds_now(MonotonicClock& clock)
{
    return std::chrono::duration_cast<Nanoseconds>(clock.now().time_since_epoch()).count();
}

// A failed query counts as nothing waiting, so a caller that limits its read to this count skips
// the read instead of blocking.
std::size_t bytes_waiting(int descriptor)
{
    int count = 0;
    if (ioctl(descriptor, FIONREAD, &count) != 0 || count < 0)
        return 0;
    return static_cast<std::size_t>(count);
}

// Bytes already taken from the terminal go out before the descriptor is read, which keeps keys in
// the order they were typed.
std::optional<std::uint8_t> TerminalInput::read_byte()
{
    if (!m_early.empty()) {
        auto const byte = static_cast<std::uint8_t>(m_early.front());
        m_early.erase(0, 1);
        return byte;
    }
    if (m_descriptor < 0)
        return std::nullopt;
    for (;;) {
        unsigned char byte = 0;
        ssize_t const got = ::read(m_descriptor, &byte, 1);
        if (got == 1)
            return byte;
        // The byte is waiting, so a retry cannot block.
        if (got < 0 && errno == EINTR)
            continue;
        // End of input and a read error look the same to the caller as no byte.
        return std::nullopt;
    }
}

namespace {

// Waits until `input` has bytes to read or `deadline` comes; a signal
// comes back at once, so that the caller can look whether it asks to stop.
enum class InputWait { readable, interrupted, over };

// The deadline is a point in time, not a length, so a caller that retries after a signal waits
// only for the rest: 40 ms into a 100 ms wait, 60 ms remain.
InputWait wait_for_input(int input, std::int64_t deadline, MonotonicClock& clock)
{
    std::int64_t const wait = deadline - nanoseconds_now(clock);
    // A negative timeout would make ppoll fail with EINVAL.
    if (wait <= 0)
        return InputWait::over;
    timespec const timeout { static_cast<time_t>(wait / nanoseconds_per_second),
        static_cast<long>(wait % nanoseconds_per_second) };
    pollfd watched { input, POLLIN, 0 };
    int const ready = ppoll(&watched, 1, &timeout, nullptr);
    if (ready < 0 && errno == EINTR)
        return InputWait::interrupted;
    // A hang-up without readable bytes ends the wait just as the timeout does.
    if (ready <= 0 || (watched.revents & POLLIN) == 0)
        return InputWait::over;
    return InputWait::readable;
}

}  // namespace

void ask_terminal(int input, AnswerReader& reader, std::string& early_bytes, MonotonicClock& clock)
{
    write_out(terminal_questions_for(std::getenv("TERM")));
    // Set once, before the loop: bytes that trickle in do not extend the wait.
    std::int64_t const deadline = nanoseconds_now(clock) + answer_wait;
    while (!reader.complete() && !stop_requested()) {
        InputWait const waited = wait_for_input(input, deadline, clock);
        if (waited == InputWait::interrupted)
            continue;
        if (waited == InputWait::over)
            break;
        char bytes[512];
        ssize_t const got = ::read(input, bytes, sizeof bytes);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        reader.feed(std::string_view(bytes, static_cast<std::size_t>(got)));
    }
    // With the answers incomplete, the possible start of one stays held in the reader, and the
    // host hands that reader on to LateAnswers.
    early_bytes += reader.take_other_bytes(reader.complete());
}

std::optional<ScreenSize> ask_cursor_report(int input,
    std::function<void(std::string_view received, std::string& terminal_bytes)> const& decode, std::string& early_bytes,
    MonotonicClock& clock)
{
    if (input < 0)
        return std::nullopt;
    write_out(cursor_report_question);
    std::string received;
    std::int64_t const deadline = nanoseconds_now(clock) + cursor_report_wait;
    std::optional<ScreenSize> reported;
    // A screen that sends a flood instead is not asked further.
    constexpr std::size_t most_kept = 4096;
    // The size is checked before each read, so without a decoder at most 4095 + 256 bytes gather.
    while (!reported && !stop_requested() && received.size() < most_kept) {
        InputWait const waited = wait_for_input(input, deadline, clock);
        if (waited == InputWait::interrupted)
            continue;
        if (waited == InputWait::over)
            break;
        char bytes[256];
        // Readable with nothing waiting means the input has ended. With 300 bytes waiting, 256 are
        // read now and 44 in the next round.
        std::size_t const waiting = std::min(bytes_waiting(input), sizeof bytes);
        if (waiting == 0)
            break;
        ssize_t const got = ::read(input, bytes, waiting);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        std::string_view const chunk(bytes, static_cast<std::size_t>(got));
        if (decode)
            decode(chunk, received);
        else
            received += chunk;
        // The search covers everything gathered so far, so a report split over two reads is still
        // found.
        reported = take_cursor_report(received);
    }
    // Keys typed meanwhile are keys.
    early_bytes += received;
    // Empty after a timeout, a stop request or a failed read; the host then keeps the size it had.
    return reported;
}

}  // namespace hosts::terminal
