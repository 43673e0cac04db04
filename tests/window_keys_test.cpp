/*
 * Pins down the lookup from HID usage numbers to physical keys from three sides. One test compares
 * chosen usages with the key each must give, one feeds numbers that must give an empty optional,
 * and one walks the whole table to count how many usages reach each key. The first two catch a
 * wrong entry at a known number; the walk catches keys that were left out or entered twice at
 * numbers the samples skip.
 */
#include "hosts/window/hid_keys.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>

namespace {

using hosts::window::hid_usage_count;
using hosts::window::physical_key_for_hid_usage;
using keyboard::PhysicalKey;

TEST(WindowKeys, MapsKeyPositionsToPhysicalKeys)
{
    struct Case {
        int usage;
        PhysicalKey key;
    };
    // Letters, digits, function keys and keypad digits are only sampled, so a slip inside a run,
    // say at usage 60, is not caught here. Usages 49 and 50 both give backslash, which the count
    // in the last test relies on.
    Case const cases[] = {
        { 4, PhysicalKey::a },
        { 20, PhysicalKey::q },
        { 29, PhysicalKey::z },
        { 30, PhysicalKey::digit_1 },
        { 38, PhysicalKey::digit_9 },
        { 39, PhysicalKey::digit_0 },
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
        { 50, PhysicalKey::backslash },
        { 100, PhysicalKey::non_us_backslash },
        { 51, PhysicalKey::semicolon },
        { 52, PhysicalKey::apostrophe },
        { 53, PhysicalKey::grave },
        { 54, PhysicalKey::comma },
        { 55, PhysicalKey::period },
        { 56, PhysicalKey::slash },
        { 57, PhysicalKey::caps_lock },
        { 58, PhysicalKey::f1 },
        { 67, PhysicalKey::f10 },
        { 68, PhysicalKey::f11 },
        { 69, PhysicalKey::f12 },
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
        { 89, PhysicalKey::keypad_1 },
        { 93, PhysicalKey::keypad_5 },
        { 97, PhysicalKey::keypad_9 },
        { 98, PhysicalKey::keypad_0 },
        { 99, PhysicalKey::keypad_period },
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
    for (auto const& c : cases) {
        SCOPED_TRACE(c.usage);
        // An empty optional compares unequal to any key, so a missing entry fails here without
        // being dereferenced.
        EXPECT_EQ(physical_key_for_hid_usage(c.usage), c.key);
    }
}

TEST(WindowKeys, KeysThePcKeyboardLacksGiveNothing)
{
    // Unused, error codes, the extra key left of Z, Power, keypad =, F13,
    // F24, media and language keys, the last usage before the modifiers,
    // and numbers outside the table.
    int const usages[] = { -1, 0, 1, 2, 3, 102, 103, 104, 115, 127, 144, 223, 232, 255, 512 };
    for (int const usage : usages) {
        SCOPED_TRACE(usage);
        EXPECT_EQ(physical_key_for_hid_usage(usage), std::nullopt);
    }
}

TEST(WindowKeys, EveryPhysicalKeyHasAPosition)
{
    // Indexed by the key's enum value, so the enumerators must run from 0 to physical_key_count -
    // 1 without gaps.
    std::array<int, keyboard::physical_key_count> positions {};
    for (int usage = 0; usage < hid_usage_count; ++usage) {
        if (auto const key = physical_key_for_hid_usage(usage))
            ++positions[static_cast<std::size_t>(*key)];
    }
    // A count of 0 means no usage reaches the key, and one above the expected count means a usage
    // was given to the wrong key. The trace shows the enum value, not the usage.
    for (std::size_t i = 0; i < positions.size(); ++i) {
        SCOPED_TRACE(i);
        // The backslash key and the international key left of Enter share one.
        int const expected = static_cast<PhysicalKey>(i) == PhysicalKey::backslash ? 2 : 1;
        EXPECT_EQ(positions[i], expected);
    }
}

}  // namespace
