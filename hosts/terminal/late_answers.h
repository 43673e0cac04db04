// LateAnswers: the answers of a terminal that had not answered the
// questions at the start in time, still taken out of its input for a while.
//
// For `late_answer_wait` after the start, what the terminal sends goes
// through an AnswerReader: the answers are taken out, everything else is
// keys. The start of an answer is held while it may still be one (a slow
// link brings it in pieces), until AnswerReader::release_time. Once the
// answers are complete, or the window has closed, it is done, and what is
// held is keys.
//
// Pure code: the host reads the bytes and supplies the time (nanoseconds on
// the run loop's clock). Depends on the terminal picture's queries.
#pragma once

#include "hosts/terminal_picture/terminal_queries.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hosts::terminal {

class LateAnswers {
public:
    // How long after the start the answers of a terminal that did not answer
    // in time are still looked for in the input.
    static constexpr std::int64_t late_answer_wait = 30'000'000'000;

    // `reader` holds what came in time; the window opens at `start`.
    LateAnswers(AnswerReader const& reader, std::int64_t start);

    // Whether the window is still open at `now`: bytes are still to be read
    // for it.
    bool open_at(std::int64_t now) const { return now < m_until; }
    // Takes `received` (what was read at `now`, maybe nothing) and moves
    // what is no answer to `keys`. Returns true once done: the answers came
    // or the window closed.
    bool take(std::string_view received, std::int64_t now, std::string& keys);
    // Whether it ended with the answers complete.
    bool answered() const { return m_reader.complete(); }
    TerminalAnswers const& answers() const { return m_reader.answers(); }
    // When what is held counts as keys, while something is held.
    std::optional<std::int64_t> wake_time() const;

private:
    AnswerReader m_reader;
    std::int64_t m_until;
    // Since when it holds what may start an answer; 0 while it holds nothing
    // or what it holds has just grown.
    std::int64_t m_held_since = 0;
};

}  // namespace hosts::terminal
