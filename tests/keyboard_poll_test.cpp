// The keyboard poll: what each kind of keystroke gives, that a poll takes at
// most one keystroke, and the redirected-input mode.
#include "hosts/keyboard/pc_keyboard.h"
#include "intro/keyboard.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

using intro::PcKeystroke;

namespace {

// Checks the keyboard poll and its queue by pushing hand-made keystrokes and comparing the bytes
// that come back. A keystroke gives one byte for its character, two bytes (zero, then the scan
// code) for a reported extended key, or an empty string although it is consumed. The set of
// reported scan codes is also held against the keyboard translation, by pressing the physical keys
// under the modifier combinations. For redirected input a scripted byte source takes the place of
// the queue, and its read count and leftovers show how much a poll took.
std::string as_text(intro::ByteString const& key)
{
    return std::string(key.view());
}

TEST(PollKey, ResultForEachKindOfKeystroke)
{
    struct Case {
        PcKeystroke key;
        // Built with an explicit length where the result starts with a zero byte, because a plain
        // literal would end there. F1 has scan code 59, which is ';', so its two bytes are 0 and
        // 0x3B.
        std::string expected;
        char const* what;
    };
    std::vector<Case> const cases = {
        { { 13, 0x1C }, "\r", "Enter" },
        { { 27, 0x01 }, "\x1B", "Esc" },
        { { 'a', 0x1E }, "a", "a letter" },
        { { 3, 0x2E }, "\x03", "Ctrl+C" },
        { { 0x84, 0 }, "\x84", "a code page 437 character typed with Alt and the keypad" },
        { { 0, 59 }, std::string("\0;", 2), "F1" },
        { { 0, 140 }, std::string("\0\x8C", 2), "Alt+F12, the last listed scan code" },
        { { 0, 45 }, std::string("\0-", 2), "Alt+X" },
        { { 0, 15 }, std::string("\0\x0F", 2), "Shift+Tab" },
        { { 0, 3 }, std::string("\0\x03", 2), "Ctrl+2" },
        { { 0xE0, 72 }, std::string("\0H", 2), "grey Up: 0xE0 counts as no character code" },
        { { 0xE0, 83 }, std::string("\0S", 2), "grey Delete" },
        { { 0xF0, 71 }, std::string("\0G", 2), "0xF0 counts as no character code" },
        { { 0, 0 }, "", "Ctrl+Break" },
        { { 0xE0, 141 }, "", "Ctrl+Up" },
        { { 0xE0, 145 }, "", "Ctrl+Down" },
        { { 0, 146 }, "", "Ctrl+Insert" },
        { { 0, 0x1C }, "", "Alt+Enter" },
        { { 0, 1 }, "", "Alt+Esc" },
        { { 0, 14 }, "", "Alt+Backspace" },
        { { 0, 74 }, "", "Alt+keypad minus" },
        { { 0, 78 }, "", "Alt+keypad plus" },
        { { 253, 0 }, "", "character code 253" },
    };
    for (Case const& c : cases) {
        // A fresh queue for each case keeps a keystroke left by one case from answering the next.
        // The null second member means that input is not redirected.
        intro::KeyQueue queue;
        queue.push(c.key);
        intro::PollResult const result = intro::poll_key({ &queue, nullptr });
        EXPECT_EQ(as_text(result.key), c.expected) << c.what;
        EXPECT_FALSE(result.end_of_input);
        // This holds for the ignored keystrokes too: if one stayed at the front, it would block
        // those behind it.
        EXPECT_TRUE(queue.empty()) << c.what << ": the keystroke is consumed";
    }
}

// The keystrokes without a character code that the PC keyboard gives for
// `key` under every combination of Shift, Ctrl and Alt.
std::vector<PcKeystroke> extended_keystrokes(keyboard::PhysicalKey key)
{
    std::vector<PcKeystroke> found;
    // The three low bits of the counter stand for Shift, Ctrl and Alt, so 0 to 7 covers the eight
    // combinations; 5, for example, is Shift with Alt.
    for (int held = 0; held < 8; ++held) {
        keyboard::Modifiers const modifiers {
            .shift = (held & 1) != 0, .ctrl = (held & 2) != 0, .alt = (held & 4) != 0
        };
        // Some combinations give no keystroke at all, so the optional is tested first. 0xE0 is let
        // in beside 0 because the poll counts it as no character code.
        if (auto const keystroke = keyboard::translate_key(key, modifiers);
            keystroke && (keystroke->char_code == 0 || keystroke->char_code == 0xE0))
            found.push_back(*keystroke);
    }
    return found;
}

// Looks at the scan code alone, so it only tells something about a keystroke without a character
// code.
bool reported(PcKeystroke key)
{
    return intro::is_reported_scan_code(key.scan_code);
}

TEST(PollKey, ReportsTheExtendedKeysOfTheFirstPcKeyboardServices)
{
    using keyboard::PhysicalKey;
    // Every reported scan code is one that some key gives.
    std::vector<bool> given(256, false);
    // Casting the index to the enumeration relies on the keys being numbered from 0 without gaps.
    for (std::size_t key = 0; key < keyboard::physical_key_count; ++key)
        for (PcKeystroke const keystroke : extended_keystrokes(static_cast<PhysicalKey>(key)))
            given[keystroke.scan_code] = true;
    // Checks one direction only: a reported code must come from some key, while a given code may
    // go unreported, as 141 for Ctrl+Up does. The counter is an int because an eight-bit one would
    // wrap before reaching 256.
    for (int scan = 0; scan < 256; ++scan)
        EXPECT_TRUE(!intro::is_reported_scan_code(static_cast<std::uint8_t>(scan)) || given[scan]) << scan;

    // Alt with a letter or a digit, F1 to F12 with any modifier, and the
    // cursor and editing keys: reported.
    std::vector<PhysicalKey> always { PhysicalKey::f1, PhysicalKey::f10, PhysicalKey::f11, PhysicalKey::f12 };
    // Relies on the 26 letter keys following one another in the enumeration, starting at a; the
    // loop for the digits needs the same of the ten from digit_1.
    for (int i = 0; i < 26; ++i)
        always.push_back(static_cast<PhysicalKey>(static_cast<int>(PhysicalKey::a) + i));
    for (int i = 0; i < 10; ++i)
        always.push_back(static_cast<PhysicalKey>(static_cast<int>(PhysicalKey::digit_1) + i));
    for (PhysicalKey const key : always) {
        SCOPED_TRACE(static_cast<int>(key));
        for (PcKeystroke const keystroke : extended_keystrokes(key))
            EXPECT_TRUE(reported(keystroke)) << "scan code " << int(keystroke.scan_code);
    }
    for (PhysicalKey const key : { PhysicalKey::home, PhysicalKey::up, PhysicalKey::page_up, PhysicalKey::left,
             PhysicalKey::right, PhysicalKey::end, PhysicalKey::down, PhysicalKey::page_down, PhysicalKey::insert,
             PhysicalKey::delete_key }) {
        // Only the plain key is tried, since Ctrl with four of these keys is not reported. The
        // assertion stops the test before an empty optional is read.
        std::optional<PcKeystroke> const plain = keyboard::translate_key(key, {});
        ASSERT_TRUE(plain);
        EXPECT_TRUE(reported(*plain)) << static_cast<int>(key);
    }
    // What only the later keyboards' services added is passed over: Alt
    // with punctuation, Backspace, Enter or Esc, and Ctrl with Up, Down,
    // Insert or Delete.
    for (PhysicalKey const key :
        { PhysicalKey::left_bracket, PhysicalKey::semicolon, PhysicalKey::apostrophe, PhysicalKey::grave,
            PhysicalKey::comma, PhysicalKey::slash, PhysicalKey::backspace, PhysicalKey::enter, PhysicalKey::escape }) {
        std::optional<PcKeystroke> const with_alt = keyboard::translate_key(key, { .alt = true });
        ASSERT_TRUE(with_alt) << static_cast<int>(key);
        EXPECT_FALSE(reported(*with_alt)) << static_cast<int>(key);
    }
    for (PhysicalKey const key : { PhysicalKey::up, PhysicalKey::down, PhysicalKey::insert, PhysicalKey::delete_key }) {
        std::optional<PcKeystroke> const with_ctrl = keyboard::translate_key(key, { .ctrl = true });
        ASSERT_TRUE(with_ctrl) << static_cast<int>(key);
        EXPECT_FALSE(reported(*with_ctrl)) << static_cast<int>(key);
    }
}

TEST(PollKey, TakesAtMostOneKeystrokeAndNeverWaits)
{
    intro::KeyQueue queue;
    EXPECT_TRUE(intro::poll_key({ &queue, nullptr }).key.empty());
    queue.push({ 0, 0 });  // ignored
    queue.push({ 'x', 0x2D });
    queue.push({ 'y', 0x15 });
    // The ignored keystroke uses up this whole poll: three waiting become two, and 'x' comes only
    // with the next call. An empty result therefore does not mean an empty queue.
    EXPECT_TRUE(intro::poll_key({ &queue, nullptr }).key.empty());
    EXPECT_EQ(queue.size(), 2u);
    EXPECT_EQ(as_text(intro::poll_key({ &queue, nullptr }).key), "x");
    // The key typed after the one that ends the run stays queued.
    EXPECT_EQ(queue.size(), 1u);
}

TEST(KeyQueue, KeepsOrderAndDropsWhenFull)
{
    intro::KeyQueue queue;
    // Numbering the entries from 1 tells them apart when they are taken out. The codes have eight
    // bits, so the comparison with i + 1 holds for capacities up to 255.
    for (std::size_t i = 0; i < intro::KeyQueue::capacity; ++i)
        EXPECT_TRUE(queue.push({ static_cast<std::uint8_t>(i + 1), 0 }));
    // A full queue refuses the new keystroke and keeps the old ones: the loop below gets the
    // original codes in order, and 99 does not turn up.
    EXPECT_FALSE(queue.push({ 99, 0 }));
    for (std::size_t i = 0; i < intro::KeyQueue::capacity; ++i)
        EXPECT_EQ(queue.take()->char_code, i + 1);
    EXPECT_FALSE(queue.take());
    // Wrapping around the ring keeps the order.
    queue.push({ 1, 0 });
    queue.push({ 2, 0 });
    EXPECT_EQ(queue.take()->char_code, 1);
    EXPECT_EQ(queue.peek()->char_code, 2);
}

// Hands out the given bytes front to back, then an empty optional for the end of input.
class ScriptedInput final : public intro::ByteInput {
public:
    explicit ScriptedInput(std::deque<std::uint8_t> bytes)
        : m_bytes(std::move(bytes))
    {
    }
    std::optional<std::uint8_t> read_byte() override
    {
        // Counted before the check for emptiness, so a read that meets the end counts as well.
        ++reads;
        if (m_bytes.empty())
            return std::nullopt;
        std::uint8_t const byte = m_bytes.front();
        m_bytes.pop_front();
        return byte;
    }
    int reads = 0;
    std::size_t left() const { return m_bytes.size(); }

private:
    std::deque<std::uint8_t> m_bytes;
};

TEST(PollKey, RedirectedInputReadsOneByteAndIgnoresTheQueue)
{
    intro::KeyQueue queue;
    queue.push({ 'q', 0x10 });
    // The second byte is there to show that it is not read: one must be left after the poll.
    ScriptedInput input({ 0, 'b' });
    intro::PollResult const first = intro::poll_key({ &queue, &input });
    // Any byte, even 0, is a key.
    EXPECT_EQ(as_text(first.key), std::string("\0", 1));
    EXPECT_EQ(input.reads, 1);
    EXPECT_EQ(input.left(), 1u);
    EXPECT_EQ(queue.size(), 1u);

    ScriptedInput empty({});
    intro::PollResult const end = intro::poll_key({ &queue, &empty });
    EXPECT_TRUE(end.end_of_input);
}

TEST(PollKey, NothingWaitingOnlyWhenThePollWouldGiveNothingAndTakeNothing)
{
    // Each input the fast path may skip polls to the empty string with the
    // queue untouched; each other one is not skipped.
    intro::KeyQueue empty_queue;
    intro::KeyQueue waiting;
    waiting.push({ 0, 0x46 });  // Ctrl-Break's code: consumed, yet a keystroke waits
    ScriptedInput redirected({ 'x' });
    struct Case {
        intro::KeyboardInput input;
        bool expected;
    };
    // A null queue must be accepted by both functions, as that case is polled below. Redirected
    // input is not skipped even with an empty queue, since a poll would take a byte from it.
    for (Case const c : { Case { { &empty_queue, nullptr }, true }, Case { { nullptr, nullptr }, true },
             Case { { &waiting, nullptr }, false }, Case { { &empty_queue, &redirected }, false } }) {
        EXPECT_EQ(intro::nothing_waiting(c.input), c.expected);
        if (c.expected) {
            intro::PollResult const poll = intro::poll_key(c.input);
            EXPECT_TRUE(poll.key.empty());
            EXPECT_FALSE(poll.end_of_input);
        }
    }
    // This queue was passed only to nothing_waiting, because cases expected to be false are not
    // polled. One entry left shows that the check looks without taking.
    EXPECT_EQ(waiting.size(), 1u);
}

}  // namespace
