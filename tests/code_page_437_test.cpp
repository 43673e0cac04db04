// Texts in UTF-8 turned into code page 437: every form, the look-alikes,
// and the refusals, each naming the character or the length.
#include "intro/banner_typer.h"
#include "intro/code_page_437.h"

#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

intro::TextConversion convert(std::string_view text)
{
    return intro::convert_utf8_text(text, 1, 80);
}

TEST(CodePage437, EveryByteHasOneFormThatConvertsBack)
{
    std::set<char32_t> forms(intro::code_page_437.begin(), intro::code_page_437.end());
    EXPECT_EQ(forms.size(), 256u);
    for (unsigned byte = 1; byte < 256; ++byte) {
        intro::TextConversion const result = convert(test_support::utf8_of(intro::code_page_437[byte]));
        ASSERT_EQ(result.refusal, "") << "byte " << byte;
        ASSERT_EQ(result.text.length(), 1) << "byte " << byte;
        EXPECT_EQ(result.text[0], byte);
    }
}

TEST(CodePage437, TextsConvertCharacterForCharacter)
{
    struct Case {
        std::string_view utf8;
        std::string_view bytes;
    };
    // The conversion is not one to one: sharp s and beta both become 0xE1, so going back from
    // bytes to text can give the other character.
    Case const cases[] = {
        // The default banner, as anyone would type it.
        { "--==>>│NeoN WaSTeLaNDzZ +49-XXXX-XXXXXXXX│<<==--", intro::banner },
        { "Café Zürich", "Caf\x82 Z\x81rich" },
        { "░▒▓█▀▄", "\xB0\xB1\xB2\xDB\xDF\xDC" },
        { "╔═╗║╚╝", "\xC9\xCD\xBB\xBA\xC8\xBC" },
        { "☺♥►⌂", "\x01\x03\x10\x7F" },
        { "ßβ", "\xE1\xE1" },
        // Micro and mu, omega and the ohm sign.
        { "\xC2\xB5\xCE\xBC\xCE\xA9\xE2\x84\xA6", "\xE6\xE6\xEA\xEA" },
        { "a\xC2\xA0z", "a\xFFz" },
    };
    for (Case const& c : cases) {
        intro::TextConversion const result = convert(c.utf8);
        EXPECT_EQ(result.refusal, "") << c.utf8;
        EXPECT_EQ(result.text.view(), c.bytes) << c.utf8;
    }
}

TEST(CodePage437, RefusalsNameTheCharacterOrTheLength)
{
    struct Case {
        // Owns its text, unlike the refusal: the long cases are built from temporary strings, and
        // a view of those would dangle.
        std::string utf8;
        std::string_view refusal;
    };
    // Byte positions count from 1 and name the start of the bad sequence, so two good letters
    // before it give byte 3. The malformed cases are a sequence cut short, an overlong form, a
    // surrogate and a number above U+10FFFF. The 300 characters are more than a ByteString can
    // hold, and still come back as a refusal with the true count.
    Case const cases[] = {
        { "5 €", "holds '€' (U+20AC), which has no code page 437 form" },
        { "hi 😀", "holds '😀' (U+1F600), which has no code page 437 form" },
        // A decomposed accent: the combining mark has no cell of its own,
        // and is named only by its number, as is a mark that would turn
        // the message around.
        { "Cafe\xCC\x81", "holds U+0301, which has no code page 437 form" },
        { "abc\xE2\x80\xAE", "holds U+202E, which has no code page 437 form" },
        { "tab\there", "holds the control character U+0009" },
        { "del\x7F", "holds the control character U+007F" },
        { "\xC2\x85", "holds the control character U+0085" },
        { "\xC3", "is not valid UTF-8 (at byte 1)" },
        { "ab\xC0\xAF", "is not valid UTF-8 (at byte 3)" },
        { "\xED\xA0\x80", "is not valid UTF-8 (at byte 1)" },
        { "\xF4\x90\x80\x80", "is not valid UTF-8 (at byte 1)" },
        { "", "is empty; it must be 1 to 80 characters long" },
        { std::string(81, 'x'), "is 81 characters long; it must be 1 to 80" },
        { std::string(300, 'x'), "is 300 characters long; it must be 1 to 80" },
    };
    for (Case const& c : cases) {
        intro::TextConversion const result = convert(c.utf8);
        EXPECT_EQ(result.refusal, c.refusal) << c.utf8;
        // A refused text yields nothing, not even the part before the bad character.
        EXPECT_TRUE(result.text.empty());
    }
}

TEST(CodePage437, LengthCountsCharactersNotBytes)
{
    // Each of these takes two bytes in UTF-8, so the text is 160 bytes long and would be refused
    // if bytes were counted.
    std::string eighty;
    for (int i = 0; i < 80; ++i)
        eighty += "é";
    intro::TextConversion const result = convert(eighty);
    EXPECT_EQ(result.refusal, "");
    EXPECT_EQ(result.text.length(), 80);
    // A credit line may be empty.
    EXPECT_EQ(intro::convert_utf8_text("", 0, 80).refusal, "");
}

}  // namespace
