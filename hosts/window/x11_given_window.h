// A window the host is given to draw into, on X11: a screen saver's window,
// the root window, or any window named by its id. The host makes no window
// of its own then; SDL draws into the given one, and this asks the X server
// for the events of its size, its mapping, its exposure and its destruction
// (which SDL does not ask for on a window it did not make), so that the
// picture follows the window. The X library is loaded at run time, as the
// window-loss watch loads it; built without X11 (BBS_WINDOW_WITHOUT_X11) or
// on another display driver, each part says why it cannot work.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct SDL_Window;

namespace hosts::window {

// The root window of the default screen of $DISPLAY, or nothing with the
// reason.
std::optional<std::uint32_t> x11_root_window(std::string& reason);

// Whether window `id` exists on $DISPLAY; false with the reason. Asked on a
// connection of its own, whose X error for a missing window is caught here
// (the default handler would end the process).
bool x11_window_exists(std::uint32_t id, std::string& reason);

// Asks for the events that make SDL follow `window`'s size and mapping and
// that show its destruction. Returns false with the reason where it cannot.
bool x11_follow_window(SDL_Window* window, std::string& reason);

}  // namespace hosts::window
