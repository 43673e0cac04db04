// What the terminal host reads from the terminal outside the key reader:
// the bytes waiting on a descriptor, the key reader's source (keys that
// came in with the answers first), the questions at the start and their
// answers, and the cursor-position report that tells a screen's size.
//
// The waits are bounded by deadlines on the run loop's clock and end early
// on a stop request. Depends on POSIX poll and ioctl (FIONREAD), the
// terminal picture's queries and terminal_takeover.h's write_out.
#pragma once

#include "hosts/common/run_loop.h"
#include "hosts/terminal/key_reader.h"
#include "hosts/terminal_picture/screen_layout.h"
#include "hosts/terminal_picture/terminal_queries.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace hosts::terminal {

inline constexpr std::int64_t nanoseconds_per_second = 1'000'000'000;
// How long the screen has to tell where the cursor is, when nothing else
// tells its size.
inline constexpr std::int64_t cursor_report_wait = 250'000'000;

// Nanoseconds on the run loop's clock.
std::int64_t nanoseconds_now(MonotonicClock& clock);

// Bytes that can be read from `descriptor` now; 0 when it does not tell.
std::size_t bytes_waiting(int descriptor);

// The keyboard's bytes: first those that came in with the terminal's
// answers, then, unless the answers are still being taken out of the input,
// the descriptor's.
class TerminalInput final : public KeyReader::Source {
public:
    TerminalInput(int descriptor, std::string& early_bytes, bool read_descriptor)
        : m_descriptor(read_descriptor ? descriptor : -1)
        , m_early(early_bytes)
    {
    }

    std::size_t available() override { return m_early.size() + (m_descriptor >= 0 ? bytes_waiting(m_descriptor) : 0); }
    std::optional<std::uint8_t> read_byte() override;

private:
    int m_descriptor;
    std::string& m_early;
};

// Asks the terminal what it offers and reads the answers from `input` (in
// raw mode) for at most answer_wait. Bytes that are no answer go to
// `early_bytes`.
void ask_terminal(int input, AnswerReader& reader, std::string& early_bytes, MonotonicClock& clock);

// Asks the screen on `input` where the cursor is (after moving it to
// 999;999) and waits at most cursor_report_wait for the answer, read through
// `decode` when it is set. Whatever else came meanwhile goes to
// `early_bytes`: keys typed meanwhile are keys.
std::optional<ScreenSize> ask_cursor_report(int input,
    std::function<void(std::string_view received, std::string& terminal_bytes)> const& decode, std::string& early_bytes,
    MonotonicClock& clock);

}  // namespace hosts::terminal
