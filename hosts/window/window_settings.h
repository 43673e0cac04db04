// What the window host is told: its first size and how it scales.
#pragma once

#include "hosts/picture/scale_modes.h"

#include <optional>
#include <utility>

namespace hosts {

struct WindowSettings {
    bool fullscreen = false;
    // Width and height in window units; nullopt chooses one for the screen.
    std::optional<std::pair<int, int>> size;
    AspectMode aspect = AspectMode::four_by_three;
    ScaleFilter filter = ScaleFilter::sharp;
};

}  // namespace hosts
