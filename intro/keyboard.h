// The keyboard as the intro sees it, and the poll that reads it.
//
// Hosts put PC keystrokes (as the enhanced keyboard services report them)
// into a KeyQueue; poll_key takes at most one of them per call, without
// waiting. When standard input is not the console, the poll reads one byte
// from a ByteInput instead; the host decides that once, at start.
#pragma once

#include "intro/byte_string.h"
#include "intro/pc_keystroke.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace intro {

// A bounded first-in first-out queue of keystrokes, like the PC's keyboard
// buffer: fixed storage, so pushing and taking never allocate. A keystroke
// pushed into a full queue is dropped.
class KeyQueue {
public:
    static constexpr std::size_t capacity = 32;

    bool push(PcKeystroke key);
    std::optional<PcKeystroke> take();
    std::optional<PcKeystroke> peek() const;
    void clear() { m_size = 0; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

private:
    std::array<PcKeystroke, capacity> m_keys {};
    std::size_t m_first = 0;
    std::size_t m_size = 0;
};

// Redirected standard input: one byte per call, waiting for it if need be;
// nullopt at the end of the input.
class ByteInput {
public:
    virtual ~ByteInput() = default;
    virtual std::optional<std::uint8_t> read_byte() = 0;
};

// Where poll_key reads from. With `redirected` set, bytes come from it and
// the queue is never looked at.
struct KeyboardInput {
    KeyQueue* queue = nullptr;
    ByteInput* redirected = nullptr;
};

struct PollResult {
    ByteString key;  // empty, one byte, or 0 and a scan code
    bool end_of_input = false;  // redirected input is exhausted: end the run
};

// Whether a keystroke without a character code gives (0, scan code).
bool is_reported_scan_code(std::uint8_t scan_code);

// The result of one keystroke taken from the console queue.
ByteString key_string_for(PcKeystroke key);

PollResult poll_key(KeyboardInput input);

// Whether poll_key(input) would give the empty string and consume nothing:
// console input with no keystroke queued. The main loop's fast path.
inline bool nothing_waiting(KeyboardInput input)
{
    return !input.redirected && (!input.queue || input.queue->empty());
}

}  // namespace intro
