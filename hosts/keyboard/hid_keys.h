// The keys of the keyboard by position, as USB HID usage IDs (keyboard
// page), mapped to the PC keyboard's physical keys. SDL's scancodes are these
// usage IDs, so the window host hands them over as they are; being numbers
// of the key's position, they do not depend on the keyboard layout.
#pragma once

#include "hosts/keyboard/pc_keyboard.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace keyboard {

inline constexpr int hid_usage_count = 232;

namespace detail {

constexpr std::array<std::optional<PhysicalKey>, hid_usage_count> make_hid_key_table()
{
    std::array<std::optional<PhysicalKey>, hid_usage_count> table {};
    // Letters: usages 4..29.
    for (int i = 0; i < 26; ++i)
        table[static_cast<std::size_t>(4 + i)] = static_cast<PhysicalKey>(static_cast<int>(PhysicalKey::a) + i);
    // The digits row, 1..9 then 0: usages 30..39, in the same order as the keys.
    for (int i = 0; i < 10; ++i)
        table[static_cast<std::size_t>(30 + i)] = static_cast<PhysicalKey>(static_cast<int>(PhysicalKey::digit_1) + i);
    // F1..F12: usages 58..69.
    for (int i = 0; i < 12; ++i)
        table[static_cast<std::size_t>(58 + i)] = static_cast<PhysicalKey>(static_cast<int>(PhysicalKey::f1) + i);
    // The keypad digits 1..9: usages 89..97.
    for (int i = 0; i < 9; ++i)
        table[static_cast<std::size_t>(89 + i)] = static_cast<PhysicalKey>(static_cast<int>(PhysicalKey::keypad_1) + i);

    std::pair<int, PhysicalKey> const single[] = {
        { 40, PhysicalKey::enter },
        { 41, PhysicalKey::escape },
        { 42, PhysicalKey::backspace },
        { 43, PhysicalKey::tab },
        { 44, PhysicalKey::space },
        { 45, PhysicalKey::minus },
        { 46, PhysicalKey::equals },
        { 47, PhysicalKey::left_bracket },
        { 48, PhysicalKey::right_bracket },
        { 49, PhysicalKey::backslash },
        // The key left of Enter on international keyboards sits where the
        // US backslash key is and sends the PC the same scan code.
        { 50, PhysicalKey::backslash },
        { 51, PhysicalKey::semicolon },
        { 52, PhysicalKey::apostrophe },
        { 53, PhysicalKey::grave },
        { 54, PhysicalKey::comma },
        { 55, PhysicalKey::period },
        { 56, PhysicalKey::slash },
        { 57, PhysicalKey::caps_lock },
        { 70, PhysicalKey::print_screen },
        { 71, PhysicalKey::scroll_lock },
        { 72, PhysicalKey::pause },
        { 73, PhysicalKey::insert },
        { 74, PhysicalKey::home },
        { 75, PhysicalKey::page_up },
        { 76, PhysicalKey::delete_key },
        { 77, PhysicalKey::end },
        { 78, PhysicalKey::page_down },
        { 79, PhysicalKey::right },
        { 80, PhysicalKey::left },
        { 81, PhysicalKey::down },
        { 82, PhysicalKey::up },
        { 83, PhysicalKey::num_lock },
        { 84, PhysicalKey::keypad_slash },
        { 85, PhysicalKey::keypad_asterisk },
        { 86, PhysicalKey::keypad_minus },
        { 87, PhysicalKey::keypad_plus },
        { 88, PhysicalKey::keypad_enter },
        { 98, PhysicalKey::keypad_0 },
        { 99, PhysicalKey::keypad_period },
        { 100, PhysicalKey::non_us_backslash },
        { 101, PhysicalKey::menu },
        { 224, PhysicalKey::left_ctrl },
        { 225, PhysicalKey::left_shift },
        { 226, PhysicalKey::left_alt },
        { 227, PhysicalKey::left_gui },
        { 228, PhysicalKey::right_ctrl },
        { 229, PhysicalKey::right_shift },
        { 230, PhysicalKey::right_alt },
        { 231, PhysicalKey::right_gui },
    };
    for (auto const& [usage, key] : single)
        table[static_cast<std::size_t>(usage)] = key;
    return table;
}

inline constexpr auto hid_key_table = make_hid_key_table();

}  // namespace detail

// The physical key at the position of HID usage `usage`, or nothing for a
// key the PC keyboard does not have (media and language keys, ...).
constexpr std::optional<PhysicalKey> physical_key_for_hid_usage(int usage)
{
    if (usage < 0 || usage >= hid_usage_count)
        return std::nullopt;
    return detail::hid_key_table[static_cast<std::size_t>(usage)];
}

}  // namespace keyboard
