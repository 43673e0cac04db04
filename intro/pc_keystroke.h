// A keystroke as the PC's enhanced keyboard services report it: the
// character code (code page 437; 0 for keys without one, 0xE0 for the grey
// cursor and editing keys) and the scan code.
#pragma once

#include <cstdint>

namespace intro {

struct PcKeystroke {
    std::uint8_t char_code = 0;
    std::uint8_t scan_code = 0;

    friend bool operator==(PcKeystroke, PcKeystroke) = default;
};

}  // namespace intro
