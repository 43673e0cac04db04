#include "hosts/terminal/key_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using hosts::terminal::KeyReader;
using intro::PcKeystroke;

// Bytes typed at a terminal: `arrive` makes them readable; the end of the
// input comes once `hang_up` is set and all are read.
class TypedBytes final : public KeyReader::Source {
public:
    void arrive(std::string_view bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }
    void hang_up() { m_hung_up = true; }
    std::string left() const { return { m_bytes.begin(), m_bytes.end() }; }

    std::size_t available() override { return m_bytes.size() + (m_hung_up ? 1 : 0); }
    std::optional<std::uint8_t> read_byte() override
    {
        if (m_bytes.empty())
            return std::nullopt;
        auto const byte = static_cast<std::uint8_t>(m_bytes.front());
        m_bytes.pop_front();
        return byte;
    }

private:
    std::deque<char> m_bytes;
    bool m_hung_up = false;
};

std::vector<PcKeystroke> taken(intro::KeyQueue& keys)
{
    std::vector<PcKeystroke> all;
    while (std::optional<PcKeystroke> const key = keys.take())
        all.push_back(*key);
    return all;
}

constexpr PcKeystroke key_x { 'x', 0x2D };
constexpr PcKeystroke key_escape { 0x1B, 0x01 };
constexpr PcKeystroke key_up { 0xE0, 0x48 };
constexpr std::int64_t ms = 1'000'000;

TEST(TerminalKeyReader, KeysAfterTheEndingOneStayUnread)
{
    struct Case {
        char const* typed;
        std::vector<PcKeystroke> queued;
        char const* left;
    };
    Case const cases[] = {
        { "xy", { key_x }, "y" },
        { "\x1b[Ax", { key_up }, "x" },
        { "\x1b"
          "x"
          "yz",
            { { 0, 0x2D } }, "yz" },  // Alt+x
        // U+00B2 is code page 437's 253, a keystroke the intro's poll
        // passes over: reading goes on to the next one.
        { "\xc2\xb2xy", { { 253, 0 }, key_x }, "y" },
    };
    for (Case const& c : cases) {
        TypedBytes terminal;
        terminal.arrive(c.typed);
        KeyReader reader;
        intro::KeyQueue keys;
        reader.read_keys(terminal, 0, keys);
        EXPECT_EQ(taken(keys), c.queued) << c.typed;
        EXPECT_EQ(terminal.left(), c.left) << c.typed;
        EXPECT_TRUE(reader.done());
        // Once done it reads nothing more.
        reader.read_keys(terminal, 100 * ms, keys);
        EXPECT_EQ(terminal.left(), c.left) << c.typed;
        EXPECT_TRUE(keys.empty());
    }
}

TEST(TerminalKeyReader, ALoneEscapeWaitsForTheRestOfASequence)
{
    TypedBytes terminal;
    KeyReader reader;
    intro::KeyQueue keys;

    // The rest of the sequence comes within the wait: one key, Up.
    terminal.arrive("\x1b");
    reader.read_keys(terminal, 0, keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(reader.wake_time(), KeyReader::escape_wait);
    terminal.arrive("[A");
    reader.read_keys(terminal, 10 * ms, keys);
    EXPECT_EQ(taken(keys), std::vector { key_up });
    EXPECT_EQ(reader.wake_time(), std::nullopt);

    // Nothing comes: Esc once the wait is over, not before.
    KeyReader second;
    terminal.arrive("\x1b");
    second.read_keys(terminal, 50 * ms, keys);
    second.read_keys(terminal, 50 * ms + KeyReader::escape_wait - 1, keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_FALSE(second.done());
    second.read_keys(terminal, 50 * ms + KeyReader::escape_wait, keys);
    EXPECT_EQ(taken(keys), std::vector { key_escape });
    EXPECT_TRUE(second.done());
}

TEST(TerminalKeyReader, ASequenceCutAtTheEndOfABurstWaitsLongerForItsRest)
{
    // A flood of Ctrl+Up (none of them ends the run) whose reading ran dry
    // in the middle of a key: that key's rest is on its way however late,
    // while a lone ESC typed after the input ran dry is Esc after the usual
    // wait.
    std::string flood;
    for (int i = 0; i < 50; ++i)
        flood += "\x1b[1;5A";
    struct Case {
        char const* name;
        std::vector<std::string> arrivals;  // the input runs dry after each
        std::int64_t wait;
    };
    Case const cases[] = {
        { "cut after ESC [ 1", { flood + "\x1b[1" }, KeyReader::burst_escape_wait },
        { "cut after ESC", { flood + "\x1b" }, KeyReader::burst_escape_wait },
        { "a short burst", { "\x1b[1;5A\x1b[1" }, KeyReader::escape_wait },
        { "Esc after the flood ran dry", { flood, "\x1b" }, KeyReader::escape_wait },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TypedBytes terminal;
        KeyReader reader;
        intro::KeyQueue keys;
        for (std::string const& bytes : c.arrivals) {
            terminal.arrive(bytes);
            reader.read_keys(terminal, 0, keys);
        }
        ASSERT_EQ(reader.wake_time(), c.wait);
        taken(keys);  // the intro takes the queued ones meanwhile
        reader.read_keys(terminal, c.wait - 1, keys);
        EXPECT_EQ(reader.wake_time(), c.wait);
        EXPECT_TRUE(keys.empty());
        // Taken for what it is once the wait is over.
        reader.read_keys(terminal, c.wait, keys);
        EXPECT_EQ(reader.wake_time(), std::nullopt);
    }

    // The rest arrives late, but within the longer wait: still Ctrl+Up, and
    // the run goes on to the q typed after it.
    TypedBytes terminal;
    KeyReader reader;
    intro::KeyQueue keys;
    terminal.arrive(flood + "\x1b[1");
    reader.read_keys(terminal, 0, keys);
    taken(keys);  // the intro takes the queued ones meanwhile
    terminal.arrive(";5Aqz");
    reader.read_keys(terminal, 500 * ms, keys);
    EXPECT_TRUE(reader.done());
    std::vector<PcKeystroke> const queued = taken(keys);
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued.back().char_code, 'q');
    EXPECT_EQ(terminal.left(), "z");
}

TEST(TerminalKeyReader, TheEndOfTheInputEndsTheWait)
{
    TypedBytes terminal;
    KeyReader reader;
    intro::KeyQueue keys;
    terminal.arrive("\x1b");
    reader.read_keys(terminal, 0, keys);
    terminal.hang_up();
    reader.read_keys(terminal, 1 * ms, keys);
    EXPECT_TRUE(reader.input_ended());
    EXPECT_EQ(taken(keys), std::vector { key_escape });

    KeyReader quiet;
    quiet.end_input(keys);
    EXPECT_TRUE(quiet.done());
    EXPECT_TRUE(keys.empty());
}

TEST(TerminalKeyReader, AFullQueueDropsKeysButHoldsTheEndingOne)
{
    struct Case {
        char const* what;
        std::string typed;
    };
    // A paste of Ctrl+Up (a key that does not end the intro), then a key
    // that does, then type-ahead for the shell.
    std::string flood;
    for (int i = 0; i < 2000; ++i)
        flood += "\x1b[1;5A";
    for (Case const& c : { Case { "q", flood + "q" }, Case { "a lone Esc", flood + "\x1b" } }) {
        TypedBytes terminal;
        KeyReader reader;
        intro::KeyQueue keys;
        for (std::size_t i = 0; i < intro::KeyQueue::capacity; ++i)
            keys.push({ 253, 0 });
        terminal.arrive(c.typed);
        reader.read_keys(terminal, 0, keys);
        // The Esc, the last byte of the flood, is the Esc key once the
        // wait for the rest of a cut sequence is over.
        reader.read_keys(terminal, KeyReader::burst_escape_wait + 1, keys);
        terminal.arrive("xyz");
        reader.read_keys(terminal, KeyReader::burst_escape_wait + 2, keys);
        // The flood is read and dropped; the ending key waits for room.
        EXPECT_EQ(terminal.left(), "xyz") << c.what;
        EXPECT_TRUE(reader.waiting_for_room()) << c.what;
        EXPECT_FALSE(reader.done()) << c.what;
        EXPECT_EQ(reader.wake_time(), std::nullopt) << c.what << ": nothing to wake for until there is room";
        EXPECT_EQ(keys.size(), intro::KeyQueue::capacity) << c.what;
        keys.take();
        reader.read_keys(terminal, KeyReader::burst_escape_wait + 3, keys);
        EXPECT_TRUE(reader.done()) << c.what;
        EXPECT_EQ(terminal.left(), "xyz") << c.what << ": type-ahead stays for the shell";
        std::vector<intro::PcKeystroke> const queued = taken(keys);
        ASSERT_FALSE(queued.empty());
        EXPECT_FALSE(intro::key_string_for(queued.back()).empty()) << c.what << ": the ending key is last";
    }
    // The rest of a sequence comes while its wait runs and the queue is
    // full: the key it makes waits for room, and no stale wait is left.
    TypedBytes terminal;
    KeyReader reader;
    intro::KeyQueue keys;
    for (std::size_t i = 0; i < intro::KeyQueue::capacity; ++i)
        keys.push({ 253, 0 });
    terminal.arrive("\x1bO");
    reader.read_keys(terminal, 0, keys);
    ASSERT_TRUE(reader.wake_time().has_value());
    terminal.arrive("P");  // F1
    reader.read_keys(terminal, 1, keys);
    EXPECT_TRUE(reader.waiting_for_room());
    keys.take();
    reader.read_keys(terminal, 2 * KeyReader::escape_wait, keys);
    EXPECT_TRUE(reader.done());
    EXPECT_EQ(reader.wake_time(), std::nullopt);
}

}  // namespace
