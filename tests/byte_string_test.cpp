// The intro's strings: counts, clamping, refusals and value semantics.
#include "display/run_time_error.h"
#include "intro/byte_string.h"

#include <gtest/gtest.h>

using intro::ByteString;

namespace {

TEST(ByteString, LeftAndRightParts)
{
    ByteString const text { "abcdef" };
    struct Case {
        std::int16_t count;
        char const* left;
        char const* right;
    };
    // Count 4 makes the parts overlap, yet each keeps to its own end. A count of 200 is clamped to
    // the six bytes there are.
    for (Case const c : { Case { 0, "", "" }, Case { 1, "a", "f" }, Case { 4, "abcd", "cdef" },
             Case { 6, "abcdef", "abcdef" }, Case { 200, "abcdef", "abcdef" } }) {
        EXPECT_EQ(intro::left_part(text, c.count).view(), c.left) << c.count;
        EXPECT_EQ(intro::right_part(text, c.count).view(), c.right) << c.count;
    }
    EXPECT_TRUE(intro::left_part(ByteString {}, 5).empty());
    EXPECT_TRUE(intro::right_part(ByteString {}, 0).empty());
}

TEST(ByteString, NegativeCountIsRefused)
{
    ByteString const text { "abc" };
    // Both functions have the same signature, so one list of pointers can hold them.
    for (auto const part : { &intro::left_part, &intro::right_part }) {
        try {
            part(text, -1);
            // Reached only when the call returns; without it a missing exception would go
            // unnoticed.
            ADD_FAILURE() << "negative count accepted";
        } catch (display::RunTimeError const& error) {
            EXPECT_EQ(error.number(), display::RunTimeErrorNumber::illegal_function_call);
        }
    }
}

TEST(ByteString, CopiesAreIndependent)
{
    ByteString original { "NeoN" };
    ByteString copy = original;
    // Assigning to the original after the copy was made would show up in the copy if the two
    // shared their bytes.
    original = ByteString { "x" };
    EXPECT_EQ(copy.view(), "NeoN");
    EXPECT_EQ(intro::text_length(copy), 4);
    EXPECT_EQ(intro::text_length(original), 1);
}

TEST(ByteString, HoldsEveryByteAndRefusesOverlongText)
{
    ByteString const high { "\xB3\x00\xFF" };
    EXPECT_EQ(high.length(), 1);  // a C string stops at the NUL
    std::uint8_t const raw[] = { 0xB3, 0x00, 0xFF };
    // A span carries its own length, so the NUL is a byte like the others and 0xFF after it is
    // kept.
    ByteString const all { std::span<std::uint8_t const> { raw } };
    EXPECT_EQ(all.length(), 3);
    EXPECT_EQ(all[2], 0xFF);
    // 255 bytes is the longest text that fits. One more is refused with an exception, not cut.
    EXPECT_EQ(ByteString(std::string(255, 'x')).length(), 255);
    EXPECT_THROW(ByteString(std::string(256, 'x')), display::RunTimeError);
}

}  // namespace
