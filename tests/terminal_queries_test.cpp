#include "hosts/terminal_picture/terminal_queries.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using hosts::terminal::AnswerReader;
using hosts::terminal::TerminalAnswers;

struct AnswerCase {
    char const* what;
    // Each piece is one feed call, so a cut may fall inside a sequence: "6;2" followed by "0;10t"
    // has to give a height of 20, not 2.
    std::vector<std::string_view> pieces;  // as the reads bring them
    bool complete;
    bool sixel;
    bool kitty_graphics;
    bool kitty_keyboard;
    // The answer gives the height first: ESC [ 6 ; 17 ; 9 t is a cell 9 wide and 17 high. Both
    // stay 0 when no size is reported.
    int cell_width;
    int cell_height;
    std::string_view other;
    // Last and defaulted, so that only cases about registers need to name it. In ?1;0;1024S the
    // middle 0 means success and 1024 is the count; a middle 3 is a refusal and leaves 0.
    int colour_registers = 0;
};

TEST(TerminalQueries, AnswersAreReadAndKeysKept)
{
    AnswerCase const cases[] = {
        { "xterm as a VT340: sixel, a cell size", { "\x1b[6;17;9t\x1b[?63;1;2;4;6;9;15;16;22;28c" }, true, true, false,
            false, 9, 17, "" },
        { "xterm with 1024 colour registers", { "\x1b[6;17;9t\x1b[?1;0;1024S\x1b[?63;1;4c" }, true, true, false, false,
            9, 17, "", 1024 },
        { "colour registers refused", { "\x1b[?1;3;0S\x1b[?63;4c" }, true, true, false, false, 0, 0, "", 0 },
        { "xterm as a VT420: no sixel", { "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c" }, true, false, false, false, 0, 0,
            "" },
        { "kitty, answers cut across reads", { "\x1b_Gi=31;O", "K\x1b\\\x1b[?0u\x1b[6;2", "0;10t\x1b[?62;c" }, true,
            false, true, true, 10, 20, "" },
        { "a kitty graphics error is no", { "\x1b_Gi=31;ENODATA:no\x1b\\\x1b[?62;4c" }, true, true, false, false, 0, 0,
            "" },
        // The 1 in 63;1 is the terminal's class, not attribute 4 or anything else.
        { "attribute 4 only after the class", { "\x1b[?4;1c" }, true, false, false, false, 0, 0, "" },
        { "keys typed meanwhile stay, in order", { "x\x1bOP\x1b[A", "\x1b[?62c\x1b[15~q" }, true, false, false, false,
            0, 0, "x\x1bOP\x1b[A\x1b[15~q" },
        { "Alt+x and a lone Esc",
            { "\x1b"
              "x",
                "\x1b" },
            false, false, false, false, 0, 0, "\x1bx\x1b" },
        { "silence", {}, false, false, false, false, 0, 0, "" },
        { "an answer that never ends goes to the keys", { "\x1b[?62;4" }, false, false, false, false, 0, 0,
            "\x1b[?62;4" },
    };
    // Longer than any answer: keys, whole or in pieces.
    std::string const long_attributes = "\x1b[?" + std::string(300, '1') + ";4c";
    // The string is 306 bytes: one feed, or 44 feeds of which the last has 5 bytes. It is shaped
    // like an attributes answer with a 4 in it, so only its length keeps it from completing the
    // reader.
    for (std::size_t const piece : { long_attributes.size(), std::size_t { 7 } }) {
        AnswerReader reader;
        for (std::size_t start = 0; start < long_attributes.size(); start += piece)
            reader.feed(std::string_view(long_attributes).substr(start, piece));
        EXPECT_FALSE(reader.complete()) << piece;
        EXPECT_EQ(reader.take_other_bytes(), long_attributes) << piece;
    }
    for (AnswerCase const& c : cases) {
        AnswerReader reader;
        // With no pieces, as in the silence case, feed is not called and the checks below see the
        // reader's initial values.
        for (std::string_view const piece : c.pieces)
            reader.feed(piece);
        TerminalAnswers const& answers = reader.answers();
        EXPECT_EQ(reader.complete(), c.complete) << c.what;
        EXPECT_EQ(answers.sixel, c.sixel) << c.what;
        EXPECT_EQ(answers.kitty_graphics, c.kitty_graphics) << c.what;
        EXPECT_EQ(answers.kitty_keyboard, c.kitty_keyboard) << c.what;
        EXPECT_EQ(answers.cell_width, c.cell_width) << c.what;
        EXPECT_EQ(answers.cell_height, c.cell_height) << c.what;
        EXPECT_EQ(answers.colour_registers, c.colour_registers) << c.what;
        // Also returns a sequence still unfinished when the input stops, so a lone Esc or a cut
        // answer is not lost.
        EXPECT_EQ(reader.take_other_bytes(), c.other) << c.what;
    }
}

// A late answer over a slow link: in pieces far apart. Until it is whole,
// what is held must not be let go as keys before the next piece comes.
TEST(TerminalQueries, ALateAnswerInPiecesIsHeldUntilWhole)
{
    using hosts::terminal::late_escape_wait;
    constexpr std::int64_t millisecond = 1'000'000;
    constexpr std::int64_t expected_until = 30'000 * millisecond;
    std::string const answer = "\x1b_Gi=31;OK\x1b\\\x1b[?0u\x1b[6;20;10t\x1b[?62;c";
    struct Case {
        char const* what;
        std::size_t piece;  // bytes
        std::int64_t apart;  // nanoseconds
    };
    Case const cases[] = {
        { "20-byte packets 100 ms apart", 20, 100 * millisecond },
        { "a byte every 30 ms", 1, 30 * millisecond },
        { "a packet every 900 ms", 7, 900 * millisecond },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        AnswerReader reader;
        std::int64_t now = 0;
        std::int64_t held_since = 0;
        for (std::size_t start = 0; start < answer.size(); start += c.piece) {
            if (reader.holding()) {
                EXPECT_GT(reader.release_time(held_since, expected_until), now) << "before byte " << start;
            }
            reader.feed(std::string_view(answer).substr(start, c.piece));
            // Held from its last byte on.
            held_since = now;
            EXPECT_EQ(reader.take_other_bytes(false), "") << "after byte " << start;
            now += c.apart;
        }
        EXPECT_TRUE(reader.complete());
        EXPECT_TRUE(reader.answers().kitty_graphics);
        EXPECT_EQ(reader.answers().cell_width, 10);
    }

    // What is held goes to the keys in time: a lone Esc after a second, the
    // start of an answer that never ends when no answer is expected any
    // more.
    struct Held {
        std::string_view bytes;
        std::int64_t release;  // after being held from 5 s on
    };
    Held const held[] = {
        { "\x1b", 5'000 * millisecond + late_escape_wait },
        { "\x1b_Gi=3", expected_until },
        { "\x1b[?6", expected_until },
    };
    for (Held const& h : held) {
        AnswerReader reader;
        reader.feed(h.bytes);
        ASSERT_TRUE(reader.holding()) << h.bytes;
        EXPECT_EQ(reader.release_time(5'000 * millisecond, expected_until), h.release) << h.bytes;
    }
    // Near the end of the window, a lone Esc waits no longer than it.
    AnswerReader late;
    late.feed("\x1b");
    EXPECT_EQ(late.release_time(expected_until - millisecond, expected_until), expected_until);
}

TEST(TerminalQueries, DeviceAttributesComeLast)
{
    // Every other answer must be in before the one the wait ends on.
    std::string_view const questions = hosts::terminal::terminal_questions;
    EXPECT_TRUE(questions.ends_with("\x1b[c"));
    // find gives the first match, so finding it at the last three bytes proves that the question
    // is asked just once.
    EXPECT_EQ(questions.find("\x1b[c"), questions.size() - 3);
    // The Linux console would print an APC string: it is asked the rest.
    for (char const* term : { "linux", "linux-16color" }) {
        std::string_view const asked = hosts::terminal::terminal_questions_for(term);
        EXPECT_EQ(asked.find("\x1b_"), std::string_view::npos) << term;
        EXPECT_TRUE(asked.starts_with("\x1b[?u") && asked.ends_with("\x1b[c")) << term;
    }
    EXPECT_EQ(hosts::terminal::terminal_questions_for("xterm-256color"), questions);
    // A null terminal name gets the full set, as an unknown one does.
    EXPECT_EQ(hosts::terminal::terminal_questions_for(nullptr), questions);
}

TEST(TerminalQueries, MultiplexersAndKeyModes)
{
    EXPECT_TRUE(hosts::terminal::inside_multiplexer("/tmp/tmux-0/default,1,0", "xterm"));
    EXPECT_TRUE(hosts::terminal::inside_multiplexer(nullptr, "screen.xterm-256color"));
    // An empty first argument counts as unset, so here the terminal name alone decides.
    EXPECT_TRUE(hosts::terminal::inside_multiplexer("", "tmux-256color"));
    EXPECT_FALSE(hosts::terminal::inside_multiplexer("", "xterm-kitty"));
    EXPECT_FALSE(hosts::terminal::inside_multiplexer(nullptr, nullptr));
    // What is turned on is turned off: the kitty flags pushed and popped,
    // xterm's meta mode saved and restored.
    EXPECT_EQ(hosts::terminal::key_modes_on(true), "\x1b[>1u");
    EXPECT_EQ(hosts::terminal::key_modes_off(true), "\x1b[<u");
    // The save (s) has to precede the set (h), or the restore at the end would bring back the
    // changed mode.
    EXPECT_EQ(hosts::terminal::key_modes_on(false), "\x1b[?1036s\x1b[?1036h\x1b[>4;2m");
    EXPECT_EQ(hosts::terminal::key_modes_off(false), "\x1b[>4m\x1b[?1036r");
}

}  // namespace
