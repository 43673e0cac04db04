// Pause and Print Screen as the PC's keyboard routine handled them: what
// each press does, in order.
#include "hosts/keyboard/pause_and_print.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using keyboard::KeyAction;
using keyboard::Modifiers;
using keyboard::PhysicalKey;

// One step of a sequence: key and modifiers go into press(), action is what it must return, and
// held_after is what held() must say once that press is done.
struct Press {
    PhysicalKey key;
    Modifiers modifiers;
    KeyAction action;
    bool held_after;
};

constexpr Modifiers none {};
constexpr Modifiers shift { .shift = true };
constexpr Modifiers ctrl { .ctrl = true };
constexpr Modifiers alt { .alt = true };

TEST(PauseAndPrint, EachPressInTurn)
{
    struct Case {
        char const* what;
        std::vector<Press> presses;
    };
    // The presses of a case lean on the hold left by those before them, so their order matters. In
    // the second case Pause gives taken and starts the hold, the first A gives taken and ends it,
    // and the second A, the same key, gives pass.
    Case const cases[] = {
        { "keys pass while nothing is held",
            { { PhysicalKey::a, none, KeyAction::pass, false }, { PhysicalKey::escape, none, KeyAction::pass, false },
                { PhysicalKey::f5, ctrl, KeyAction::pass, false } } },
        { "Pause holds until the next key, which goes nowhere",
            { { PhysicalKey::pause, none, KeyAction::taken, true }, { PhysicalKey::a, none, KeyAction::taken, false },
                { PhysicalKey::a, none, KeyAction::pass, false } } },
        { "Pause again is the next key",
            { { PhysicalKey::pause, none, KeyAction::taken, true },
                { PhysicalKey::pause, none, KeyAction::taken, false } } },
        { "Shift, Ctrl, Alt and the locks do not end the hold",
            { { PhysicalKey::pause, shift, KeyAction::taken, true },
                { PhysicalKey::left_shift, none, KeyAction::taken, true },
                { PhysicalKey::right_ctrl, none, KeyAction::taken, true },
                { PhysicalKey::left_alt, none, KeyAction::taken, true },
                { PhysicalKey::caps_lock, none, KeyAction::taken, true },
                { PhysicalKey::num_lock, none, KeyAction::taken, true },
                { PhysicalKey::enter, shift, KeyAction::taken, false } } },
        { "Ctrl+Pause is Break, a keystroke of its own", { { PhysicalKey::pause, ctrl, KeyAction::pass, false } } },
        { "Print Screen alone or with Shift asks for a picture, held or not",
            { { PhysicalKey::print_screen, none, KeyAction::picture, false },
                { PhysicalKey::print_screen, shift, KeyAction::picture, false },
                { PhysicalKey::pause, none, KeyAction::taken, true },
                { PhysicalKey::print_screen, none, KeyAction::picture, true },
                { PhysicalKey::space, none, KeyAction::taken, false } } },
        { "Ctrl+Print Screen is a keystroke, Alt+Print Screen System Request",
            { { PhysicalKey::print_screen, ctrl, KeyAction::pass, false },
                { PhysicalKey::print_screen, alt, KeyAction::pass, false } } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each case, so that a hold left at the end of one cannot swallow the
        // first key of the next; inside a case the one object takes all the presses.
        keyboard::PauseAndPrint keys;
        for (std::size_t i = 0; i < c.presses.size(); ++i) {
            // The index tells apart presses of the same key in a failure message.
            SCOPED_TRACE(i);
            Press const& press = c.presses[i];
            EXPECT_EQ(keys.press(press.key, press.modifiers), press.action);
            // Asked after press(), because the hold is checked as that press left it: for Print
            // Screen during a hold the action is picture and held() stays true.
            EXPECT_EQ(keys.held(), press.held_after);
        }
    }
}

}  // namespace
