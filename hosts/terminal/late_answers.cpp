// The late answers' window; see late_answers.h.
#include "hosts/terminal/late_answers.h"

namespace hosts::terminal {

LateAnswers::LateAnswers(AnswerReader const& reader, std::int64_t start)
    : m_reader(reader)
    , m_until(start + late_answer_wait)
{
}

bool LateAnswers::take(std::string_view received, std::int64_t now, std::string& keys)
{
    if (now >= m_until) {
        // No terminal answers this late: what is held is keys.
        keys += m_reader.take_other_bytes(true);
        m_held_since = 0;
        return true;
    }
    if (!received.empty()) {
        m_reader.feed(received);
        // What is held is held from its last byte on.
        m_held_since = 0;
    }
    bool const waited = m_reader.holding() && m_held_since != 0 && now >= m_reader.release_time(m_held_since, m_until);
    keys += m_reader.take_other_bytes(waited || m_reader.complete());
    m_held_since = m_reader.holding() ? (m_held_since != 0 ? m_held_since : now) : 0;
    if (!m_reader.complete())
        return false;
    m_held_since = 0;
    return true;
}

std::optional<std::int64_t> LateAnswers::wake_time() const
{
    if (m_held_since == 0)
        return std::nullopt;
    return m_reader.release_time(m_held_since, m_until);
}

}  // namespace hosts::terminal
