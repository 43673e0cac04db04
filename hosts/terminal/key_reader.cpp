// The terminal host's key reader (see the header). Pure code: bytes come from
// a Source, time from the caller; depends on the keyboard library's decoder.
#include "hosts/terminal/key_reader.h"

#include "hosts/keyboard/terminal_input_decoder.h"

#include <algorithm>
#include <span>

namespace hosts::terminal {

bool KeyReader::decode_one(bool more_may_follow, intro::KeyQueue& keys)
{
    std::span<std::uint8_t const> const held { m_pending.data(), m_pending_size };
    keyboard::DecodeResult const result = keyboard::decode_terminal_input(held, more_may_follow);
    if (result.need_more)
        return false;
    // A key is decided: no wait for the rest of a sequence runs any more.
    m_escape_deadline.reset();
    // The decoder always takes something from a buffer it has been told is
    // complete; the guard keeps a fault there from spinning forever.
    std::size_t const consumed = std::clamp<std::size_t>(result.consumed, 1, m_pending_size);
    bool const ending = result.key && !intro::key_string_for(*result.key).empty();
    // An ending keystroke waits for room instead of being dropped: the run
    // ends on it, and nothing behind it is read.
    if (ending && keys.size() >= intro::KeyQueue::capacity) {
        m_waiting_for_room = true;
        return false;
    }
    m_waiting_for_room = false;
    std::copy(m_pending.begin() + static_cast<std::ptrdiff_t>(consumed),
        m_pending.begin() + static_cast<std::ptrdiff_t>(m_pending_size), m_pending.begin());
    m_pending_size -= consumed;
    // Any other key that does not fit into a full queue is dropped, as a PC
    // drops it.
    if (result.key && keys.push(*result.key) && ending)
        m_ending_key_queued = true;
    return true;
}

void KeyReader::read_keys(Source& source, std::int64_t now, intro::KeyQueue& keys)
{
    while (!done()) {
        if (m_waiting_for_room) {
            // Decided already; only the room was missing.
            if (keys.size() >= intro::KeyQueue::capacity || !decode_one(false, keys))
                return;
            continue;
        }
        if (m_pending_size > 0) {
            bool const room = m_pending_size < m_pending.size();
            if (decode_one(room, keys)) {
                m_escape_deadline.reset();
                continue;
            }
            if (m_waiting_for_room)
                return;
            // The start of a sequence: its rest comes with it if it comes at all.
            if (source.available() > 0) {
                std::optional<std::uint8_t> const byte = source.read_byte();
                if (!byte) {
                    end_input(keys);
                    return;
                }
                m_pending[m_pending_size++] = *byte;
                ++m_read_since_dry;
                continue;
            }
            if (!m_escape_deadline)
                m_escape_deadline = now + (m_read_since_dry >= burst_bytes ? burst_escape_wait : escape_wait);
            m_read_since_dry = 0;
            if (now < *m_escape_deadline)
                return;
            m_escape_deadline.reset();
            decode_one(false, keys);
            continue;
        }
        if (source.available() == 0) {
            m_read_since_dry = 0;
            return;
        }
        std::optional<std::uint8_t> const byte = source.read_byte();
        if (!byte) {
            end_input(keys);
            return;
        }
        m_pending[m_pending_size++] = *byte;
        ++m_read_since_dry;
    }
}

void KeyReader::end_input(intro::KeyQueue& keys)
{
    m_escape_deadline.reset();
    // An ending keystroke still waiting for room when the input ends is
    // dropped as a PC would drop it; the end of the input ends the run.
    while (m_pending_size > 0 && !m_ending_key_queued) {
        if (!decode_one(false, keys)) {
            m_waiting_for_room = false;
            break;
        }
    }
    m_input_ended = true;
}

}  // namespace hosts::terminal
