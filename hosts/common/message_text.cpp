#include "hosts/common/message_text.h"

#include <cstdint>

namespace hosts {

namespace {

// The length of the UTF-8 sequence that starts `text` when it is a valid one
// for a character that is not a control, otherwise 0.
std::size_t printable_sequence_length(std::string_view text)
{
    auto const byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    std::uint8_t const lead = byte(0);
    if (lead >= 0x20 && lead < 0x7F)
        return 1;
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(i) & 0x3Fu);
    }
    // Overlong forms, surrogates, beyond U+10FFFF, and the C1 controls.
    static constexpr std::uint32_t smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
    if (code < smallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF
        || (code >= 0x80 && code <= 0x9F))
        return 0;
    return length;
}

}  // namespace

std::string quoted(std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "'";
    while (!text.empty()) {
        char const c = text.front();
        std::size_t const length = printable_sequence_length(text);
        if (c == '\\' || c == '\'') {
            out += '\\';
            out += c;
        } else if (length > 0) {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
            continue;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            auto const value = static_cast<std::uint8_t>(c);
            out += "\\x";
            out += hex[value >> 4];
            out += hex[value & 0x0F];
        }
        text.remove_prefix(1);
    }
    out += '\'';
    return out;
}

std::string printable(std::string_view text)
{
    for (std::string_view rest = text; !rest.empty();) {
        std::size_t const length = printable_sequence_length(rest);
        if (length == 0)
            return quoted(text);
        rest.remove_prefix(length);
    }
    return std::string(text);
}

}  // namespace hosts
