// The PC keyboard as the intro's core sees it: a key press on a US 101/104-key
// keyboard, translated into the keystroke the PC BIOS's enhanced keyboard
// services (INT 16h functions 10h/11h) would report for it.
//
// What the translation covers:
// - the standard PC/AT scan codes (set 1 make codes, US key positions) and the
//   BIOS's normal, Shift, Ctrl and Alt tables for the typewriter keys, Esc,
//   Backspace, Tab, Enter, Space, F1-F12, the keypad and the grey cursor and
//   editing keys, including the codes only the enhanced services report
//   (F11/F12, Alt+Esc, Alt+Backspace, Alt+Enter, Alt+Tab, Alt with the
//   punctuation keys, Ctrl+Tab, Ctrl with the keypad, the grey keys with
//   character code 0xE0, keypad Enter and keypad / with scan code 0xE0);
// - Caps Lock for the letters, and Num Lock with Shift inverting it for the
//   keypad digit and point keys;
// - modifier priority as the BIOS has it: Alt beats Ctrl, Ctrl beats Shift;
// - Ctrl+Break (Ctrl+Pause or Ctrl+Scroll Lock) as char 0 scan 0, and
//   Ctrl+Print Screen as char 0 scan 0x72.
//
// What gives nothing (std::nullopt):
// - Shift, Ctrl, Alt, the lock keys, the two GUI keys and Menu (the BIOS of
//   the time does not know the last three), and any key the BIOS has no entry
//   for under the held modifiers (Ctrl+1, Alt+keypad point, ...);
// - Pause alone (it suspends the machine), Print Screen alone or with Shift or
//   Alt (it prints the screen, or is System Request), Ctrl+Alt+Delete (it
//   restarts the machine);
// - Alt with the keypad digits: the BIOS collects them into a character code
//   it only queues when Alt is released. That entry method is not modelled.
//
// Limits: US layout only (no national keyboard driver); the caller keeps the
// lock states and toggles them itself; a repeated key is simply another
// press. The reported character code is never 0xF0: the enhanced services
// turn the BIOS's internal 0xF0 fill-ins into 0 before returning them.
#pragma once

#include "intro/pc_keystroke.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace keyboard {

// The keys of a US 101/104-key keyboard, by position.
// clang-format off
enum class PhysicalKey : std::uint8_t {
    // Letters.
    a, b, c, d, e, f, g, h, i, j, k, l, m,
    n, o, p, q, r, s, t, u, v, w, x, y, z,
    // The digits row, left to right.
    digit_1, digit_2, digit_3, digit_4, digit_5,
    digit_6, digit_7, digit_8, digit_9, digit_0,
    // Punctuation, named by the unshifted character.
    minus, equals, left_bracket, right_bracket, backslash,
    semicolon, apostrophe, grave, comma, period, slash,
    // The extra key left of Z on international (102/105-key) keyboards.
    non_us_backslash,
    space, enter, tab, backspace, escape,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    // The grey cursor and editing block.
    insert, delete_key, home, end, page_up, page_down,
    up, down, left, right,
    // The keypad.
    keypad_0, keypad_1, keypad_2, keypad_3, keypad_4,
    keypad_5, keypad_6, keypad_7, keypad_8, keypad_9,
    keypad_period, keypad_slash, keypad_asterisk, keypad_minus, keypad_plus, keypad_enter,
    num_lock, caps_lock, scroll_lock, print_screen, pause,
    left_shift, right_shift, left_ctrl, right_ctrl, left_alt, right_alt,
    left_gui, right_gui, menu,
};
// clang-format on

inline constexpr std::size_t physical_key_count = static_cast<std::size_t>(PhysicalKey::menu) + 1;

// The modifier keys held and the lock states at the moment of the press.
struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool num_lock = false;
    bool caps_lock = false;

    friend bool operator==(Modifiers, Modifiers) = default;
};

// The keystroke the enhanced keyboard services report for a press of `key`
// with `modifiers`, or nothing when the press puts nothing into the queue.
std::optional<intro::PcKeystroke> translate_key(PhysicalKey key, Modifiers modifiers);

}  // namespace keyboard
