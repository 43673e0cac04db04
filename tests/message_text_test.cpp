// Outside text in one-line messages: quoted, and nothing a terminal acts on
// gets through raw.
#include "hosts/messages/message_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Quoted, WritesOutWhatATerminalWouldActOn)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    std::vector<Case> const cases = {
        { "shot.png", "'shot.png'" }, { "", "''" },
        { "dir/Bild \xC3\xA4.png", "'dir/Bild \xC3\xA4.png'" },  // UTF-8 stays
        { "a\nb", "'a\\nb'" },  // one line
        { "\t\r", "'\\t\\r'" }, { "\x1b]2;owned\x07.png", "'\\x1b]2;owned\\x07.png'" },  // a title-setting sequence
        { "x\x7f", "'x\\x7f'" },
        { "\xC2\x9B"
          "31m",
            "'\\xc2\\x9b31m'" },  // C1 CSI in UTF-8
        { "\x9B"
          "31m",
            "'\\x9b31m'" },  // a lone 8-bit CSI
        { "\xC0\xAF", "'\\xc0\\xaf'" },  // overlong
        { "\xE2\x82", "'\\xe2\\x82'" },  // cut short
        { "it's a\\b", "'it\\'s a\\\\b'" }, { std::string("nul\0byte", 8), "'nul\\x00byte'" },
        // Invisible characters that turn the line around or hide text.
        { "photo\xE2\x80\xAEgnp.exe", "'photo<U+202E>gnp.exe'" },  // right-to-left override
        { "\xE2\x81\xA6x\xE2\x81\xA9", "'<U+2066>x<U+2069>'" },  // isolate and its end
        { "a\xE2\x80\x8B"
          "b\xE2\x80\x8F",
            "'a<U+200B>b<U+200F>'" },  // zero-width space, RLM
        { "\xEF\xBB\xBFspeed", "'<U+FEFF>speed'" },  // byte order mark
        { "\xD8\x9C\xE2\x80\xA8", "'<U+061C><U+2028>'" },  // Arabic letter mark, line separator
        // Visible characters near them stay.
        { "\xE2\x80\x94\xE2\x80\xB0", "'\xE2\x80\x94\xE2\x80\xB0'" },  // em dash, per mille
    };
    for (Case const& c : cases)
        EXPECT_EQ(hosts::quoted(c.text), c.expected) << c.expected;
}

TEST(Printable, KeptAsItIsUnlessATerminalWouldActOnIt)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    std::vector<Case> const cases = {
        { "/home/sysop/.config/bbs-intro/config", "/home/sysop/.config/bbs-intro/config" },
        { "Couldn't find \\ \xC3\xA4", "Couldn't find \\ \xC3\xA4" },  // nothing to act on: as it is
        { "x\x1b]2;owned\x07 not available", "'x\\x1b]2;owned\\x07 not available'" },
        { "it's\n", "'it\\'s\\n'" },  // once quoted, quoted throughout
        { "\xE2\x82", "'\\xe2\\x82'" },
        { "/tmp/\xE2\x80\xAE"
          "fnoc",
            "'/tmp/<U+202E>fnoc'" },
    };
    for (Case const& c : cases)
        EXPECT_EQ(hosts::printable(c.text), c.expected) << c.expected;
}

}  // namespace
