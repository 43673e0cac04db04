// What the window host is told: its first size and how it scales.
#pragma once

#include <optional>
#include <utility>

namespace hosts {

enum class AspectMode { four_by_three, square };
enum class ScaleFilter { sharp, nearest };

struct WindowSettings {
    bool fullscreen = false;
    // Width and height in window units; nullopt chooses one for the screen.
    std::optional<std::pair<int, int>> size;
    AspectMode aspect = AspectMode::four_by_three;
    ScaleFilter filter = ScaleFilter::sharp;
};

}  // namespace hosts
