// What the window host is told: its first size and how it scales.
#pragma once

#include "hosts/picture/scale_modes.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace hosts {

// Where the picture goes: a window of the host's own, or one it is given to
// draw into and follow (a screen saver's, or its settings dialog's preview),
// with no keyboard of its own.
enum class WindowTarget {
    own,
    // The window XSCREENSAVER_WINDOW names, else the screen's root window.
    root,
    // The window `WindowSettings::window_id` names.
    given,
};

struct WindowSettings {
    bool fullscreen = false;
    // Width and height in window units; nullopt chooses one for the screen.
    std::optional<std::pair<int, int>> size;
    AspectMode aspect = AspectMode::four_by_three;
    ScaleFilter filter = ScaleFilter::sharp;
    WindowTarget target = WindowTarget::own;
    std::uint32_t window_id = 0;
};

// An X window id as screen savers pass it: "0x" and hex digits, or decimal
// digits; never 0 (no window).
inline std::optional<std::uint32_t> parse_window_id(std::string_view text)
{
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint32_t value = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc {} || end != text.data() + text.size() || value == 0)
        return std::nullopt;
    return value;
}

}  // namespace hosts
