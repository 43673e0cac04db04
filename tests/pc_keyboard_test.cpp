/*
 * Checks how translate_key turns a physical key and its modifiers into the character and scan code
 * pair that a PC BIOS would queue, or into nothing. Tables of cases drive two parameterised
 * suites: one asks whether the translated key passes ends_intro, which states the intro's poll
 * rule locally, and the other compares the exact pair. Two plain tests sweep the silent keys and
 * the 26 letters in loops. Exact pairs go through describe on both sides, so what is compared, and
 * what a failure prints, is text. The cases share no mutable state and can run in any order.
 */
#include "hosts/keyboard/pc_keyboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>

namespace {

using intro::PcKeystroke;
using keyboard::Modifiers;
using keyboard::PhysicalKey;
using keyboard::translate_key;

// Modifier sets for the tables. Members that a designated initializer leaves out keep their
// defaults, so a case that needs a lock key or two modifiers together has to spell out its own
// set.
constexpr Modifiers plain_press {};
constexpr Modifiers shift { .shift = true };
constexpr Modifiers ctrl { .ctrl = true };
constexpr Modifiers alt { .alt = true };

// Gives a keystroke one text form for both comparing and printing. An empty optional becomes
// "nothing", which no pair of hex numbers can equal, so a missing keystroke stays distinct from
// the pair 00 00. Example: 'a' with scan code 0x1E becomes "61 1E".
std::string describe(std::optional<PcKeystroke> const& key)
{
    if (!key)
        return "nothing";
    // Two values of two hex digits, the space and the terminator take six bytes. snprintf is given
    // the size of the array, so it would cut longer text instead of writing past the end.
    char text[16];
    std::snprintf(text, sizeof text, "%02X %02X", key->char_code, key->scan_code);
    return text;
}

// The intro's poll: a character code other than 253 is a key by itself; an
// extended code (char 0, 0xE0 or 0xF0) counts only for the listed scan codes;
// everything else is swallowed.
bool ends_intro(std::optional<PcKeystroke> const& key)
{
    // No keystroke means the poll has nothing to look at. This test must come first, because the
    // lines below dereference the optional.
    if (!key)
        return false;
    std::uint8_t const c = key->char_code;
    // An ordinary character is decided here without a look at the scan code. Keypad Enter shows
    // why that matters: its pair is 0D E0, and scan code 0xE0 (224) is in none of the ranges
    // below, yet the key ends the intro by its character alone.
    if (c != 0 && c != 0xE0 && c != 0xF0)
        return c != 253;
    // The gaps between the ranges decide the false cases. Alt+Enter gives scan code 0x1C, which is
    // 28 and falls between 25 and 30. Ctrl+Up gives 141, one past the last range, and Ctrl+Down
    // gives 145. Ctrl+Pause gives 0, below everything listed. Plain Down gives 80 and Shift+Tab
    // gives 15, and both are inside a range.
    unsigned const s = key->scan_code;
    return s == 3 || (s >= 15 && s <= 25) || (s >= 30 && s <= 38) || (s >= 44 && s <= 50) || (s >= 59 && s <= 68)
        || (s >= 71 && s <= 73) || s == 75 || s == 77 || (s >= 79 && s <= 140);
}

// One row of the table for the poll rule: the key press to translate and the verdict that
// ends_intro must reach on the result.
struct EndCase {
    // Becomes the last part of the test's name, so it must be unique within its table and hold
    // only characters that GoogleTest accepts there, such as letters and digits.
    char const* name;
    PhysicalKey key;
    Modifiers modifiers;
    // True if the press must end the intro. A false row covers two different outcomes:
    // translate_key gave nothing, as for a lone Shift, or it gave a pair that the poll swallows,
    // as for Ctrl+Up.
    bool ends;
};

// GoogleTest finds this through the argument's namespace when it prints a parameter. Without it a
// failing case would be shown as the raw bytes of the struct. It has to stay in the same namespace
// as EndCase for that lookup to work.
std::ostream& operator<<(std::ostream& os, EndCase const& c)
{
    return os << c.name;
}

// Handed to INSTANTIATE_TEST_SUITE_P as its last argument, so that a case is listed under its own
// name, for example PcKeyboard/EndsIntroTest.FollowsThePollRule/CtrlUp, and can be picked by a
// filter. Without it the cases would be numbered, and a row added in the middle would renumber
// those after it.
std::string end_case_name(testing::TestParamInfo<EndCase> const& info)
{
    return info.param.name;
}

// An empty fixture: it only ties the parameter type to the suite, which gives the test body its
// GetParam.
class EndsIntroTest : public testing::TestWithParam<EndCase> { };

// Runs the translation and the poll rule together, so a case can fail through a wrong character, a
// wrong scan code or a keystroke where none should be. The message shows the pair to tell these
// apart.
TEST_P(EndsIntroTest, FollowsThePollRule)
{
    EndCase const& c = GetParam();
    // Kept in a variable so that the verdict and the failure message speak about the same
    // translation.
    auto const key = translate_key(c.key, c.modifiers);
    EXPECT_EQ(ends_intro(key), c.ends) << "keystroke " << describe(key);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    PcKeyboard, EndsIntroTest,
    testing::Values(
        EndCase{"F1", PhysicalKey::f1, plain_press, true},
        EndCase{"Enter", PhysicalKey::enter, plain_press, true},
        EndCase{"KeypadEnter", PhysicalKey::keypad_enter, plain_press, true},
        EndCase{"Escape", PhysicalKey::escape, plain_press, true},
        EndCase{"Letter", PhysicalKey::q, plain_press, true},
        EndCase{"CtrlC", PhysicalKey::c, ctrl, true},
        EndCase{"AltX", PhysicalKey::x, alt, true},
        EndCase{"ShiftTab", PhysicalKey::tab, shift, true},
        EndCase{"Up", PhysicalKey::up, plain_press, true},
        EndCase{"Down", PhysicalKey::down, plain_press, true},
        EndCase{"Left", PhysicalKey::left, plain_press, true},
        EndCase{"Right", PhysicalKey::right, plain_press, true},
        EndCase{"GreyDelete", PhysicalKey::delete_key, plain_press, true},
        EndCase{"LeftShiftAlone", PhysicalKey::left_shift, shift, false},
        EndCase{"RightCtrlAlone", PhysicalKey::right_ctrl, ctrl, false},
        EndCase{"LeftAltAlone", PhysicalKey::left_alt, alt, false},
        EndCase{"CtrlBreak", PhysicalKey::pause, ctrl, false},
        EndCase{"CtrlUp", PhysicalKey::up, ctrl, false},
        EndCase{"CtrlDown", PhysicalKey::down, ctrl, false},
        EndCase{"AltEnter", PhysicalKey::enter, alt, false},
        EndCase{"PauseAlone", PhysicalKey::pause, plain_press, false}),
    end_case_name);
// clang-format on

struct KeystrokeCase {
    // Follows the same naming rules as in EndCase. The tables below share one suite but have a
    // prefix each, so a name need only be unique within its own table.
    char const* name;
    PhysicalKey key;
    Modifiers modifiers;
    // Empty if the press must queue nothing. That is not the same as a pair of zeros, which is
    // what Ctrl+Pause is expected to queue.
    std::optional<PcKeystroke> expected;
};

// Keeps parameter output readable, as the operator for EndCase does. The two are overloads, chosen
// by the case type.
std::ostream& operator<<(std::ostream& os, KeystrokeCase const& c)
{
    return os << c.name;
}

// Name generator for the keystroke tables. It needs its own function because TestParamInfo is a
// template on the parameter type.
std::string keystroke_case_name(testing::TestParamInfo<KeystrokeCase> const& info)
{
    return info.param.name;
}

// Serves every table of exact pairs below. A new group of keys needs only another instantiation
// with its own prefix, not another test body.
class KeystrokeTest : public testing::TestWithParam<KeystrokeCase> { };

// Comparing the texts makes a failure read like "61 1E" against "41 1E", and it covers the empty
// case without a separate branch. Both numbers must match, so a right character with a wrong scan
// code still fails.
TEST_P(KeystrokeTest, MatchesTheBiosTables)
{
    KeystrokeCase const& c = GetParam();
    EXPECT_EQ(describe(translate_key(c.key, c.modifiers)), describe(c.expected));
}

// Shortens the table rows. Taking std::uint8_t lets a row write either a character literal or a
// number: k('a', 0x1E) and k(0x61, 0x1E) are the same pair.
constexpr PcKeystroke k(std::uint8_t char_code, std::uint8_t scan_code)
{
    return { char_code, scan_code };
}

// Typed as the optional, not as std::nullopt_t, so that it reads in a row just as a pair from k
// does.
constexpr std::optional<PcKeystroke> nothing = std::nullopt;

// Typewriter keys: case, Caps Lock (letters only), and the Ctrl and Alt
// entries, including the ones only some keys have.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    TypewriterKeys, KeystrokeTest,
    testing::Values(
        KeystrokeCase{"A", PhysicalKey::a, plain_press, k('a', 0x1E)},
        KeystrokeCase{"ShiftA", PhysicalKey::a, shift, k('A', 0x1E)},
        KeystrokeCase{"CapsA", PhysicalKey::a, {.caps_lock = true}, k('A', 0x1E)},
        KeystrokeCase{"CapsShiftA", PhysicalKey::a, {.shift = true, .caps_lock = true}, k('a', 0x1E)},
        KeystrokeCase{"CapsDigitIsNotShifted", PhysicalKey::digit_1, {.caps_lock = true}, k('1', 0x02)},
        KeystrokeCase{"CapsPunctuationIsNotShifted", PhysicalKey::semicolon, {.caps_lock = true}, k(';', 0x27)},
        KeystrokeCase{"Z", PhysicalKey::z, plain_press, k('z', 0x2C)},
        KeystrokeCase{"M", PhysicalKey::m, plain_press, k('m', 0x32)},
        KeystrokeCase{"ShiftDigit2", PhysicalKey::digit_2, shift, k('@', 0x03)},
        KeystrokeCase{"ShiftDigit0", PhysicalKey::digit_0, shift, k(')', 0x0B)},
        KeystrokeCase{"ShiftApostrophe", PhysicalKey::apostrophe, shift, k('"', 0x28)},
        KeystrokeCase{"ShiftGrave", PhysicalKey::grave, shift, k('~', 0x29)},
        KeystrokeCase{"ShiftBackslash", PhysicalKey::backslash, shift, k('|', 0x2B)},
        KeystrokeCase{"ShiftSlash", PhysicalKey::slash, shift, k('?', 0x35)},
        KeystrokeCase{"NonUsBackslash", PhysicalKey::non_us_backslash, plain_press, k('\\', 0x56)},
        KeystrokeCase{"ShiftNonUsBackslash", PhysicalKey::non_us_backslash, shift, k('|', 0x56)},
        KeystrokeCase{"ShiftEquals", PhysicalKey::equals, shift, k('+', 0x0D)},
        KeystrokeCase{"CtrlA", PhysicalKey::a, ctrl, k(0x01, 0x1E)},
        KeystrokeCase{"CtrlZ", PhysicalKey::z, ctrl, k(0x1A, 0x2C)},
        KeystrokeCase{"CtrlShiftC", PhysicalKey::c, {.shift = true, .ctrl = true}, k(0x03, 0x2E)},
        KeystrokeCase{"CtrlLeftBracket", PhysicalKey::left_bracket, ctrl, k(0x1B, 0x1A)},
        KeystrokeCase{"CtrlBackslash", PhysicalKey::backslash, ctrl, k(0x1C, 0x2B)},
        KeystrokeCase{"CtrlRightBracket", PhysicalKey::right_bracket, ctrl, k(0x1D, 0x1B)},
        KeystrokeCase{"Ctrl2", PhysicalKey::digit_2, ctrl, k(0x00, 0x03)},
        KeystrokeCase{"Ctrl6", PhysicalKey::digit_6, ctrl, k(0x1E, 0x07)},
        KeystrokeCase{"CtrlMinus", PhysicalKey::minus, ctrl, k(0x1F, 0x0C)},
        KeystrokeCase{"Ctrl1HasNoEntry", PhysicalKey::digit_1, ctrl, nothing},
        KeystrokeCase{"CtrlEqualsHasNoEntry", PhysicalKey::equals, ctrl, nothing},
        KeystrokeCase{"CtrlSemicolonHasNoEntry", PhysicalKey::semicolon, ctrl, nothing},
        KeystrokeCase{"AltA", PhysicalKey::a, alt, k(0x00, 0x1E)},
        KeystrokeCase{"AltShiftX", PhysicalKey::x, {.shift = true, .alt = true}, k(0x00, 0x2D)},
        KeystrokeCase{"CtrlAltXIsAlt", PhysicalKey::x, {.ctrl = true, .alt = true}, k(0x00, 0x2D)},
        KeystrokeCase{"Alt1", PhysicalKey::digit_1, alt, k(0x00, 0x78)},
        KeystrokeCase{"Alt0", PhysicalKey::digit_0, alt, k(0x00, 0x81)},
        KeystrokeCase{"AltMinus", PhysicalKey::minus, alt, k(0x00, 0x82)},
        KeystrokeCase{"AltEquals", PhysicalKey::equals, alt, k(0x00, 0x83)},
        KeystrokeCase{"AltSemicolon", PhysicalKey::semicolon, alt, k(0x00, 0x27)},
        KeystrokeCase{"AltSlash", PhysicalKey::slash, alt, k(0x00, 0x35)},
        KeystrokeCase{"Space", PhysicalKey::space, plain_press, k(' ', 0x39)},
        KeystrokeCase{"CtrlSpace", PhysicalKey::space, ctrl, k(' ', 0x39)},
        KeystrokeCase{"Enter", PhysicalKey::enter, plain_press, k(0x0D, 0x1C)},
        KeystrokeCase{"CtrlEnter", PhysicalKey::enter, ctrl, k(0x0A, 0x1C)},
        KeystrokeCase{"AltEnter", PhysicalKey::enter, alt, k(0x00, 0x1C)},
        KeystrokeCase{"Tab", PhysicalKey::tab, plain_press, k(0x09, 0x0F)},
        KeystrokeCase{"ShiftTab", PhysicalKey::tab, shift, k(0x00, 0x0F)},
        KeystrokeCase{"CtrlTab", PhysicalKey::tab, ctrl, k(0x00, 0x94)},
        KeystrokeCase{"AltTab", PhysicalKey::tab, alt, k(0x00, 0xA5)},
        KeystrokeCase{"Backspace", PhysicalKey::backspace, plain_press, k(0x08, 0x0E)},
        KeystrokeCase{"CtrlBackspace", PhysicalKey::backspace, ctrl, k(0x7F, 0x0E)},
        KeystrokeCase{"AltBackspace", PhysicalKey::backspace, alt, k(0x00, 0x0E)},
        KeystrokeCase{"Escape", PhysicalKey::escape, plain_press, k(0x1B, 0x01)},
        KeystrokeCase{"CtrlEscape", PhysicalKey::escape, ctrl, k(0x1B, 0x01)},
        KeystrokeCase{"AltEscape", PhysicalKey::escape, alt, k(0x00, 0x01)}),
    keystroke_case_name);
// Codes are in decimal here because each group of ten is one run, and the rows pin both of its
// ends: F1 to F10 are 59 to 68, with Shift 84 to 93, with Ctrl 94 to 103, with Alt 104 to 113. F11
// and F12 do not continue those runs but come in pairs from 133 to 140. Alt+F12, at 140, is the
// last scan code that ends_intro accepts.
INSTANTIATE_TEST_SUITE_P(
    FunctionKeys, KeystrokeTest,
    testing::Values(
        KeystrokeCase{"F1", PhysicalKey::f1, plain_press, k(0x00, 59)},
        KeystrokeCase{"F10", PhysicalKey::f10, plain_press, k(0x00, 68)},
        KeystrokeCase{"ShiftF1", PhysicalKey::f1, shift, k(0x00, 84)},
        KeystrokeCase{"ShiftF10", PhysicalKey::f10, shift, k(0x00, 93)},
        KeystrokeCase{"CtrlF1", PhysicalKey::f1, ctrl, k(0x00, 94)},
        KeystrokeCase{"CtrlF10", PhysicalKey::f10, ctrl, k(0x00, 103)},
        KeystrokeCase{"AltF1", PhysicalKey::f1, alt, k(0x00, 104)},
        KeystrokeCase{"AltF10", PhysicalKey::f10, alt, k(0x00, 113)},
        KeystrokeCase{"F11", PhysicalKey::f11, plain_press, k(0x00, 133)},
        KeystrokeCase{"F12", PhysicalKey::f12, plain_press, k(0x00, 134)},
        KeystrokeCase{"ShiftF11", PhysicalKey::f11, shift, k(0x00, 135)},
        KeystrokeCase{"ShiftF12", PhysicalKey::f12, shift, k(0x00, 136)},
        KeystrokeCase{"CtrlF11", PhysicalKey::f11, ctrl, k(0x00, 137)},
        KeystrokeCase{"CtrlF12", PhysicalKey::f12, ctrl, k(0x00, 138)},
        KeystrokeCase{"AltF11", PhysicalKey::f11, alt, k(0x00, 139)},
        KeystrokeCase{"AltF12", PhysicalKey::f12, alt, k(0x00, 140)}),
    keystroke_case_name);
// Plain, shifted and Ctrl presses carry character 0xE0, while Alt presses carry 0. The Alt codes
// are the plain ones plus 80, as in Home 71 and 151 or Delete 83 and 163. The Ctrl codes follow no
// such offset: Left goes from 75 to 115 but Right from 77 to 116, so each of the ten keys has its
// own row.
INSTANTIATE_TEST_SUITE_P(
    GreyKeys, KeystrokeTest,
    testing::Values(
        KeystrokeCase{"Home", PhysicalKey::home, plain_press, k(0xE0, 71)},
        KeystrokeCase{"Up", PhysicalKey::up, plain_press, k(0xE0, 72)},
        KeystrokeCase{"PageUp", PhysicalKey::page_up, plain_press, k(0xE0, 73)},
        KeystrokeCase{"Left", PhysicalKey::left, plain_press, k(0xE0, 75)},
        KeystrokeCase{"Right", PhysicalKey::right, plain_press, k(0xE0, 77)},
        KeystrokeCase{"End", PhysicalKey::end, plain_press, k(0xE0, 79)},
        KeystrokeCase{"Down", PhysicalKey::down, plain_press, k(0xE0, 80)},
        KeystrokeCase{"PageDown", PhysicalKey::page_down, plain_press, k(0xE0, 81)},
        KeystrokeCase{"Insert", PhysicalKey::insert, plain_press, k(0xE0, 82)},
        KeystrokeCase{"Delete", PhysicalKey::delete_key, plain_press, k(0xE0, 83)},
        KeystrokeCase{"ShiftUpIsUp", PhysicalKey::up, shift, k(0xE0, 72)},
        KeystrokeCase{"NumLockDoesNotAffectGreyKeys", PhysicalKey::home, {.num_lock = true}, k(0xE0, 71)},
        KeystrokeCase{"CtrlLeft", PhysicalKey::left, ctrl, k(0xE0, 115)},
        KeystrokeCase{"CtrlRight", PhysicalKey::right, ctrl, k(0xE0, 116)},
        KeystrokeCase{"CtrlEnd", PhysicalKey::end, ctrl, k(0xE0, 117)},
        KeystrokeCase{"CtrlPageDown", PhysicalKey::page_down, ctrl, k(0xE0, 118)},
        KeystrokeCase{"CtrlHome", PhysicalKey::home, ctrl, k(0xE0, 119)},
        KeystrokeCase{"CtrlPageUp", PhysicalKey::page_up, ctrl, k(0xE0, 132)},
        KeystrokeCase{"CtrlUp", PhysicalKey::up, ctrl, k(0xE0, 141)},
        KeystrokeCase{"CtrlDown", PhysicalKey::down, ctrl, k(0xE0, 145)},
        KeystrokeCase{"CtrlInsert", PhysicalKey::insert, ctrl, k(0xE0, 146)},
        KeystrokeCase{"CtrlDelete", PhysicalKey::delete_key, ctrl, k(0xE0, 147)},
        KeystrokeCase{"AltHome", PhysicalKey::home, alt, k(0x00, 151)},
        KeystrokeCase{"AltUp", PhysicalKey::up, alt, k(0x00, 152)},
        KeystrokeCase{"AltPageUp", PhysicalKey::page_up, alt, k(0x00, 153)},
        KeystrokeCase{"AltLeft", PhysicalKey::left, alt, k(0x00, 155)},
        KeystrokeCase{"AltRight", PhysicalKey::right, alt, k(0x00, 157)},
        KeystrokeCase{"AltEnd", PhysicalKey::end, alt, k(0x00, 159)},
        KeystrokeCase{"AltDown", PhysicalKey::down, alt, k(0x00, 160)},
        KeystrokeCase{"AltPageDown", PhysicalKey::page_down, alt, k(0x00, 161)},
        KeystrokeCase{"AltInsert", PhysicalKey::insert, alt, k(0x00, 162)},
        KeystrokeCase{"AltDelete", PhysicalKey::delete_key, alt, k(0x00, 163)}),
    keystroke_case_name);
// clang-format on

// The keypad: Num Lock picks digits, Shift inverts it; Ctrl has its own codes
// with char 0 (unlike the grey keys' 0xE0); / and Enter carry scan 0xE0.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Keypad, KeystrokeTest,
    testing::Values(
        KeystrokeCase{"Keypad7", PhysicalKey::keypad_7, plain_press, k(0x00, 0x47)},
        KeystrokeCase{"Keypad7NumLock", PhysicalKey::keypad_7, {.num_lock = true}, k('7', 0x47)},
        KeystrokeCase{"Keypad7Shift", PhysicalKey::keypad_7, shift, k('7', 0x47)},
        KeystrokeCase{"Keypad7ShiftNumLock", PhysicalKey::keypad_7, {.shift = true, .num_lock = true}, k(0x00, 0x47)},
        KeystrokeCase{"Keypad5", PhysicalKey::keypad_5, plain_press, k(0x00, 0x4C)},
        KeystrokeCase{"Keypad0NumLock", PhysicalKey::keypad_0, {.num_lock = true}, k('0', 0x52)},
        KeystrokeCase{"Keypad2", PhysicalKey::keypad_2, plain_press, k(0x00, 0x50)},
        KeystrokeCase{"KeypadPeriod", PhysicalKey::keypad_period, plain_press, k(0x00, 0x53)},
        KeystrokeCase{"KeypadPeriodNumLock", PhysicalKey::keypad_period, {.num_lock = true}, k('.', 0x53)},
        KeystrokeCase{"CtrlKeypad8", PhysicalKey::keypad_8, ctrl, k(0x00, 0x8D)},
        KeystrokeCase{"CtrlKeypad5NumLock", PhysicalKey::keypad_5, {.ctrl = true, .num_lock = true}, k(0x00, 0x8F)},
        KeystrokeCase{"CtrlKeypad3", PhysicalKey::keypad_3, ctrl, k(0x00, 0x76)},
        KeystrokeCase{"CtrlKeypadPeriod", PhysicalKey::keypad_period, ctrl, k(0x00, 0x93)},
        KeystrokeCase{"AltKeypad1StartsCharacterEntry", PhysicalKey::keypad_1, alt, nothing},
        KeystrokeCase{"KeypadEnter", PhysicalKey::keypad_enter, plain_press, k(0x0D, 0xE0)},
        KeystrokeCase{"CtrlKeypadEnter", PhysicalKey::keypad_enter, ctrl, k(0x0A, 0xE0)},
        KeystrokeCase{"AltKeypadEnter", PhysicalKey::keypad_enter, alt, k(0x00, 0xA6)},
        KeystrokeCase{"KeypadSlash", PhysicalKey::keypad_slash, plain_press, k('/', 0xE0)},
        KeystrokeCase{"CtrlKeypadSlash", PhysicalKey::keypad_slash, ctrl, k(0x00, 0x95)},
        KeystrokeCase{"AltKeypadSlash", PhysicalKey::keypad_slash, alt, k(0x00, 0xA4)},
        KeystrokeCase{"KeypadAsterisk", PhysicalKey::keypad_asterisk, plain_press, k('*', 0x37)},
        KeystrokeCase{"CtrlKeypadAsterisk", PhysicalKey::keypad_asterisk, ctrl, k(0x00, 0x96)},
        KeystrokeCase{"KeypadMinus", PhysicalKey::keypad_minus, plain_press, k('-', 0x4A)},
        KeystrokeCase{"CtrlKeypadMinus", PhysicalKey::keypad_minus, ctrl, k(0x00, 0x8E)},
        KeystrokeCase{"KeypadPlus", PhysicalKey::keypad_plus, {.num_lock = true}, k('+', 0x4E)},
        KeystrokeCase{"AltKeypadPlus", PhysicalKey::keypad_plus, alt, k(0x00, 0x4E)}),
    keystroke_case_name);
// Covers the keys whose result depends on one particular combination. Ctrl+Alt+Delete queues
// nothing on the grey key and on the keypad, there even with Num Lock on, where a plain press
// would give a period. Ctrl+Alt+Insert has no such exception and gives the same pair as
// Alt+Insert.
INSTANTIATE_TEST_SUITE_P(
    SystemKeys, KeystrokeTest,
    testing::Values(
        KeystrokeCase{"Pause", PhysicalKey::pause, plain_press, nothing},
        KeystrokeCase{"CtrlPauseIsBreak", PhysicalKey::pause, ctrl, k(0x00, 0x00)},
        KeystrokeCase{"CtrlScrollLockIsBreak", PhysicalKey::scroll_lock, ctrl, k(0x00, 0x00)},
        KeystrokeCase{"PrintScreen", PhysicalKey::print_screen, plain_press, nothing},
        KeystrokeCase{"ShiftPrintScreen", PhysicalKey::print_screen, shift, nothing},
        KeystrokeCase{"AltPrintScreenIsSystemRequest", PhysicalKey::print_screen, alt, nothing},
        KeystrokeCase{"CtrlPrintScreen", PhysicalKey::print_screen, ctrl, k(0x00, 0x72)},
        KeystrokeCase{"CtrlAltDelete", PhysicalKey::delete_key, {.ctrl = true, .alt = true}, nothing},
        KeystrokeCase{"CtrlAltKeypadPeriod", PhysicalKey::keypad_period, {.ctrl = true, .alt = true, .num_lock = true}, nothing},
        KeystrokeCase{"CtrlAltInsertIsAltInsert", PhysicalKey::insert, {.ctrl = true, .alt = true}, k(0x00, 162)}),
    keystroke_case_name);
// clang-format on

// Keys that never queue anything, whatever else is held.
TEST(PcKeyboard, ModifierLockAndGuiKeysGiveNothing)
{
    // clang-format off
    PhysicalKey const silent_keys[] = {
        PhysicalKey::left_shift, PhysicalKey::right_shift, PhysicalKey::left_ctrl,
        PhysicalKey::right_ctrl, PhysicalKey::left_alt, PhysicalKey::right_alt,
        PhysicalKey::num_lock, PhysicalKey::caps_lock, PhysicalKey::left_gui,
        PhysicalKey::right_gui, PhysicalKey::menu,
    };
    // clang-format on
    for (PhysicalKey key : silent_keys) {
        // Counts through all eight combinations of three modifiers, one bit each: 1 is Shift, 2 is
        // Ctrl and 4 is Alt. So 5 stands for Shift and Alt without Ctrl.
        for (int held = 0; held < 8; ++held) {
            // Both locks stay on in every round, so only the three held modifiers vary. Designated
            // initializers must follow the order in which Modifiers declares its members, so these
            // lines cannot be reordered freely.
            Modifiers const modifiers { .shift = (held & 1) != 0,
                .ctrl = (held & 2) != 0,
                .alt = (held & 4) != 0,
                .num_lock = true,
                .caps_lock = true };
            // The message gives the key as its enumerator's number and the modifiers as the bit
            // count from the loop, so a failure with 6 means Ctrl and Alt were held.
            EXPECT_EQ(describe(translate_key(key, modifiers)), "nothing")
                << "key " << static_cast<int>(key) << " with modifiers " << held;
        }
    }
}

// Every letter's scan code, and the four forms the BIOS reports for it:
// the letter, the capital, its place in the alphabet with Ctrl, and the bare
// scan code with Alt.
TEST(PcKeyboard, EveryLetterHasItsScanCode)
{
    // One letter with the two facts that its four expected pairs are worked out from.
    struct Letter {
        PhysicalKey key;
        // The plain character. The capital and the Ctrl code are computed from it, so the table
        // cannot disagree with itself.
        char lower;
        // Shared by all four forms: modifiers change a letter's character but not its scan code.
        std::uint8_t scan;
    };
    // clang-format off
    Letter const letters[] = {
        {PhysicalKey::q, 'q', 0x10}, {PhysicalKey::w, 'w', 0x11}, {PhysicalKey::e, 'e', 0x12},
        {PhysicalKey::r, 'r', 0x13}, {PhysicalKey::t, 't', 0x14}, {PhysicalKey::y, 'y', 0x15},
        {PhysicalKey::u, 'u', 0x16}, {PhysicalKey::i, 'i', 0x17}, {PhysicalKey::o, 'o', 0x18},
        {PhysicalKey::p, 'p', 0x19}, {PhysicalKey::a, 'a', 0x1E}, {PhysicalKey::s, 's', 0x1F},
        {PhysicalKey::d, 'd', 0x20}, {PhysicalKey::f, 'f', 0x21}, {PhysicalKey::g, 'g', 0x22},
        {PhysicalKey::h, 'h', 0x23}, {PhysicalKey::j, 'j', 0x24}, {PhysicalKey::k, 'k', 0x25},
        {PhysicalKey::l, 'l', 0x26}, {PhysicalKey::z, 'z', 0x2C}, {PhysicalKey::x, 'x', 0x2D},
        {PhysicalKey::c, 'c', 0x2E}, {PhysicalKey::v, 'v', 0x2F}, {PhysicalKey::b, 'b', 0x30},
        {PhysicalKey::n, 'n', 0x31}, {PhysicalKey::m, 'm', 0x32},
    };
    // clang-format on
    static_assert(std::size(letters) == 26);
    for (Letter const& letter : letters) {
        // Adds the letter to the message of any failure in this round; the four checks below would
        // otherwise look alike for every letter.
        SCOPED_TRACE(letter.lower);
        auto const code = static_cast<std::uint8_t>(letter.lower);
        EXPECT_EQ(describe(translate_key(letter.key, plain_press)), describe(k(code, letter.scan)));
        // ASCII capitals lie 0x20 below the small letters: 'q' is 0x71 and 'Q' is 0x51.
        EXPECT_EQ(describe(translate_key(letter.key, shift)), describe(k(code - 0x20, letter.scan)));
        // Subtracting 0x60 leaves the place in the alphabet: 'a' (0x61) gives 1, 'q' (0x71) gives
        // 0x11 and 'z' (0x7A) gives 0x1A.
        EXPECT_EQ(describe(translate_key(letter.key, ctrl)), describe(k(code - 0x60, letter.scan)));
        EXPECT_EQ(describe(translate_key(letter.key, alt)), describe(k(0, letter.scan)));
    }
}

}  // namespace
