// What the terminal host is told: the colour depth to draw cells with, and
// whether to draw pixels instead.
#pragma once

namespace hosts {

enum class TerminalColours { automatic, ansi16, indexed256, direct24 };
// automatic: pixels where the terminal answers that it shows them (not
// inside tmux or screen), otherwise cells.
enum class TerminalGraphics { automatic, sixel, kitty, cells };

struct TerminalSettings {
    TerminalColours colours = TerminalColours::automatic;
    TerminalGraphics graphics = TerminalGraphics::automatic;
};

}  // namespace hosts
