// Keystrokes from the terminal, read without taking more than they need.
//
// The reader takes bytes one at a time, and only as many as the source says
// are waiting, so it never blocks; the decoder turns them into PC
// keystrokes, one key at a time, which go into the intro's key queue. Once a
// keystroke that ends the intro is queued (one whose key string is not
// empty, which is what the intro's poll ends on) the reader takes nothing
// more, so keys typed after it stay in the terminal's input queue for the
// program that runs next. At most the bytes of one key beyond it are lost,
// and only when the decoder needed them to tell where a key ends (ESC ESC x).
//
// A lone ESC may be the Esc key or the start of a sequence: when it is the
// last byte waiting, the reader holds it for `escape_wait` and then takes it
// as the Esc key. The start of a sequence that ends a burst of input (a
// paste, a flood of keys: `burst_bytes` and more read without the input
// running dry) is the part of that burst read so far, its rest on the way:
// that is held for `burst_escape_wait`, so that a delay in the kernel or on
// the line does not turn it into Esc, or ESC [ into Alt+[, and end the run.
//
// A full key queue does not stop the reading (a paste of thousands of keys
// must not stand between the next keystroke and the run): a keystroke that
// does not fit is dropped, as a PC drops it, except one that ends the
// intro, which waits for room, and nothing behind it is read meanwhile.
//
// Pure code: the host supplies the bytes and the clock. Depends on the
// keyboard library's decoder and the intro's key queue.
#pragma once

#include "intro/keyboard.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace hosts::terminal {

class KeyReader {
public:
    class Source {
    public:
        virtual ~Source() = default;
        // Bytes that can be read now without waiting.
        virtual std::size_t available() = 0;
        // One byte, or nothing at the end of the input (end of file, a hang-up).
        virtual std::optional<std::uint8_t> read_byte() = 0;
    };

    // Nanoseconds.
    static constexpr std::int64_t escape_wait = 30'000'000;
    static constexpr std::int64_t burst_escape_wait = 1'000'000'000;
    static constexpr std::size_t burst_bytes = 64;

    // Reads what is waiting and queues the keystrokes it makes. `now` is a
    // monotonic time in nanoseconds.
    void read_keys(Source& source, std::int64_t now, intro::KeyQueue& keys);
    // The input has ended: the bytes held are taken for what they are.
    void end_input(intro::KeyQueue& keys);

    // When the wait for the rest of a sequence runs out, while one runs.
    std::optional<std::int64_t> wake_time() const { return m_escape_deadline; }
    // Nothing more will be read: an ending keystroke is queued or the
    // input ended.
    bool done() const { return m_ending_key_queued || m_input_ended; }
    bool input_ended() const { return m_input_ended; }
    // An ending keystroke is held until the queue has room for it.
    bool waiting_for_room() const { return m_waiting_for_room; }

private:
    // Decodes one key from the bytes held. Returns false when the decoder
    // needs more and may still get it.
    bool decode_one(bool more_may_follow, intro::KeyQueue& keys);

    std::array<std::uint8_t, 32> m_pending {};
    std::size_t m_pending_size = 0;
    std::optional<std::int64_t> m_escape_deadline;
    // Bytes read since the input was last found with none waiting.
    std::size_t m_read_since_dry = 0;
    bool m_ending_key_queued = false;
    bool m_input_ended = false;
    bool m_waiting_for_room = false;
};

}  // namespace hosts::terminal
