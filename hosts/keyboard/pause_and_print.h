// PauseAndPrint: the two keys the PC handled itself before any program saw
// them. Pause made the keyboard routine wait for the next key and threw that
// key away; Print Screen printed the screen. A host with a keyboard of its
// own (the window, the page) puts each press through this first: Pause holds
// the picture until the next key, which is not passed on; Print Screen asks
// for a picture of the screen. Ctrl+Pause (Break) and Ctrl+Print Screen are
// keystrokes of their own and are passed on, as are Alt+Print Screen
// (System Request) and everything else. Pure logic, no host.
#pragma once

#include "hosts/keyboard/pc_keyboard.h"

namespace keyboard {

enum class KeyAction {
    // The press goes on to the intro as usual.
    pass,
    // The press is taken here and goes nowhere (the hold began or ended, a
    // modifier while held).
    taken,
    // A picture of the screen is wanted; the press goes nowhere.
    picture,
};

class PauseAndPrint {
public:
    KeyAction press(PhysicalKey key, Modifiers modifiers);
    // Whether the picture is held (Pause came, the next key has not).
    bool held() const { return m_held; }
    // Holds the picture as Pause does, or lets it go as the next key does
    // (a page's play control, a tap).
    void set_held(bool held) { m_held = held; }

private:
    bool m_held = false;
};

}  // namespace keyboard
