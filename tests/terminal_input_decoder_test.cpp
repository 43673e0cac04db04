/*
 * Tables of byte strings, each with the PC keystroke (char code and scan code) it should give, are
 * run through the terminal input decoder, and the code page 437 mapping is checked in both
 * directions. Small helpers build each row, and two parameterised tests run on every row: one
 * decodes the whole buffer, the other feeds each shorter piece of the expected bytes and wants a
 * request for more. Results are compared as text, so a failure can be read. The tests after the
 * tables cover the empty buffer, arbitrary byte pairs behind typical starts, and single character
 * mappings.
 */
#include "hosts/keyboard/terminal_input_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;
using intro::PcKeystroke;
using keyboard::cp437_to_unicode;
using keyboard::decode_terminal_input;
using keyboard::DecodeResult;
using keyboard::unicode_to_cp437;

// Views the text without copying it, so the text must outlive the span. The length comes from the
// view, not from a terminator; that is why the NUL row is written with the sv suffix, as a plain
// "\0" would become an empty view.
std::span<std::uint8_t const> as_bytes(std::string_view text)
{
    return { reinterpret_cast<std::uint8_t const*>(text.data()), text.size() };
}

// Turns a result into text for comparing and for failure messages, such as "consumed 3, E0 48" for
// an up arrow. Two results count as equal when their texts are equal.
std::string describe(DecodeResult const& result)
{
    // A request for more is told apart first; its text carries the consumed count but no key.
    if (result.need_more)
        return "need more (consumed " + std::to_string(result.consumed) + ")";
    std::string text = "consumed " + std::to_string(result.consumed) + ", ";
    if (!result.key)
        return text + "nothing";
    // Two byte codes print as five characters, such as "1B 01", plus the terminator.
    char key[16];
    std::snprintf(key, sizeof key, "%02X %02X", result.key->char_code, result.key->scan_code);
    return text + key;
}

struct DecodeCase {
    // Becomes the last part of the test's name, so it has to be letters, digits or underscores and
    // unique within its table. The same name in two tables, such as CtrlA, is fine because the
    // table's prefix differs.
    char const* name;
    std::string_view bytes;
    // False declares the buffer complete, and that changes the answer: a lone Esc byte is then the
    // Esc key (1B 01), while with true it is the possible start of a sequence and nothing is
    // taken.
    bool more_may_follow;
    // In order: bytes consumed, the key if there is one, and whether more bytes are needed.
    DecodeResult expected;
};

// GoogleTest uses this to print a row when a test fails; without it the struct would be shown as
// raw bytes.
std::ostream& operator<<(std::ostream& os, DecodeCase const& c)
{
    return os << c.name;
}

// The whole buffer is one key.
DecodeCase key(char const* name, std::string_view bytes, std::uint8_t char_code, std::uint8_t scan_code)
{
    return { name, bytes, false, { bytes.size(), PcKeystroke { char_code, scan_code }, false } };
}

// The first `consumed` bytes are one key.
DecodeCase first_key(
    char const* name, std::string_view bytes, std::size_t consumed, std::uint8_t char_code, std::uint8_t scan_code)
{
    // The bytes past `consumed` belong to the next key: "\033[Ax" is four bytes with 3 consumed,
    // and the x must be left alone.
    return { name, bytes, false, { consumed, PcKeystroke { char_code, scan_code }, false } };
}

// The whole buffer is taken and gives nothing.
DecodeCase dropped(char const* name, std::string_view bytes)
{
    // Unlike an incomplete row, the bytes are used up although no key comes out.
    return { name, bytes, false, { bytes.size(), std::nullopt, false } };
}

// The first `consumed` bytes are taken and give nothing.
DecodeCase dropped_first(char const* name, std::string_view bytes, std::size_t consumed, bool more_may_follow = false)
{
    // The flag is passed as true by the endless sequence row alone: there the decoder must give up
    // after 34 bytes even though more could follow. Its shorter pieces, 1 to 33 bytes, must still
    // ask for more.
    return { name, bytes, more_may_follow, { consumed, std::nullopt, false } };
}

// Nothing may be consumed here: the caller has to keep these bytes and offer them again with the
// next ones behind them.
DecodeCase incomplete(char const* name, std::string_view bytes)
{
    return { name, bytes, true, { 0, std::nullopt, true } };
}

class DecodeTest : public testing::TestWithParam<DecodeCase> { };

TEST_P(DecodeTest, DecodesTheFirstKey)
{
    DecodeCase const& c = GetParam();
    // The whole buffer goes in, including any bytes after the first key, so taking too much shows
    // as a wrong consumed count.
    EXPECT_EQ(describe(decode_terminal_input(as_bytes(c.bytes), c.more_may_follow)), describe(c.expected));
}

// A caller reading byte by byte sees every shorter piece of a key's bytes as
// the start of something, so it never takes a key before it is complete.
TEST_P(DecodeTest, EveryShorterPieceOfTheKeyAsksForMore)
{
    DecodeCase const& c = GetParam();
    // These rows expect 0 bytes consumed, so there is no finished key to cut short.
    if (c.expected.need_more)
        return;
    // Cut to the first key's own bytes, since a longer piece would already hold a whole key. A
    // row's consumed count must not exceed its byte count, or first() is undefined.
    auto const key_bytes = as_bytes(c.bytes).first(c.expected.consumed);
    // Starts at 1 because an empty buffer asks for nothing, and stops short of the full length,
    // which the test above covers. For "\033[A" the lengths are 1 and 2; a one-byte key gives no
    // pass at all.
    for (std::size_t length = 1; length < key_bytes.size(); ++length) {
        // The flag is true whatever the row says. With false, the piece "\033[" would be taken as
        // Alt with the left bracket instead of the start of an arrow key.
        EXPECT_EQ(describe(decode_terminal_input(key_bytes.first(length), true)), describe({ 0, std::nullopt, true }))
            << "after " << length << " bytes";
    }
}

// Gives names such as SingleBytes/DecodeTest.DecodesTheFirstKey/LowerA in place of a row number,
// so a single row can be picked with a filter.
std::string case_name(testing::TestParamInfo<DecodeCase> const& info)
{
    return info.param.name;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    SingleBytes, DecodeTest,
    testing::Values(
        key("LowerA", "a", 0x61, 0x1E),
        key("UpperA", "A", 0x41, 0x1E),
        key("LowerZ", "z", 0x7A, 0x2C),
        key("Digit1", "1", 0x31, 0x02),
        key("Exclamation", "!", 0x21, 0x02),
        key("At", "@", 0x40, 0x03),
        key("Space", " ", 0x20, 0x39),
        key("Tilde", "~", 0x7E, 0x29),
        key("Quote", "\"", 0x22, 0x28),
        key("Question", "?", 0x3F, 0x35),
        key("Underscore", "_", 0x5F, 0x0C),
        key("Plus", "+", 0x2B, 0x0D),
        key("Bar", "|", 0x7C, 0x2B),
        key("Brace", "{", 0x7B, 0x1A),
        key("CarriageReturnIsEnter", "\r", 0x0D, 0x1C),
        key("LineFeedIsCtrlEnter", "\n", 0x0A, 0x1C),
        key("Tab", "\t", 0x09, 0x0F),
        key("DeleteIsBackspace", "\x7f", 0x08, 0x0E),
        key("BackspaceByte", "\b", 0x08, 0x0E),
        key("CtrlA", "\x01", 0x01, 0x1E),
        key("CtrlC", "\x03", 0x03, 0x2E),
        key("CtrlK", "\x0b", 0x0B, 0x25),
        key("CtrlZ", "\x1a", 0x1A, 0x2C),
        key("NulIsCtrl2", "\0"sv, 0x00, 0x03),
        key("CtrlBackslash", "\x1c", 0x1C, 0x2B),
        key("CtrlRightBracket", "\x1d", 0x1D, 0x1B),
        key("CtrlCaret", "\x1e", 0x1E, 0x07),
        key("CtrlUnderscore", "\x1f", 0x1F, 0x0C),
        key("LoneEscapeAtTheEnd", "\033", 0x1B, 0x01)),
    case_name);
// An Esc byte directly before another byte means Alt. Letters keep their scan code and lose the
// character: x is 78 2D, Alt+X is 00 2D. Digits, minus and Tab get a scan code of their own (1
// goes from 02 to 78), and Alt+Space stays the same as Space. The last two rows are Alt keys only
// because the buffer is declared complete.
INSTANTIATE_TEST_SUITE_P(
    AltKeys, DecodeTest,
    testing::Values(
        key("AltX", "\033x", 0x00, 0x2D),
        key("AltShiftX", "\033X", 0x00, 0x2D),
        key("Alt1", "\0331", 0x00, 0x78),
        key("AltMinus", "\033-", 0x00, 0x82),
        key("AltSpace", "\033 ", 0x20, 0x39),
        key("AltEnter", "\033\r", 0x00, 0x1C),
        key("AltBackspace", "\033\x7f", 0x00, 0x0E),
        key("AltTab", "\033\t", 0x00, 0xA5),
        key("AltCtrlA", "\033\x01", 0x00, 0x1E),
        key("AltLeftBracketAlone", "\033[", 0x00, 0x1A),
        key("AltShiftOAlone", "\033O", 0x00, 0x18)),
    case_name);
// The modifier parameter is one plus a sum of Shift 1, Alt 2, Ctrl 4 and Meta 8. So 5 is Ctrl, and
// 7 is 1 + 2 + 4, Ctrl and Alt, where Alt wins and gives 00 98. Shift alone changes nothing here,
// and Meta counts as Alt. The rxvt forms use small letters instead: after "[" they mean Shift,
// after "O" Ctrl. An extra Esc in front gives the same result as modifier 3.
INSTANTIATE_TEST_SUITE_P(
    CursorKeys, DecodeTest,
    testing::Values(
        key("CsiUp", "\033[A", 0xE0, 0x48),
        key("CsiDown", "\033[B", 0xE0, 0x50),
        key("CsiRight", "\033[C", 0xE0, 0x4D),
        key("CsiLeft", "\033[D", 0xE0, 0x4B),
        key("CsiHome", "\033[H", 0xE0, 0x47),
        key("CsiEnd", "\033[F", 0xE0, 0x4F),
        key("CsiKeypad5", "\033[E", 0x00, 0x4C),
        key("LinuxKeypad5", "\033[G", 0x00, 0x4C),
        key("Ss3Up", "\033OA", 0xE0, 0x48),
        key("Ss3Left", "\033OD", 0xE0, 0x4B),
        key("Ss3Home", "\033OH", 0xE0, 0x47),
        key("Ss3End", "\033OF", 0xE0, 0x4F),
        key("ShiftUp", "\033[1;2A", 0xE0, 0x48),
        key("CtrlUp", "\033[1;5A", 0xE0, 0x8D),
        key("CtrlDown", "\033[1;5B", 0xE0, 0x91),
        key("CtrlRight", "\033[1;5C", 0xE0, 0x74),
        key("CtrlLeft", "\033[1;5D", 0xE0, 0x73),
        key("AltUp", "\033[1;3A", 0x00, 0x98),
        key("CtrlAltUpIsAltUp", "\033[1;7A", 0x00, 0x98),
        key("MetaDownIsAltDown", "\033[1;9B", 0x00, 0xA0),
        key("CtrlHome", "\033[1;5H", 0xE0, 0x77),
        key("CtrlEnd", "\033[1;5F", 0xE0, 0x75),
        key("AltHome", "\033[1;3H", 0x00, 0x97),
        key("Ss3ModifierAlone", "\033O5A", 0xE0, 0x8D),
        key("RxvtShiftUp", "\033[a", 0xE0, 0x48),
        key("RxvtShiftLeft", "\033[d", 0xE0, 0x4B),
        key("RxvtCtrlUp", "\033Oa", 0xE0, 0x8D),
        key("RxvtCtrlDown", "\033Ob", 0xE0, 0x91),
        key("RxvtCtrlRight", "\033Oc", 0xE0, 0x74),
        key("RxvtCtrlLeft", "\033Od", 0xE0, 0x73),
        key("EscapeBeforeCsiIsAlt", "\033\033[A", 0x00, 0x98),
        key("EscapeBeforeSs3IsAlt", "\033\033OD", 0x00, 0x9B)),
    case_name);
// The number picks the key, with 1 and 7 both Home and 4 and 8 both End; a second number is the
// modifier. The rxvt forms put the modifier in the last byte instead: ^ for Ctrl, $ for Shift, @
// for both. Ctrl decides when both are held, so "\033[8@" gives the same 75 as Ctrl+End.
INSTANTIATE_TEST_SUITE_P(
    EditingKeys, DecodeTest,
    testing::Values(
        key("Home1", "\033[1~", 0xE0, 0x47),
        key("Insert", "\033[2~", 0xE0, 0x52),
        key("Delete", "\033[3~", 0xE0, 0x53),
        key("End4", "\033[4~", 0xE0, 0x4F),
        key("PageUp", "\033[5~", 0xE0, 0x49),
        key("PageDown", "\033[6~", 0xE0, 0x51),
        key("Home7", "\033[7~", 0xE0, 0x47),
        key("End8", "\033[8~", 0xE0, 0x4F),
        key("ShiftInsert", "\033[2;2~", 0xE0, 0x52),
        key("CtrlInsert", "\033[2;5~", 0xE0, 0x92),
        key("CtrlDelete", "\033[3;5~", 0xE0, 0x93),
        key("CtrlPageUp", "\033[5;5~", 0xE0, 0x84),
        key("CtrlPageDown", "\033[6;5~", 0xE0, 0x76),
        key("AltDelete", "\033[3;3~", 0x00, 0xA3),
        key("RxvtCtrlInsert", "\033[2^", 0xE0, 0x92),
        key("RxvtCtrlHome", "\033[7^", 0xE0, 0x77),
        key("RxvtShiftDelete", "\033[3$", 0xE0, 0x53),
        key("RxvtCtrlShiftEnd", "\033[8@", 0xE0, 0x75)),
    case_name);
// F1 to F10 run from scan code 3B plain, 54 with Shift, 5E with Ctrl and 68 with Alt, so Shift+F4
// is 54 + 3 = 57 and Alt+F5 is 68 + 4 = 6C. F11 and F12 lie outside those runs, from 85 up. The
// numbers before ~ have gaps: 15 is F5 but 17 is F6, and 21 is F10 but 23 is F11. From 25 on they
// stand for shifted keys, so 25 gives 56, Shift+F3.
INSTANTIATE_TEST_SUITE_P(
    FunctionKeys, DecodeTest,
    testing::Values(
        key("Ss3F1", "\033OP", 0x00, 0x3B),
        key("Ss3F2", "\033OQ", 0x00, 0x3C),
        key("Ss3F3", "\033OR", 0x00, 0x3D),
        key("Ss3F4", "\033OS", 0x00, 0x3E),
        key("TildeF1", "\033[11~", 0x00, 0x3B),
        key("TildeF2", "\033[12~", 0x00, 0x3C),
        key("TildeF5", "\033[15~", 0x00, 0x3F),
        key("TildeF6", "\033[17~", 0x00, 0x40),
        key("TildeF10", "\033[21~", 0x00, 0x44),
        key("TildeF11", "\033[23~", 0x00, 0x85),
        key("TildeF12", "\033[24~", 0x00, 0x86),
        key("LinuxF1", "\033[[A", 0x00, 0x3B),
        key("LinuxF3", "\033[[C", 0x00, 0x3D),
        key("LinuxF5", "\033[[E", 0x00, 0x3F),
        key("ShiftF1", "\033[1;2P", 0x00, 0x54),
        key("CtrlF2", "\033[1;5Q", 0x00, 0x5F),
        key("AltF3", "\033[1;3R", 0x00, 0x6A),
        key("ShiftF4", "\033[1;2S", 0x00, 0x57),
        key("Ss3ShiftF1", "\033O2P", 0x00, 0x54),
        key("ShiftF5", "\033[15;2~", 0x00, 0x58),
        key("AltF5", "\033[15;3~", 0x00, 0x6C),
        key("CtrlF10", "\033[21;5~", 0x00, 0x67),
        key("AltF11", "\033[23;3~", 0x00, 0x8B),
        key("ShiftF12", "\033[24;2~", 0x00, 0x88),
        key("RxvtCtrlF1", "\033[11^", 0x00, 0x5E),
        key("RxvtCtrlF12", "\033[24^", 0x00, 0x8A),
        key("RxvtShiftF11", "\033[23$", 0x00, 0x87),
        key("RxvtF13IsShiftF3", "\033[25~", 0x00, 0x56),
        key("RxvtF15IsShiftF5", "\033[28~", 0x00, 0x58),
        key("RxvtF20IsShiftF10", "\033[34~", 0x00, 0x5D),
        key("RxvtCtrlF13IsCtrlF3", "\033[25^", 0x00, 0x60),
        key("ShiftTab", "\033[Z", 0x00, 0x0F)),
    case_name);
// Both forms carry a character code and a modifier: 27;5;97~ and 97;5u are each Ctrl with "a" (97)
// and give 01 1E, the same as the raw byte 01. Ctrl+Backspace gives 7F, whereas a bare 7F byte is
// plain Backspace and gives 08.
INSTANTIATE_TEST_SUITE_P(
    ModifiedKeys, DecodeTest,
    testing::Values(
        key("CtrlA", "\033[27;5;97~", 0x01, 0x1E),
        key("CtrlShiftA", "\033[27;6;65~", 0x01, 0x1E),
        key("ShiftEnter", "\033[27;2;13~", 0x0D, 0x1C),
        key("CtrlEnter", "\033[27;5;13~", 0x0A, 0x1C),
        key("AltEnter", "\033[27;3;13~", 0x00, 0x1C),
        key("AltX", "\033[27;3;120~", 0x00, 0x2D),
        key("Ctrl2", "\033[27;5;50~", 0x00, 0x03),
        key("CtrlTab", "\033[27;5;9~", 0x00, 0x94),
        key("ShiftTab", "\033[27;2;9~", 0x00, 0x0F),
        key("CtrlBackspace", "\033[27;5;127~", 0x7F, 0x0E),
        key("UFormCtrlA", "\033[97;5u", 0x01, 0x1E),
        key("UFormAltEnter", "\033[13;3u", 0x00, 0x1C),
        key("UFormEscape", "\033[27u", 0x1B, 0x01),
        key("UFormCtrlBackspace", "\033[127;5u", 0x7F, 0x0E),
        key("UFormWithShiftedKey", "\033[97:65;6u", 0x01, 0x1E)),
    case_name);
// The digits are the letters p to y in order, so p is 0 and y is 9. The scan codes keep the keypad
// apart from the main keys: Enter is 0D E0 here against 0D 1C, and plus is 2B 4E against 2B 0D.
INSTANTIATE_TEST_SUITE_P(
    ApplicationKeypad, DecodeTest,
    testing::Values(
        key("Enter", "\033OM", 0x0D, 0xE0),
        key("CtrlEnter", "\033O5M", 0x0A, 0xE0),
        key("Slash", "\033Oo", 0x2F, 0xE0),
        key("Asterisk", "\033Oj", 0x2A, 0x37),
        key("Minus", "\033Om", 0x2D, 0x4A),
        key("Plus", "\033Ok", 0x2B, 0x4E),
        key("Digit0", "\033Op", 0x30, 0x52),
        key("Digit9", "\033Oy", 0x39, 0x49),
        key("Period", "\033On", 0x2E, 0x53)),
    case_name);
// clang-format on

// The kitty keyboard protocol's keypad code points, with Num Lock on and
// off, and its modifier parameter on them.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    KittyKeypad, DecodeTest,
    testing::Values(
        key("Enter", "\033[57414u", 0x0D, 0xE0),
        key("CtrlEnter", "\033[57414;5u", 0x0A, 0xE0),
        key("Digit0", "\033[57399u", 0x30, 0x52),
        key("Digit9", "\033[57408u", 0x39, 0x49),
        key("Slash", "\033[57410u", 0x2F, 0xE0),
        key("Plus", "\033[57413u", 0x2B, 0x4E),
        key("Left", "\033[57417u", 0x00, 0x4B),
        key("Home", "\033[57423u", 0x00, 0x47),
        key("Delete", "\033[57426u", 0x00, 0x53),
        key("Begin", "\033[57427u", 0x00, 0x4C)),
    case_name);
// A character found in code page 437 gives its byte with scan code 00: C3 A4 is U+00E4, byte 84.
// Valid characters without a byte there, such as the euro sign, are dropped whole. For a malformed
// sequence just the first byte goes, so in E2 ( A1 the bracket is still there to be decoded as a
// key.
INSTANTIATE_TEST_SUITE_P(
    Utf8, DecodeTest,
    testing::Values(
        key("AUmlaut", "\xc3\xa4", 0x84, 0x00),
        key("EAcute", "\xc3\xa9", 0x82, 0x00),
        key("CapitalNTilde", "\xc3\x91", 0xA5, 0x00),
        key("LightShade", "\xe2\x96\x91", 0xB0, 0x00),
        key("SmilingFace", "\xe2\x98\xba", 0x01, 0x00),
        key("House", "\xe2\x8c\x82", 0x7F, 0x00),
        key("NoBreakSpace", "\xc2\xa0", 0xFF, 0x00),
        key("GreekBetaLooksLikeSharpS", "\xce\xb2", 0xE1, 0x00),
        key("MicroSign", "\xc2\xb5", 0xE6, 0x00),
        key("GreekMuLikeTheBanner", "\xce\xbc", 0xE6, 0x00),
        dropped("EuroSign", "\xe2\x82\xac"),
        dropped("FourByteCharacter", "\xf0\x9f\x98\x80"),
        dropped("C1Control", "\xc2\x85"),
        dropped("StrayContinuationByte", "\x80"),
        dropped("ByteFF", "\xff"),
        dropped_first("OverlongSlash", "\xc0\xaf", 1),
        dropped_first("Surrogate", "\xed\xa0\x80", 1),
        dropped_first("AboveUnicode", "\xf4\x90\x80\x80", 1),
        dropped_first("LeadThenAscii", "\xe2(\xa1", 1),
        dropped("CutOffAtTheEnd", "\xc3")),
    case_name);
// A sequence without a key must be swallowed up to its last byte, or its tail would arrive as
// typed text: "\033[99~" would leave 9, 9 and ~. The huge parameter does not fit in 32 bits and
// must not wrap round to some key's number. In "1;2$y" the $ does not end the sequence, though it
// does in "\033[3$".
INSTANTIATE_TEST_SUITE_P(
    UnknownSequences, DecodeTest,
    testing::Values(
        dropped("UnknownNumber", "\033[99~"),
        dropped("UnknownFinal", "\033[1;5X"),
        dropped("DeviceAttributesReport", "\033[?1;2c"),
        dropped("SecondaryAttributesReport", "\033[>0;95;0c"),
        dropped("PasteStart", "\033[200~"),
        dropped("FocusIn", "\033[I"),
        dropped("FocusOut", "\033[O"),
        dropped("UnknownSs3", "\033OZ"),
        dropped("DollarAsIntermediate", "\033[1;2$y"),
        dropped("IntermediateSpace", "\033[1 q"),
        dropped("CursorKeyWithCount", "\033[2A"),
        dropped("TooManyParameters", "\033[3;5;7~"),
        dropped("ModifiedKeyWithNoPcEntry", "\033[27;5;49~"),
        dropped("ModifiedNonAsciiKey", "\033[27;5;228~"),
        dropped("LinuxUnknownFunctionKey", "\033[[Z"),
        dropped("CutOffAtTheEnd", "\033[1;5"),
        dropped("LinuxCutOffAtTheEnd", "\033[["),
        dropped("HugeParameter", "\033[99999999999~"),
        dropped_first("EndlessSequenceIsDroppedInPieces", "\033[1111111111111111111111111111111111111111", 34, true)),
    case_name);
// Several of these bytes also stand in the tables above as complete buffers with another result;
// the flag alone makes the difference. Two Esc bytes must wait too, since "[A" could follow and
// make them Alt+Up.
INSTANTIATE_TEST_SUITE_P(
    Incomplete, DecodeTest,
    testing::Values(
        incomplete("Escape", "\033"),
        incomplete("Csi", "\033["),
        incomplete("Ss3", "\033O"),
        incomplete("CsiParameter", "\033[1"),
        incomplete("CsiModifier", "\033[1;5"),
        incomplete("ModifiedKey", "\033[27;5;9"),
        incomplete("LinuxFunctionKey", "\033[["),
        incomplete("TwoEscapes", "\033\033"),
        incomplete("EscapeBeforeCsi", "\033\033["),
        incomplete("EscapeBeforeCsiParameter", "\033\033[1;"),
        incomplete("Utf8Lead", "\xc3"),
        incomplete("Utf8ThreeBytes", "\xe2\x82"),
        incomplete("Utf8FourBytes", "\xf0\x9f\x98")),
    case_name);
// clang-format on

// Only the first key's bytes are taken; the rest stays for the next call.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    FirstKeyOnly, DecodeTest,
    testing::Values(
        first_key("TwoLetters", "ab", 1, 0x61, 0x1E),
        first_key("ArrowThenLetter", "\033[Ax", 3, 0xE0, 0x48),
        first_key("TwoArrows", "\033[1;5A\033[B", 6, 0xE0, 0x8D),
        first_key("Ss3ThenLetter", "\033OPq", 3, 0x00, 0x3B),
        first_key("Utf8ThenLetter", "\xc3\xa4q", 2, 0x84, 0x00),
        first_key("TwoEscapes", "\033\033", 1, 0x1B, 0x01),
        first_key("EscapeThenAltX", "\033\033x", 1, 0x1B, 0x01),
        first_key("EscapeThenEscapeLeftBracket", "\033\033[", 1, 0x1B, 0x01),
        first_key("EscapeThenUtf8", "\033\xc3\xa4", 1, 0x1B, 0x01),
        first_key("AltLeftBracketThenEnter", "\033[\r", 2, 0x00, 0x1A),
        first_key("AltLeftBracketThenArrow", "\033[\033[A", 2, 0x00, 0x1A),
        dropped_first("BrokenSequenceLeavesTheBreakingByte", "\033[1;\r", 4)),
    case_name);
// clang-format on

TEST(TerminalInputDecoder, EmptyBufferGivesNothing)
{
    // Although more may follow, nothing has begun yet, so need_more stays false.
    EXPECT_EQ(describe(decode_terminal_input({}, true)), describe({ 0, std::nullopt, false }));
}

// Whatever arrives, a buffer declared complete always loses at least one
// byte (so a read loop cannot stall), and no call takes more than it holds.
TEST(TerminalInputDecoder, AlwaysMakesProgressOnArbitraryBytes)
{
    // clang-format off
    std::string_view const starts[] = {""sv, "\033"sv, "\033["sv, "\033O"sv, "\033\033["sv,
        "\033[1;"sv, "\xe2"sv};
    // clang-format on
    for (std::string_view start : starts) {
        std::string buffer(start);
        // Room for two bytes behind the start; the loop overwrites them in place.
        buffer.resize(start.size() + 2);
        // Every value of two bytes: 65,536 pairs behind each of the seven starts, each decoded
        // once as complete and once as open.
        for (int pair = 0; pair < 0x10000; ++pair) {
            // The high byte comes first: pair 0x5B41 puts "[A" in the buffer, which behind a lone
            // Esc makes an up arrow.
            buffer[start.size()] = static_cast<char>(pair >> 8);
            buffer[start.size() + 1] = static_cast<char>(pair & 0xFF);
            auto const bytes = as_bytes(buffer);
            DecodeResult const complete = decode_terminal_input(bytes, false);
            // ASSERT stops at the first bad buffer instead of reporting thousands. PrintToString
            // escapes control bytes, so a failure message does not send raw sequences to the
            // terminal.
            ASSERT_FALSE(complete.need_more) << testing::PrintToString(buffer);
            ASSERT_GE(complete.consumed, 1u) << testing::PrintToString(buffer);
            ASSERT_LE(complete.consumed, bytes.size()) << testing::PrintToString(buffer);
            DecodeResult const open = decode_terminal_input(bytes, true);
            ASSERT_LE(open.consumed, bytes.size()) << testing::PrintToString(buffer);
            if (open.need_more) {
                // If bytes were taken along with a request for more, the start of the sequence
                // would be lost before the rest came.
                ASSERT_EQ(open.consumed, 0u) << testing::PrintToString(buffer);
            }
        }
    }
}

// A duplicate or a shifted row in the table breaks the round trip for the
// bytes involved.
TEST(Cp437, EveryByteRoundTrips)
{
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would not
    // end.
    for (int code = 0; code < 256; ++code) {
        auto const byte = static_cast<std::uint8_t>(code);
        // The trip starts from the byte because several characters can lead to one byte: U+263A
        // and U+0001 both give 01. A character that finds no byte fails as well.
        EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(byte)), byte)
            << "byte " << code << " shows U+" << std::hex << static_cast<unsigned>(cp437_to_unicode(byte));
    }
}

// Pins bytes to fixed characters, which the round trip cannot do: two swapped rows would still
// lead back to their own bytes if both directions read the same table.
TEST(Cp437, ShowsTheseCharacters)
{
    struct Entry {
        std::uint8_t code;
        char32_t character;
    };
    // clang-format off
    Entry const entries[] = {
        {0x00, 0x0000}, {0x01, 0x263A}, {0x0F, 0x263C}, {0x14, 0x00B6}, {0x15, 0x00A7},
        {0x1F, 0x25BC}, {0x20, 0x0020}, {0x41, 0x0041}, {0x7E, 0x007E}, {0x7F, 0x2302},
        {0x80, 0x00C7}, {0x84, 0x00E4}, {0x9E, 0x20A7}, {0x9F, 0x0192}, {0xA9, 0x2310},
        {0xB0, 0x2591}, {0xB3, 0x2502}, {0xC4, 0x2500}, {0xC9, 0x2554}, {0xDB, 0x2588},
        {0xDF, 0x2580}, {0xE1, 0x00DF}, {0xE6, 0x00B5}, {0xEE, 0x03B5}, {0xF9, 0x2219},
        {0xFA, 0x00B7}, {0xFC, 0x207F}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
    };
    // clang-format on
    for (Entry const& entry : entries) {
        // The code is cast to int for the message because a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(static_cast<unsigned>(cp437_to_unicode(entry.code)), static_cast<unsigned>(entry.character))
            << "byte " << static_cast<int>(entry.code);
    }
}

TEST(Cp437, MapsCharactersToBytes)
{
    struct Entry {
        char32_t character;
        // Empty means that no byte stands for the character, which is different from 0x00, a byte
        // of its own.
        std::optional<std::uint8_t> code;
    };
    // clang-format off
    Entry const entries[] = {
        {0x0001, 0x01},          // a control character is its own byte
        {0x001B, 0x1B},
        {0x2126, 0xEA},          // ohm sign, shown by omega
        {0x2205, 0xED},          // empty set, shown by phi
        {0x03BC, 0xE6},          // Greek mu, shown by micro
        {0x20AC, std::nullopt},  // euro sign
        {0x0100, std::nullopt},
        {0xFFFD, std::nullopt},
        {0x1F600, std::nullopt},
    };
    // clang-format on
    for (Entry const& entry : entries) {
        // Two empty optionals are equal, so a row without a byte passes when the function finds
        // none either.
        EXPECT_EQ(unicode_to_cp437(entry.character), entry.code)
            << "U+" << std::hex << static_cast<unsigned>(entry.character);
    }
}

}  // namespace
