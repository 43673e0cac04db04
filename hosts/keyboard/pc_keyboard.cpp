#include "hosts/keyboard/pc_keyboard.h"

namespace keyboard {

namespace {

// The rows below are written as the BIOS keystroke word, the way INT 16h
// hands it back in AX: scan code in the high byte, character code in the low
// byte. 0x0000 is a real keystroke (Ctrl+Break), so "no entry" is 0xFFFF.
constexpr std::uint16_t none = 0xFFFF;

enum class RowKind : std::uint8_t {
    plain,  // normal / shifted / ctrl / alt as written
    letter,  // Caps Lock swaps normal and shifted
    keypad,  // normal is the cursor form, shifted the digit form; Num Lock XOR Shift picks
};

struct KeyRow {
    RowKind kind = RowKind::plain;
    std::uint16_t normal = none;
    std::uint16_t shifted = none;
    std::uint16_t ctrl = none;
    std::uint16_t alt = none;
};

constexpr std::uint16_t word(unsigned scan, unsigned character)
{
    return static_cast<std::uint16_t>(scan << 8 | character);
}

constexpr KeyRow plain(std::uint16_t normal, std::uint16_t shifted, std::uint16_t ctrl, std::uint16_t alt)
{
    return { RowKind::plain, normal, shifted, ctrl, alt };
}

// Ctrl+letter is the letter's position in the alphabet; Alt+letter is the bare
// scan code.
constexpr KeyRow letter(unsigned scan, char lower)
{
    auto const code = static_cast<unsigned char>(lower);
    return { RowKind::letter, word(scan, code), word(scan, code - 0x20u), word(scan, code - 0x60u), word(scan, 0) };
}

// Alt with the digits row reports 0x78 for 1 up to 0x81 for 0; Ctrl has an
// entry only for 2, 6 (and minus, below).
constexpr KeyRow digit(unsigned scan, char unshifted, char shifted, std::uint16_t ctrl)
{
    return plain(word(scan, static_cast<unsigned char>(unshifted)), word(scan, static_cast<unsigned char>(shifted)),
        ctrl, word(scan + 0x76u, 0));
}

constexpr KeyRow punctuation(unsigned scan, char unshifted, char shifted, std::uint16_t ctrl)
{
    return plain(word(scan, static_cast<unsigned char>(unshifted)), word(scan, static_cast<unsigned char>(shifted)),
        ctrl, word(scan, 0));
}

// F1-F10: scan 0x3B-0x44, Shift 0x54-0x5D, Ctrl 0x5E-0x67, Alt 0x68-0x71.
constexpr KeyRow function_key(unsigned index)
{
    return plain(word(0x3Bu + index, 0), word(0x54u + index, 0), word(0x5Eu + index, 0), word(0x68u + index, 0));
}

// The grey keys report character code 0xE0 with the scan code of the keypad
// key they copy; Shift makes no difference; Alt gives the enhanced Alt code.
constexpr KeyRow grey(unsigned scan, unsigned ctrl_scan, unsigned alt_scan)
{
    return plain(word(scan, 0xE0), word(scan, 0xE0), word(ctrl_scan, 0xE0), word(alt_scan, 0));
}

// Alt with a keypad digit starts the Alt+keypad character entry, which queues
// nothing on the press.
constexpr KeyRow keypad(unsigned scan, char digit_form, unsigned ctrl_scan)
{
    return { RowKind::keypad, word(scan, 0), word(scan, static_cast<unsigned char>(digit_form)), word(ctrl_scan, 0),
        none };
}

constexpr KeyRow row_for(PhysicalKey key)
{
    // clang-format off
    switch (key) {
    case PhysicalKey::a: return letter(0x1E, 'a');
    case PhysicalKey::b: return letter(0x30, 'b');
    case PhysicalKey::c: return letter(0x2E, 'c');
    case PhysicalKey::d: return letter(0x20, 'd');
    case PhysicalKey::e: return letter(0x12, 'e');
    case PhysicalKey::f: return letter(0x21, 'f');
    case PhysicalKey::g: return letter(0x22, 'g');
    case PhysicalKey::h: return letter(0x23, 'h');
    case PhysicalKey::i: return letter(0x17, 'i');
    case PhysicalKey::j: return letter(0x24, 'j');
    case PhysicalKey::k: return letter(0x25, 'k');
    case PhysicalKey::l: return letter(0x26, 'l');
    case PhysicalKey::m: return letter(0x32, 'm');
    case PhysicalKey::n: return letter(0x31, 'n');
    case PhysicalKey::o: return letter(0x18, 'o');
    case PhysicalKey::p: return letter(0x19, 'p');
    case PhysicalKey::q: return letter(0x10, 'q');
    case PhysicalKey::r: return letter(0x13, 'r');
    case PhysicalKey::s: return letter(0x1F, 's');
    case PhysicalKey::t: return letter(0x14, 't');
    case PhysicalKey::u: return letter(0x16, 'u');
    case PhysicalKey::v: return letter(0x2F, 'v');
    case PhysicalKey::w: return letter(0x11, 'w');
    case PhysicalKey::x: return letter(0x2D, 'x');
    case PhysicalKey::y: return letter(0x15, 'y');
    case PhysicalKey::z: return letter(0x2C, 'z');

    case PhysicalKey::digit_1: return digit(0x02, '1', '!', none);
    case PhysicalKey::digit_2: return digit(0x03, '2', '@', word(0x03, 0x00));
    case PhysicalKey::digit_3: return digit(0x04, '3', '#', none);
    case PhysicalKey::digit_4: return digit(0x05, '4', '$', none);
    case PhysicalKey::digit_5: return digit(0x06, '5', '%', none);
    case PhysicalKey::digit_6: return digit(0x07, '6', '^', word(0x07, 0x1E));
    case PhysicalKey::digit_7: return digit(0x08, '7', '&', none);
    case PhysicalKey::digit_8: return digit(0x09, '8', '*', none);
    case PhysicalKey::digit_9: return digit(0x0A, '9', '(', none);
    case PhysicalKey::digit_0: return digit(0x0B, '0', ')', none);

    case PhysicalKey::minus:
        return plain(word(0x0C, '-'), word(0x0C, '_'), word(0x0C, 0x1F), word(0x82, 0));
    case PhysicalKey::equals: return plain(word(0x0D, '='), word(0x0D, '+'), none, word(0x83, 0));
    case PhysicalKey::left_bracket: return punctuation(0x1A, '[', '{', word(0x1A, 0x1B));
    case PhysicalKey::right_bracket: return punctuation(0x1B, ']', '}', word(0x1B, 0x1D));
    case PhysicalKey::backslash: return punctuation(0x2B, '\\', '|', word(0x2B, 0x1C));
    // The 102nd key has a scan code of its own; in the US tables it types
    // the backslash and bar like the key above Enter.
    case PhysicalKey::non_us_backslash: return punctuation(0x56, '\\', '|', word(0x56, 0x1C));
    case PhysicalKey::semicolon: return punctuation(0x27, ';', ':', none);
    case PhysicalKey::apostrophe: return punctuation(0x28, '\'', '"', none);
    case PhysicalKey::grave: return punctuation(0x29, '`', '~', none);
    case PhysicalKey::comma: return punctuation(0x33, ',', '<', none);
    case PhysicalKey::period: return punctuation(0x34, '.', '>', none);
    case PhysicalKey::slash: return punctuation(0x35, '/', '?', none);

    case PhysicalKey::space:
        return plain(word(0x39, ' '), word(0x39, ' '), word(0x39, ' '), word(0x39, ' '));
    case PhysicalKey::enter:
        return plain(word(0x1C, 0x0D), word(0x1C, 0x0D), word(0x1C, 0x0A), word(0x1C, 0));
    case PhysicalKey::tab:
        return plain(word(0x0F, 0x09), word(0x0F, 0), word(0x94, 0), word(0xA5, 0));
    case PhysicalKey::backspace:
        return plain(word(0x0E, 0x08), word(0x0E, 0x08), word(0x0E, 0x7F), word(0x0E, 0));
    case PhysicalKey::escape:
        return plain(word(0x01, 0x1B), word(0x01, 0x1B), word(0x01, 0x1B), word(0x01, 0));

    case PhysicalKey::f1: return function_key(0);
    case PhysicalKey::f2: return function_key(1);
    case PhysicalKey::f3: return function_key(2);
    case PhysicalKey::f4: return function_key(3);
    case PhysicalKey::f5: return function_key(4);
    case PhysicalKey::f6: return function_key(5);
    case PhysicalKey::f7: return function_key(6);
    case PhysicalKey::f8: return function_key(7);
    case PhysicalKey::f9: return function_key(8);
    case PhysicalKey::f10: return function_key(9);
    case PhysicalKey::f11: return plain(word(0x85, 0), word(0x87, 0), word(0x89, 0), word(0x8B, 0));
    case PhysicalKey::f12: return plain(word(0x86, 0), word(0x88, 0), word(0x8A, 0), word(0x8C, 0));

    case PhysicalKey::insert: return grey(0x52, 0x92, 0xA2);
    case PhysicalKey::delete_key: return grey(0x53, 0x93, 0xA3);
    case PhysicalKey::home: return grey(0x47, 0x77, 0x97);
    case PhysicalKey::end: return grey(0x4F, 0x75, 0x9F);
    case PhysicalKey::page_up: return grey(0x49, 0x84, 0x99);
    case PhysicalKey::page_down: return grey(0x51, 0x76, 0xA1);
    case PhysicalKey::up: return grey(0x48, 0x8D, 0x98);
    case PhysicalKey::down: return grey(0x50, 0x91, 0xA0);
    case PhysicalKey::left: return grey(0x4B, 0x73, 0x9B);
    case PhysicalKey::right: return grey(0x4D, 0x74, 0x9D);

    case PhysicalKey::keypad_0: return keypad(0x52, '0', 0x92);
    case PhysicalKey::keypad_1: return keypad(0x4F, '1', 0x75);
    case PhysicalKey::keypad_2: return keypad(0x50, '2', 0x91);
    case PhysicalKey::keypad_3: return keypad(0x51, '3', 0x76);
    case PhysicalKey::keypad_4: return keypad(0x4B, '4', 0x73);
    case PhysicalKey::keypad_5: return keypad(0x4C, '5', 0x8F);
    case PhysicalKey::keypad_6: return keypad(0x4D, '6', 0x74);
    case PhysicalKey::keypad_7: return keypad(0x47, '7', 0x77);
    case PhysicalKey::keypad_8: return keypad(0x48, '8', 0x8D);
    case PhysicalKey::keypad_9: return keypad(0x49, '9', 0x84);
    case PhysicalKey::keypad_period: return keypad(0x53, '.', 0x93);
    // Keypad / and Enter come with scan code 0xE0 and their character code,
    // which is how the enhanced services tell them from / and Enter.
    case PhysicalKey::keypad_slash:
        return plain(word(0xE0, '/'), word(0xE0, '/'), word(0x95, 0), word(0xA4, 0));
    case PhysicalKey::keypad_enter:
        return plain(word(0xE0, 0x0D), word(0xE0, 0x0D), word(0xE0, 0x0A), word(0xA6, 0));
    case PhysicalKey::keypad_asterisk:
        return plain(word(0x37, '*'), word(0x37, '*'), word(0x96, 0), word(0x37, 0));
    case PhysicalKey::keypad_minus:
        return plain(word(0x4A, '-'), word(0x4A, '-'), word(0x8E, 0), word(0x4A, 0));
    case PhysicalKey::keypad_plus:
        return plain(word(0x4E, '+'), word(0x4E, '+'), word(0x90, 0), word(0x4E, 0));

    // Ctrl+Pause and Ctrl+Scroll Lock are Break: the BIOS queues an empty word.
    case PhysicalKey::pause:
    case PhysicalKey::scroll_lock: return plain(none, none, word(0, 0), none);
    case PhysicalKey::print_screen: return plain(none, none, word(0x72, 0), none);

    case PhysicalKey::num_lock:
    case PhysicalKey::caps_lock:
    case PhysicalKey::left_shift:
    case PhysicalKey::right_shift:
    case PhysicalKey::left_ctrl:
    case PhysicalKey::right_ctrl:
    case PhysicalKey::left_alt:
    case PhysicalKey::right_alt:
    case PhysicalKey::left_gui:
    case PhysicalKey::right_gui:
    case PhysicalKey::menu: return KeyRow{};
    }
    // clang-format on
    return KeyRow {};
}

std::uint16_t pick_word(KeyRow const& row, Modifiers modifiers)
{
    if (modifiers.alt)
        return row.alt;
    if (modifiers.ctrl)
        return row.ctrl;
    bool shifted = modifiers.shift;
    if (row.kind == RowKind::letter && modifiers.caps_lock)
        shifted = !shifted;
    if (row.kind == RowKind::keypad && modifiers.num_lock)
        shifted = !shifted;
    return shifted ? row.shifted : row.normal;
}

}  // namespace

std::optional<intro::PcKeystroke> translate_key(PhysicalKey key, Modifiers modifiers)
{
    bool const is_delete = key == PhysicalKey::delete_key || key == PhysicalKey::keypad_period;
    if (is_delete && modifiers.ctrl && modifiers.alt)
        return std::nullopt;  // restarts the machine

    std::uint16_t const value = pick_word(row_for(key), modifiers);
    if (value == none)
        return std::nullopt;
    return intro::PcKeystroke { static_cast<std::uint8_t>(value & 0xFFu), static_cast<std::uint8_t>(value >> 8) };
}

}  // namespace keyboard
