// Fuzzes the keystroke path: random PC keystrokes and random key presses
// (PhysicalKey and Modifiers through keyboard::translate_key) go into a
// KeyQueue and come out through intro::poll_key, and random bytes come
// through the redirected-input path.
//
// Checked against a model written from the rules, not from the code:
// - a poll gives nothing, one byte (a character code other than 0, 0xE0,
//   0xF0 and 253), or 0 and a scan code from the reported set;
// - a poll takes at most one keystroke, the oldest, and the queue is a
//   bounded first-in first-out buffer that drops what does not fit;
// - a redirected poll reads exactly one byte, or ends the run at the end of
//   the input, and never looks at the queue;
// - translate_key never reports the internal character code 0xF0.
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "hosts/keyboard/pc_keyboard.h"
#include "intro/keyboard.h"

#include <cstdint>
#include <deque>
#include <optional>

namespace {

using fuzz::check;
using fuzz::fail;

// The scan codes that a key without a character code reports as (0, code).
bool reported(std::uint8_t scan)
{
    static constexpr struct {
        int low, high;
    } ranges[]
        = { { 3, 3 }, { 15, 25 }, { 30, 38 }, { 44, 50 }, { 59, 68 }, { 71, 73 }, { 75, 75 }, { 77, 77 }, { 79, 140 } };
    for (auto const range : ranges) {
        if (scan >= range.low && scan <= range.high)
            return true;
    }
    return false;
}

// What one keystroke must give: empty, one byte, or 0 and a scan code.
struct Expected {
    std::uint8_t length = 0;
    std::uint8_t bytes[2] = {};
};

Expected expected_for(intro::PcKeystroke key)
{
    bool const has_character = key.char_code != 0 && key.char_code != 0xE0 && key.char_code != 0xF0;
    if (has_character)
        return key.char_code == 253 ? Expected {} : Expected { 1, { key.char_code, 0 } };
    if (reported(key.scan_code))
        return Expected { 2, { 0, key.scan_code } };
    return {};
}

void check_result_shape(intro::ByteString const& key)
{
    switch (key.length()) {
    case 0:
        break;
    case 1:
        check(key[0] != 0 && key[0] != 0xE0 && key[0] != 0xF0 && key[0] != 253, "a one-byte result is not a character");
        break;
    case 2:
        check(key[0] == 0 && reported(key[1]), "a two-byte result is not 0 and a reported scan code");
        break;
    default:
        fail("a poll gave more than two bytes");
    }
}

// Redirected input fed from the fuzzer's bytes, counting what was read.
class ScriptedInput final : public intro::ByteInput {
public:
    explicit ScriptedInput(fuzz::FuzzInput& in, std::size_t length)
        : m_in(in)
        , m_left(length)
    {
    }

    std::optional<std::uint8_t> read_byte() override
    {
        ++m_reads;
        if (m_left == 0 || m_in.empty())
            return std::nullopt;
        --m_left;
        ++m_bytes_read;
        m_last = m_in.byte();
        return m_last;
    }

    std::size_t m_reads = 0;
    std::size_t m_bytes_read = 0;
    std::uint8_t m_last = 0;

private:
    fuzz::FuzzInput& m_in;
    std::size_t m_left;
};

struct Harness {
    intro::KeyQueue queue;
    std::deque<intro::PcKeystroke> model;

    void push(intro::PcKeystroke key)
    {
        bool const room = model.size() < intro::KeyQueue::capacity;
        check(queue.push(key) == room, "push did not report whether the key fitted");
        if (room)
            model.push_back(key);
        check(queue.size() == model.size(), "the queue holds a different number of keys than were kept");
    }

    void poll()
    {
        std::size_t const size_before = queue.size();
        intro::PollResult const result = intro::poll_key({ &queue, nullptr });
        check(!result.end_of_input, "the console poll reported the end of the input");
        check_result_shape(result.key);
        if (model.empty()) {
            check(result.key.empty() && queue.empty(), "a poll of the empty queue gave a key");
            return;
        }
        check(queue.size() == size_before - 1, "a poll did not take exactly one keystroke");
        Expected const expected = expected_for(model.front());
        model.pop_front();
        check(result.key.length() == expected.length, "a poll gave a result of the wrong length");
        for (std::int16_t i = 0; i < expected.length; ++i)
            check(result.key[i] == expected.bytes[i], "a poll gave the wrong bytes");
        if (!model.empty())
            check(queue.peek() == model.front(), "the queue lost its order");
    }

    void poll_redirected(fuzz::FuzzInput& in)
    {
        ScriptedInput input(in, in.byte() % 4);
        std::size_t const queued = queue.size();
        for (int i = 0; i < 6; ++i) {
            std::size_t const read_before = input.m_bytes_read;
            intro::PollResult const result = intro::poll_key({ &queue, &input });
            check(queue.size() == queued, "a redirected poll touched the queue");
            check(input.m_reads == static_cast<std::size_t>(i + 1), "a redirected poll did not read exactly once");
            if (result.end_of_input) {
                check(result.key.empty() && input.m_bytes_read == read_before, "the end of the input gave a key");
                return;
            }
            check(input.m_bytes_read == read_before + 1, "a redirected poll did not read exactly one byte");
            check(result.key.length() == 1 && result.key[0] == input.m_last,
                "a redirected poll did not give the byte it read");
        }
    }

    void press(fuzz::FuzzInput& in)
    {
        auto const key = static_cast<keyboard::PhysicalKey>(in.byte() % keyboard::physical_key_count);
        std::uint8_t const bits = in.byte();
        keyboard::Modifiers const modifiers { (bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0,
            (bits & 16) != 0 };
        std::optional<intro::PcKeystroke> const keystroke = keyboard::translate_key(key, modifiers);
        if (!keystroke)
            return;
        check(keystroke->char_code != 0xF0, "translate_key reported the internal character code 0xF0");
        push(*keystroke);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzz::FuzzInput in(data, size);
    Harness harness;
    while (!in.empty()) {
        switch (in.byte() % 6) {
        case 0:
        case 1: {
            std::uint8_t const char_code = in.byte();
            harness.push({ char_code, in.byte() });
            break;
        }
        case 2:
            harness.press(in);
            break;
        case 3:
        case 4:
            harness.poll();
            break;
        case 5:
            harness.poll_redirected(in);
            break;
        }
    }
    // Draining the queue checks every key still in it.
    while (!harness.model.empty())
        harness.poll();
    harness.poll();
    return 0;
}
