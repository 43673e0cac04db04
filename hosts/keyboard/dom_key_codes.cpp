/*
 * Turns a browser's name for a key into the PhysicalKey that translate_key accepts, by searching a
 * table fixed at compile time. The lookup is stateless: modifiers and lock states play no part
 * here and go to translate_key separately. Several names may lead to one key, as "MetaLeft" and
 * "OSLeft" both give left_gui, so the table cannot be turned round to give one name per key. A key
 * added to PhysicalKey needs a row here too; without one the code still compiles, but the lookup
 * never returns that key.
 */
#include "hosts/keyboard/dom_key_codes.h"

#include <array>
#include <utility>

namespace keyboard {

namespace {

using Entry = std::pair<std::string_view, PhysicalKey>;

// The names of the UI Events KeyboardEvent code values for the keys of a
// 101/102/104-key PC keyboard. "Backslash" is also the key left of Enter on
// international keyboards (the USB "non-US #"), which sends the PC the same
// scan code; "OSLeft"/"OSRight" are older browsers' names of the two GUI keys.
constexpr auto dom_code_table = std::to_array<Entry>({
    { "KeyA", PhysicalKey::a },
    { "KeyB", PhysicalKey::b },
    { "KeyC", PhysicalKey::c },
    { "KeyD", PhysicalKey::d },
    { "KeyE", PhysicalKey::e },
    { "KeyF", PhysicalKey::f },
    { "KeyG", PhysicalKey::g },
    { "KeyH", PhysicalKey::h },
    { "KeyI", PhysicalKey::i },
    { "KeyJ", PhysicalKey::j },
    { "KeyK", PhysicalKey::k },
    { "KeyL", PhysicalKey::l },
    { "KeyM", PhysicalKey::m },
    { "KeyN", PhysicalKey::n },
    { "KeyO", PhysicalKey::o },
    { "KeyP", PhysicalKey::p },
    { "KeyQ", PhysicalKey::q },
    { "KeyR", PhysicalKey::r },
    { "KeyS", PhysicalKey::s },
    { "KeyT", PhysicalKey::t },
    { "KeyU", PhysicalKey::u },
    { "KeyV", PhysicalKey::v },
    { "KeyW", PhysicalKey::w },
    { "KeyX", PhysicalKey::x },
    { "KeyY", PhysicalKey::y },
    { "KeyZ", PhysicalKey::z },
    { "Digit1", PhysicalKey::digit_1 },
    { "Digit2", PhysicalKey::digit_2 },
    { "Digit3", PhysicalKey::digit_3 },
    { "Digit4", PhysicalKey::digit_4 },
    { "Digit5", PhysicalKey::digit_5 },
    { "Digit6", PhysicalKey::digit_6 },
    { "Digit7", PhysicalKey::digit_7 },
    { "Digit8", PhysicalKey::digit_8 },
    { "Digit9", PhysicalKey::digit_9 },
    { "Digit0", PhysicalKey::digit_0 },
    { "Minus", PhysicalKey::minus },
    { "Equal", PhysicalKey::equals },
    { "BracketLeft", PhysicalKey::left_bracket },
    { "BracketRight", PhysicalKey::right_bracket },
    { "Backslash", PhysicalKey::backslash },
    { "Semicolon", PhysicalKey::semicolon },
    { "Quote", PhysicalKey::apostrophe },
    { "Backquote", PhysicalKey::grave },
    { "Comma", PhysicalKey::comma },
    { "Period", PhysicalKey::period },
    { "Slash", PhysicalKey::slash },
    { "IntlBackslash", PhysicalKey::non_us_backslash },
    { "Space", PhysicalKey::space },
    { "Enter", PhysicalKey::enter },
    { "Tab", PhysicalKey::tab },
    { "Backspace", PhysicalKey::backspace },
    { "Escape", PhysicalKey::escape },
    { "F1", PhysicalKey::f1 },
    { "F2", PhysicalKey::f2 },
    { "F3", PhysicalKey::f3 },
    { "F4", PhysicalKey::f4 },
    { "F5", PhysicalKey::f5 },
    { "F6", PhysicalKey::f6 },
    { "F7", PhysicalKey::f7 },
    { "F8", PhysicalKey::f8 },
    { "F9", PhysicalKey::f9 },
    { "F10", PhysicalKey::f10 },
    { "F11", PhysicalKey::f11 },
    { "F12", PhysicalKey::f12 },
    { "Insert", PhysicalKey::insert },
    { "Delete", PhysicalKey::delete_key },
    { "Home", PhysicalKey::home },
    { "End", PhysicalKey::end },
    { "PageUp", PhysicalKey::page_up },
    { "PageDown", PhysicalKey::page_down },
    { "ArrowUp", PhysicalKey::up },
    { "ArrowDown", PhysicalKey::down },
    { "ArrowLeft", PhysicalKey::left },
    { "ArrowRight", PhysicalKey::right },
    { "Numpad0", PhysicalKey::keypad_0 },
    { "Numpad1", PhysicalKey::keypad_1 },
    { "Numpad2", PhysicalKey::keypad_2 },
    { "Numpad3", PhysicalKey::keypad_3 },
    { "Numpad4", PhysicalKey::keypad_4 },
    { "Numpad5", PhysicalKey::keypad_5 },
    { "Numpad6", PhysicalKey::keypad_6 },
    { "Numpad7", PhysicalKey::keypad_7 },
    { "Numpad8", PhysicalKey::keypad_8 },
    { "Numpad9", PhysicalKey::keypad_9 },
    { "NumpadDecimal", PhysicalKey::keypad_period },
    { "NumpadDivide", PhysicalKey::keypad_slash },
    { "NumpadMultiply", PhysicalKey::keypad_asterisk },
    { "NumpadSubtract", PhysicalKey::keypad_minus },
    { "NumpadAdd", PhysicalKey::keypad_plus },
    { "NumpadEnter", PhysicalKey::keypad_enter },
    { "NumLock", PhysicalKey::num_lock },
    { "CapsLock", PhysicalKey::caps_lock },
    { "ScrollLock", PhysicalKey::scroll_lock },
    { "PrintScreen", PhysicalKey::print_screen },
    { "Pause", PhysicalKey::pause },
    { "ShiftLeft", PhysicalKey::left_shift },
    { "ShiftRight", PhysicalKey::right_shift },
    { "ControlLeft", PhysicalKey::left_ctrl },
    { "ControlRight", PhysicalKey::right_ctrl },
    { "AltLeft", PhysicalKey::left_alt },
    { "AltRight", PhysicalKey::right_alt },
    { "MetaLeft", PhysicalKey::left_gui },
    { "MetaRight", PhysicalKey::right_gui },
    { "OSLeft", PhysicalKey::left_gui },
    { "OSRight", PhysicalKey::right_gui },
    { "ContextMenu", PhysicalKey::menu },
});

}  // namespace

// The result is a position, not a character: "Digit1" gives digit_1, which translate_key turns
// into character 0x31 with scan code 0x02, while "Numpad1" gives keypad_1, which without Num Lock
// or Shift becomes character 0 with scan code 0x4F. The key is returned by value, so the text
// behind `code` need only live for the call.
std::optional<PhysicalKey> physical_key_for_dom_code(std::string_view code)
{
    // A linear scan, so the rows may stand in any order as long as no name appears twice; with a
    // duplicate, the earlier row would win.
    for (auto const& [name, key] : dom_code_table) {
        // The whole name must match, including case and length: "F1" does not stop at the "F11"
        // row, and "keya" finds nothing. The view carries its own length, so `code` needs no
        // terminating zero.
        if (name == code)
            return key;
    }
    // An empty `code` ends up here as well, since no row has an empty name. Modifier and lock keys
    // do not: "ShiftLeft" returns left_shift, and it is translate_key that then reports no
    // keystroke for it.
    return std::nullopt;
}

}  // namespace keyboard
