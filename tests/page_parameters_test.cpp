// The web page's address parameters: what they set, and what is refused.
#include "hosts/web/page_parameters.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using hosts::web::PageSettings;
using hosts::web::parse_page_parameters;

// Each row must be accepted in full. The leading '?' is optional, the order of the parameters
// makes no difference, and an absent parameter keeps its default, here a pace of 250 and a start
// at 0.
TEST(PageParameters, SetThePaceAndTheStartAtBatch)
{
    struct Case {
        char const* query;
        // An empty optional is what "max" gives. It is distinct from 0, which is accepted as a
        // number of its own.
        std::optional<std::uint32_t> pace;
        std::uint64_t start_at;
    };
    // Both upper limits are inclusive: 100000000 for speed and 1000000000 for start-at pass here,
    // and one more of either is refused in the table of bad parameters. Names are decoded as well
    // as values, so "start%2Dat" is matched as "start-at".
    Case const cases[] = {
        { "", 250, 0 },
        { "?", 250, 0 },
        { "?speed=100", 100, 0 },
        { "speed=100", 100, 0 },
        { "?speed=max", std::nullopt, 0 },
        { "?speed=0", 0, 0 },
        { "?speed=1", 1, 0 },
        { "?speed=100000000", 100'000'000, 0 },
        { "?start-at=5000", 250, 5000 },
        { "?start-at=0", 250, 0 },
        { "?start-at=1000000000", 250, 1'000'000'000 },
        { "?start-at=500&speed=0", 0, 500 },
        { "?speed=0&start-at=500", 0, 500 },
        // Percent-encoded as some browsers and links send them.
        { "?speed=%32%35", 25, 0 },
        { "?start%2Dat=7", 250, 7 },
        // The last of a repeated name counts; empty pairs are nothing.
        { "?speed=10&speed=20", 20, 0 },
        { "?&speed=10&&", 10, 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.query);
        auto const parsed = parse_page_parameters(c.query);
        // An empty message is the sign of success. Rows such as "?start-at=0" expect the same
        // values as the defaults, so without this check a refusal would pass unnoticed.
        EXPECT_EQ(parsed.message, "");
        EXPECT_EQ(parsed.settings.iterations_per_second, c.pace);
        EXPECT_EQ(parsed.settings.start_at, c.start_at);
    }
}

TEST(PageParameters, EmbedTheFilterAndWhetherTheSpeedWasGiven)
{
    struct Case {
        char const* query;
        // Tells an explicit "speed=250" from the default pace of 250, which the pace alone cannot
        // do.
        bool speed_given;
        bool embed;
        bool crt;
    };
    Case const cases[] = {
        { "", false, false, false },
        { "?start-at=5", false, false, false },
        { "?speed=250", true, false, false },
        { "?speed=max&embed=1", true, true, false },
        { "?embed=1", false, true, false },
        { "?embed=1&embed=0", false, false, false },
        { "?filter=crt", false, false, true },
        { "?filter=crt&filter=sharp", false, false, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.query);
        auto const parsed = parse_page_parameters(c.query);
        EXPECT_EQ(parsed.message, "");
        EXPECT_EQ(parsed.settings.speed_given, c.speed_given);
        EXPECT_EQ(parsed.settings.embed, c.embed);
        EXPECT_EQ(parsed.settings.crt, c.crt);
    }
}

TEST(PageParameters, BadParametersGiveOneLineAndTheDefaults)
{
    struct Case {
        char const* query;
        // A part of the message, not all of it, so a row may quote just the piece that matters.
        char const* mentioned;
    };
    // '+' decodes to a space before the number is read, hence ' 5' for "+5". 4294967296 is 2^32,
    // which would wrap to a valid 0 if it were narrowed to 32 bits before the range check.
    // "?speed" and "?speed=" get different messages: no value against an empty one. A quoted value
    // is cut after 40 characters, and each control character shows as '?'; the backslash in "?\?'"
    // keeps it from being read as a trigraph.
    Case const cases[] = {
        { "?speed=abc", "invalid speed 'abc'" },
        { "?speed=-1", "invalid speed '-1'" },
        { "?speed=+5", "invalid speed ' 5'" },
        { "?speed=100000001", "invalid speed '100000001'" },
        { "?speed=4294967296", "invalid speed" },
        { "?speed=", "invalid speed ''" },
        { "?speed=MAX", "invalid speed 'MAX'" },
        { "?speed=2.5", "invalid speed '2.5'" },
        { "?speed", "'speed' needs a value" },
        { "?start-at=1e3", "invalid start-at '1e3'" },
        { "?start-at=1000000001", "invalid start-at" },
        { "?start-at=-5", "invalid start-at" },
        { "?startat=5", "unknown parameter 'startat'" },
        { "?duration=0", "invalid duration '0' (expected seconds, more than 0 and at most 8640000)" },
        { "?duration=1.2345", "invalid duration '1.2345'" },
        // The texts are refused as on the command line, naming the
        // character or the length.
        { "?banner=5%E2%82%AC", "banner: the text holds '\xE2\x82\xAC' (U+20AC), which has no code page 437 form" },
        { "?banner=", "banner: the text is empty" },
        { "?credit-line-2=a%09b", "credit-line-2: the text holds the control character U+0009" },
        { "?credit-line-1=xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
            "credit-line-1: the text is 81 characters long" },
        // A good parameter next to a bad one is not taken either.
        { "?speed=0&start-at=x", "invalid start-at 'x'" },
        { "?start-at=10&colour=red", "unknown parameter 'colour'" },
        { "?embed=yes", "invalid embed 'yes' (expected 0 or 1)" },
        { "?embed=", "invalid embed ''" },
        { "?filter=nearest", "invalid filter 'nearest' (expected sharp or crt)" },
        // What is shown of a value stays printable and short.
        { "?speed=%0A%1B", "invalid speed '?\?'" },
        { "?speed=0123456789012345678901234567890123456789012345", "'0123456789012345678901234567890123456789...'" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.query);
        auto const parsed = parse_page_parameters(c.query);
        EXPECT_NE(parsed.message.find(c.mentioned), std::string::npos) << parsed.message;
        EXPECT_TRUE(parsed.message.ends_with("; running with the defaults")) << parsed.message;
        // Holds even for the row whose value decodes to a line feed (%0A).
        EXPECT_EQ(parsed.message.find('\n'), std::string::npos);
        // Compares the whole struct, so a valid "speed=0" ahead of a bad start-at must leave no
        // trace.
        EXPECT_EQ(parsed.settings, PageSettings {});
    }
}

TEST(PageParameters, TextsInUtf8BecomeCodePage437)
{
    // As a browser sends them: UTF-8, percent-encoded, '+' for a space.
    auto const parsed = parse_page_parameters(
        "?banner=%E2%94%82The+Rusty+Modem%E2%94%82&credit-line-1=&credit-line-2=Gr%C3%BC%C3%9Fi");
    EXPECT_EQ(parsed.message, "");
    // The box-drawing bar U+2502 arrives as three UTF-8 bytes and becomes the single byte 0xB3.
    EXPECT_EQ(parsed.settings.texts.banner.view(), "\xB3The Rusty Modem\xB3");
    // An empty credit line is accepted, whereas an empty banner is refused.
    EXPECT_TRUE(parsed.settings.texts.credit_line_1.empty());
    // U+00FC becomes 0x81 and U+00DF becomes 0xE1.
    EXPECT_EQ(parsed.settings.texts.credit_line_2.view(), "Gr\x81\xE1i");
    // Fractions of a second are kept: 2.5 s is 2,500,000,000 ns.
    EXPECT_EQ(parse_page_parameters("?duration=2.5").settings.duration, std::chrono::nanoseconds(2'500'000'000));
    EXPECT_FALSE(parse_page_parameters("").settings.duration.has_value());
    // Without them the intro's own texts stay.
    EXPECT_EQ(parse_page_parameters("?speed=10").settings.texts, intro::BannerTexts {});
}

}  // namespace
