// The keys of the keyboard by position as a web browser names them: the
// `code` of a KeyboardEvent ("KeyA", "Digit1", "ArrowUp", ...), mapped to the
// PC keyboard's physical keys. The code names the key's place on a US
// keyboard whatever layout is active, which is what translate_key takes.
#pragma once

#include "hosts/keyboard/pc_keyboard.h"

#include <optional>
#include <string_view>

namespace keyboard {

// The physical key of the KeyboardEvent code `code`, or nothing for a key
// the PC keyboard does not have (media and language keys, F13 and up, the
// keypad's = and comma, "Unidentified", ...).
std::optional<PhysicalKey> physical_key_for_dom_code(std::string_view code);

}  // namespace keyboard
