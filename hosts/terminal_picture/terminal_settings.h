// What the terminal host is told: the colour depth to draw cells with,
// whether to draw pixels instead, and the character set of its bytes.
#pragma once

namespace hosts {

enum class TerminalColours { automatic, ansi16, indexed256, direct24 };
// automatic: pixels where the terminal answers that it shows them (not
// inside tmux or screen), otherwise cells.
enum class TerminalGraphics { automatic, sixel, kitty, cells };
// automatic: utf8 when the locale's character set is UTF-8, else cp437.
// cp437: every byte is code page 437, the 16 ANSI colours, cells only, and
// only the escape sequences every ANSI-BBS terminal knows.
enum class TerminalCharset { automatic, utf8, cp437 };

struct TerminalSettings {
    TerminalColours colours = TerminalColours::automatic;
    TerminalGraphics graphics = TerminalGraphics::automatic;
    TerminalCharset charset = TerminalCharset::automatic;
};

}  // namespace hosts
