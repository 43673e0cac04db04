#include "hosts/keyboard/pause_and_print.h"

namespace keyboard {

namespace {

// Keys that change the state of the others and end no wait for a key:
// the PC's keyboard routine waited on through them.
bool is_shift_or_lock(PhysicalKey key)
{
    switch (key) {
    case PhysicalKey::left_shift:
    case PhysicalKey::right_shift:
    case PhysicalKey::left_ctrl:
    case PhysicalKey::right_ctrl:
    case PhysicalKey::left_alt:
    case PhysicalKey::right_alt:
    case PhysicalKey::left_gui:
    case PhysicalKey::right_gui:
    case PhysicalKey::num_lock:
    case PhysicalKey::caps_lock:
    case PhysicalKey::scroll_lock:
        return true;
    default:
        return false;
    }
}

}  // namespace

KeyAction PauseAndPrint::press(PhysicalKey key, Modifiers modifiers)
{
    // Print Screen alone or with Shift prints the screen, held or not; with
    // Ctrl it is a keystroke, with Alt System Request.
    bool const print = key == PhysicalKey::print_screen && !modifiers.ctrl && !modifiers.alt;
    if (print)
        return KeyAction::picture;
    if (m_held) {
        if (!is_shift_or_lock(key))
            m_held = false;
        return KeyAction::taken;
    }
    if (key == PhysicalKey::pause && !modifiers.ctrl) {
        m_held = true;
        return KeyAction::taken;
    }
    return KeyAction::pass;
}

}  // namespace keyboard
