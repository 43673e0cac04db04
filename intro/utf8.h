// UTF-8: one character at a time, and which characters are controls. Inline,
// so that a host module that links no core library can use them too.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace intro {

// The C0 controls, DEL and the C1 controls.
inline bool is_control(char32_t character)
{
    return character < 0x20 || (character >= 0x7F && character < 0xA0);
}

// What the bytes at the front of a text hold.
enum class Utf8Status {
    character,  // a whole character
    invalid,  // bytes that cannot be the start of one (overlong forms,
              // surrogates and values past U+10FFFF included)
    incomplete,  // the start of a character, cut off by the end of the bytes
};

struct Utf8Front {
    Utf8Status status = Utf8Status::invalid;
    char32_t character = 0;  // for `character`
    std::size_t length = 0;  // the character's bytes, for `character`
};

// The character at the front of `bytes` (not empty). Each byte is checked as
// it comes, so a cut-off start is `incomplete` only when the bytes there can
// still become a character: a reader of a stream waits for the rest of those
// and takes the first byte of anything else as invalid.
inline Utf8Front decode_utf8_front(std::string_view bytes)
{
    auto const byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    unsigned char const lead = byte(0);
    if (lead < 0x80)
        return { Utf8Status::character, lead, 1 };
    std::size_t length = 0;
    char32_t value = 0;
    // The second byte's range rules out overlong forms, surrogates and
    // values past U+10FFFF.
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
        second_low = lead == 0xE0 ? 0xA0 : 0x80;
        second_high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
        second_low = lead == 0xF0 ? 0x90 : 0x80;
        second_high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i == bytes.size())
            return { Utf8Status::incomplete, 0, 0 };
        unsigned char const next = byte(i);
        if (next < (i == 1 ? second_low : 0x80) || next > (i == 1 ? second_high : 0xBF))
            return {};
        value = value << 6 | (next & 0x3Fu);
    }
    return { Utf8Status::character, value, length };
}

// Decodes one character of well-formed UTF-8 at `text[at]` and moves `at`
// past it; nullopt for a malformed or cut-off sequence, with `at` left where
// it was.
inline std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& at)
{
    Utf8Front const front = decode_utf8_front(text.substr(at));
    if (front.status != Utf8Status::character)
        return std::nullopt;
    at += front.length;
    return front.character;
}

}  // namespace intro
