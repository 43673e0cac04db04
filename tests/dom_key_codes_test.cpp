// The browser's key positions (KeyboardEvent.code) to the PC's physical keys.
#include "hosts/keyboard/dom_key_codes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>

namespace {

using keyboard::physical_key_for_dom_code;
using keyboard::PhysicalKey;

// Samples the main block, the function row, the keypad and the modifiers. The lookup returns an
// optional, so a row passes only when a key comes back and it is the right one; a name without a
// mapping fails just as a wrong key does.
TEST(DomKeyCodes, MapsKeyPositionsToPhysicalKeys)
{
    struct Case {
        char const* code;
        PhysicalKey key;
    };
    // Backslash and IntlBackslash are two different keys and must not fall together. OSRight is an
    // older spelling of MetaRight, so it has to give right_gui as well.
    Case const cases[] = {
        { "KeyA", PhysicalKey::a },
        { "KeyQ", PhysicalKey::q },
        { "KeyZ", PhysicalKey::z },
        { "Digit1", PhysicalKey::digit_1 },
        { "Digit0", PhysicalKey::digit_0 },
        { "Minus", PhysicalKey::minus },
        { "Equal", PhysicalKey::equals },
        { "BracketLeft", PhysicalKey::left_bracket },
        { "Backslash", PhysicalKey::backslash },
        { "IntlBackslash", PhysicalKey::non_us_backslash },
        { "Quote", PhysicalKey::apostrophe },
        { "Backquote", PhysicalKey::grave },
        { "Enter", PhysicalKey::enter },
        { "Escape", PhysicalKey::escape },
        { "Space", PhysicalKey::space },
        { "F1", PhysicalKey::f1 },
        { "F10", PhysicalKey::f10 },
        { "F12", PhysicalKey::f12 },
        { "Delete", PhysicalKey::delete_key },
        { "PageDown", PhysicalKey::page_down },
        { "ArrowUp", PhysicalKey::up },
        { "ArrowLeft", PhysicalKey::left },
        { "Numpad0", PhysicalKey::keypad_0 },
        { "Numpad9", PhysicalKey::keypad_9 },
        { "NumpadDecimal", PhysicalKey::keypad_period },
        { "NumpadEnter", PhysicalKey::keypad_enter },
        { "NumLock", PhysicalKey::num_lock },
        { "PrintScreen", PhysicalKey::print_screen },
        { "Pause", PhysicalKey::pause },
        { "ShiftLeft", PhysicalKey::left_shift },
        { "ControlRight", PhysicalKey::right_ctrl },
        { "AltRight", PhysicalKey::right_alt },
        { "MetaLeft", PhysicalKey::left_gui },
        { "OSRight", PhysicalKey::right_gui },
        { "ContextMenu", PhysicalKey::menu },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(physical_key_for_dom_code(c.code), c.key);
    }
}

// A name outside the table must give an empty optional, not some fallback key. The near misses
// catch a looser match: one that ignored case would accept keya, and one that compared prefixes
// would accept KeyAA.
TEST(DomKeyCodes, KeysThePcKeyboardLacksGiveNothing)
{
    // Keys a PC keyboard does not have, what a browser reports for a key it
    // cannot place, and near misses of real names (the match is exact).
    char const* const codes[] = { "", "Unidentified", "F13", "F24", "NumpadEqual", "NumpadComma", "IntlRo", "IntlYen",
        "Lang1", "AudioVolumeUp", "MediaPlayPause", "Power", "Fn", "keya", "KEYA", "Key", "KeyAA", "ArrowUp ", "Digit",
        "Numpad10" };
    for (char const* code : codes) {
        SCOPED_TRACE(code);
        EXPECT_EQ(physical_key_for_dom_code(code), std::nullopt);
    }
}

// Translates the listed names, counts how often each physical key comes out, and then checks the
// counts. This finds a key that no name reaches as well as two names that share a key by mistake.
// When physical_key_count grows with a new key, its count stays 0 and the test fails until its
// name joins the list.
TEST(DomKeyCodes, EveryPhysicalKeyHasAName)
{
    // Every name a browser may send for a key, old and new.
    std::string const names[] = { "KeyA", "KeyB", "KeyC", "KeyD", "KeyE", "KeyF", "KeyG", "KeyH", "KeyI", "KeyJ",
        "KeyK", "KeyL", "KeyM", "KeyN", "KeyO", "KeyP", "KeyQ", "KeyR", "KeyS", "KeyT", "KeyU", "KeyV", "KeyW", "KeyX",
        "KeyY", "KeyZ", "Digit0", "Digit1", "Digit2", "Digit3", "Digit4", "Digit5", "Digit6", "Digit7", "Digit8",
        "Digit9", "Minus", "Equal", "BracketLeft", "BracketRight", "Backslash", "Semicolon", "Quote", "Backquote",
        "Comma", "Period", "Slash", "IntlBackslash", "Space", "Enter", "Tab", "Backspace", "Escape", "F1", "F2", "F3",
        "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "Insert", "Delete", "Home", "End", "PageUp",
        "PageDown", "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Numpad0", "Numpad1", "Numpad2", "Numpad3",
        "Numpad4", "Numpad5", "Numpad6", "Numpad7", "Numpad8", "Numpad9", "NumpadDecimal", "NumpadDivide",
        "NumpadMultiply", "NumpadSubtract", "NumpadAdd", "NumpadEnter", "NumLock", "CapsLock", "ScrollLock",
        "PrintScreen", "Pause", "ShiftLeft", "ShiftRight", "ControlLeft", "ControlRight", "AltLeft", "AltRight",
        "MetaLeft", "MetaRight", "OSLeft", "OSRight", "ContextMenu" };
    std::array<int, keyboard::physical_key_count> named {};
    for (auto const& name : names) {
        auto const key = physical_key_for_dom_code(name);
        // A fatal check, because the next line dereferences the optional; an unmapped name ends
        // the test here.
        ASSERT_TRUE(key.has_value()) << name;
        // The key's number is the index, so the PhysicalKey values have to run from 0 to
        // physical_key_count - 1 without gaps.
        ++named[static_cast<std::size_t>(*key)];
    }
    for (std::size_t i = 0; i < named.size(); ++i) {
        SCOPED_TRACE(i);
        // The GUI keys have an old name and a new one.
        auto const key = static_cast<PhysicalKey>(i);
        // MetaLeft and OSLeft both count for left_gui, which makes 2. If KeyB were mapped to a by
        // mistake, a would stand at 2 and b at 0, and both would fail.
        int const expected = key == PhysicalKey::left_gui || key == PhysicalKey::right_gui ? 2 : 1;
        EXPECT_EQ(named[i], expected);
    }
}

}  // namespace
