// Code page 437: the characters of the text cells, and texts in UTF-8
// turned into them.
//
// Each of the 256 bytes has one form (the glyph the PC character set shows
// for it), named here by its Unicode character: the line-drawing and block
// characters, the accented letters, the Greek letters and symbols of the
// upper half, and the pictures (smileys, card suits, arrows) of bytes 0x01
// to 0x1F and 0x7F. Byte 0x00 is a blank cell with no form of its own.
// A few characters that look the same are accepted for the same byte (the
// Greek small beta for the German sharp s 0xE1, micro for mu, the ohm sign
// for omega, and so on).
//
// A text to show must be printable: control characters (U+0000 to U+001F,
// U+007F to U+009F) are refused, and so is any character without a form.
// Pure: no I/O, no locale.
#pragma once

#include "intro/byte_string.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace intro {

// The form of each byte, as a Unicode code point; 0 for byte 0x00.
extern std::array<char32_t, 256> const code_page_437;

// The look-alikes: characters that are not code page 437's own forms but
// that a byte's glyph shows as well, each accepted for that byte wherever a
// character becomes a byte (texts to show, characters typed). The one list
// of them.
struct LookAlike {
    char32_t character;
    std::uint8_t byte;
};
extern std::span<LookAlike const> const code_page_437_look_alikes;

// The byte whose form is `character`, or for which it is a look-alike, if
// there is one. Control characters have none.
std::optional<std::uint8_t> code_page_437_byte(char32_t character);

// A text turned into code page 437, or the reason it cannot be shown.
struct TextConversion {
    ByteString text;
    // Empty when converted; otherwise one line without the text's name, e.g.
    // "holds '€' (U+20AC), which has no code page 437 form", to follow
    // "the text".
    std::string refusal;
};

// Converts the UTF-8 `utf8` and checks that it is `shortest` to `longest`
// characters long (one cell each; longest at most ByteString::capacity).
TextConversion convert_utf8_text(std::string_view utf8, std::int16_t shortest, std::int16_t longest);

}  // namespace intro
