#include "hosts/keyboard/hid_keys.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>

namespace {

using keyboard::hid_usage_count;
using keyboard::physical_key_for_hid_usage;
using keyboard::PhysicalKey;

// What the key at each position types on a PC (US layout, Num Lock on):
// the position's number goes through the table and the PC keyboard, and
// must give the character and scan code that position has on a PC.
std::optional<intro::PcKeystroke> typed_at(int usage)
{
    std::optional<PhysicalKey> const key = physical_key_for_hid_usage(usage);
    if (!key)
        return std::nullopt;
    return keyboard::translate_key(*key, { .num_lock = true });
}

TEST(WindowKeys, EachPositionTypesWhatAPcTypesThere)
{
    // Runs of positions in the order of the keys they are.
    for (int i = 0; i < 26; ++i) {
        SCOPED_TRACE(4 + i);
        ASSERT_TRUE(typed_at(4 + i));
        EXPECT_EQ(typed_at(4 + i)->char_code, 'a' + i);
    }
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(30 + i);
        ASSERT_TRUE(typed_at(30 + i));
        EXPECT_EQ(typed_at(30 + i)->char_code, "1234567890"[i]);
        ASSERT_TRUE(typed_at(89 + i));
        EXPECT_EQ(typed_at(89 + i)->char_code, "1234567890"[i]);  // the keypad
    }
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(58 + i);
        ASSERT_TRUE(typed_at(58 + i));
        EXPECT_EQ(typed_at(58 + i)->scan_code, i < 10 ? 59 + i : 133 + (i - 10));  // F1..F10, F11, F12
    }
    // The single keys: their character, or for keys without one their scan
    // code; the grey keys carry 0xE0.
    struct Case {
        int usage;
        std::uint8_t char_code;
        std::uint8_t scan_code;
    };
    Case const cases[] = {
        { 40, '\r', 0x1C }, { 41, 0x1B, 0x01 }, { 42, 0x08, 0x0E }, { 43, '\t', 0x0F }, { 44, ' ', 0x39 },
        { 45, '-', 0x0C }, { 46, '=', 0x0D }, { 47, '[', 0x1A }, { 48, ']', 0x1B }, { 49, '\\', 0x2B },
        { 50, '\\', 0x2B },  // the key left of Enter on other layouts: the same key
        { 51, ';', 0x27 }, { 52, '\'', 0x28 }, { 53, '`', 0x29 }, { 54, ',', 0x33 }, { 55, '.', 0x34 },
        { 56, '/', 0x35 }, { 73, 0xE0, 0x52 },  // Insert
        { 74, 0xE0, 0x47 },  // Home
        { 75, 0xE0, 0x49 },  // Page Up
        { 76, 0xE0, 0x53 },  // Delete
        { 77, 0xE0, 0x4F },  // End
        { 78, 0xE0, 0x51 },  // Page Down
        { 79, 0xE0, 0x4D },  // Right
        { 80, 0xE0, 0x4B },  // Left
        { 81, 0xE0, 0x50 },  // Down
        { 82, 0xE0, 0x48 },  // Up
        { 84, '/', 0xE0 },  // the keypad's
        { 85, '*', 0x37 }, { 86, '-', 0x4A }, { 87, '+', 0x4E }, { 88, '\r', 0xE0 }, { 99, '.', 0x53 },
        { 100, '\\', 0x56 },  // the key left of Z
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.usage);
        std::optional<intro::PcKeystroke> const typed = typed_at(c.usage);
        ASSERT_TRUE(typed);
        EXPECT_EQ(*typed, (intro::PcKeystroke { c.char_code, c.scan_code }));
    }
    // Locks, modifiers, Print Screen, Scroll Lock, Pause and the menu key are
    // keys that type nothing by themselves.
    for (int const usage : { 57, 70, 71, 72, 83, 101, 224, 225, 226, 227, 228, 229, 230, 231 }) {
        SCOPED_TRACE(usage);
        ASSERT_TRUE(physical_key_for_hid_usage(usage));
        EXPECT_EQ(typed_at(usage), std::nullopt);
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
