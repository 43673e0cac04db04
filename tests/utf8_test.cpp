// UTF-8 one character at a time: whole characters, what can never become
// one, and the cut-off start a stream reader waits on.
#include "intro/utf8.h"

#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using intro::decode_utf8_front;
using intro::Utf8Status;

// Checks how decode_utf8_front classifies the start of a byte string: a whole character with its
// value and length, a start that more bytes could complete, or bytes that nothing can. A table
// covers chosen edge cases, then a sweep encodes characters with test_support::utf8_of and tries
// each one whole, cut short and cut short with a wrong byte after it.
TEST(Utf8Front, WholeInvalidAndCutOff)
{
    struct Case {
        char const* name;
        std::string bytes;
        Utf8Status status;
        char32_t character;
        std::size_t length;
    };
    // Character and length are compared only for whole characters; the zeros in the other rows are
    // placeholders. In the second row, C3 A4 gives 3 * 64 + 0x24 = 0xE4, and the z after it must
    // not count towards the length.
    Case const cases[] = {
        { "ASCII", "ab", Utf8Status::character, 'a', 1 },
        { "two bytes, more after", "\xC3\xA4z", Utf8Status::character, 0xE4, 2 },
        { "the largest", "\xF4\x8F\xBF\xBF", Utf8Status::character, 0x10FFFF, 4 },
        { "cut-off lead", "\xC3", Utf8Status::incomplete, 0, 0 },
        { "cut-off three", "\xE2\x82", Utf8Status::incomplete, 0, 0 },
        { "cut-off four", "\xF0\x9F\x98", Utf8Status::incomplete, 0, 0 },
        // Known bad at the second byte, before the end: never incomplete.
        { "overlong three, cut off", "\xE0\x80", Utf8Status::invalid, 0, 0 },
        { "surrogate, cut off", "\xED\xA0", Utf8Status::invalid, 0, 0 },
        { "past U+10FFFF, cut off", "\xF4\x90", Utf8Status::invalid, 0, 0 },
        { "overlong two", "\xC0\xAF", Utf8Status::invalid, 0, 0 },
        { "stray continuation", "\x80", Utf8Status::invalid, 0, 0 },
        { "lead then ASCII", "\xE2(\xA1", Utf8Status::invalid, 0, 0 },
        { "byte FF", "\xFF", Utf8Status::invalid, 0, 0 },
        { "lead F5", "\xF5\x80\x80\x80", Utf8Status::invalid, 0, 0 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        intro::Utf8Front const front = decode_utf8_front(c.bytes);
        EXPECT_EQ(front.status, c.status);
        if (c.status == Utf8Status::character) {
            EXPECT_EQ(static_cast<std::uint32_t>(front.character), static_cast<std::uint32_t>(c.character));
            EXPECT_EQ(front.length, c.length);
        }
    }
}

TEST(Utf8Front, EveryCharacterWholeAndEveryPieceOfItIncomplete)
{
    // Every value below 0x1000, then every 61st. The step passes over 0x10FFFF itself, which the
    // table above covers.
    for (char32_t c = 0; c <= 0x10FFFF; c += (c < 0x1000 ? 1 : 61)) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        std::string const bytes = test_support::utf8_of(c);
        // The extra x shows that the length is the character's own and not that of the input.
        intro::Utf8Front const whole = decode_utf8_front(bytes + "x");
        // ASSERT stops at the first bad character instead of reporting thousands.
        ASSERT_EQ(whole.status, Utf8Status::character) << std::hex << static_cast<std::uint32_t>(c);
        ASSERT_EQ(static_cast<std::uint32_t>(whole.character), static_cast<std::uint32_t>(c))
            << std::hex << static_cast<std::uint32_t>(c);
        ASSERT_EQ(whole.length, bytes.size()) << std::hex << static_cast<std::uint32_t>(c);
        // One-byte characters have no shorter piece and skip this loop; a three-byte one is cut
        // after 1 and after 2 bytes.
        for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
            ASSERT_EQ(decode_utf8_front(bytes.substr(0, cut)).status, Utf8Status::incomplete)
                << std::hex << static_cast<std::uint32_t>(c);
            // The piece followed by anything but its rest is invalid.
            ASSERT_EQ(decode_utf8_front(bytes.substr(0, cut) + "x").status, Utf8Status::invalid)
                << std::hex << static_cast<std::uint32_t>(c);
        }
    }
    // Surrogates, encoded as if they were characters, are invalid.
    EXPECT_EQ(decode_utf8_front(test_support::utf8_of(0xD800)).status, Utf8Status::invalid);
    EXPECT_EQ(decode_utf8_front(test_support::utf8_of(0xDFFF)).status, Utf8Status::invalid);
}

}  // namespace
