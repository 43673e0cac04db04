/*
 * Makes outside text fit for one-line messages by walking it a UTF-8 sequence at a time. Both
 * public functions share one test of a sequence: `quoted` escapes the bytes that fail it,
 * `printable` hands the whole text to `quoted` at the first failure.
 */
#include "hosts/common/message_text.h"

#include "intro/utf8.h"

#include <cstdint>
#include <optional>

namespace hosts {

namespace {

// The length of the UTF-8 sequence that starts `text` when it is a valid one
// for a character that is not a control, otherwise 0.
std::size_t printable_sequence_length(std::string_view text)
{
    std::size_t at = 0;
    std::optional<char32_t> const character = intro::decode_utf8(text, at);
    return character && !intro::is_control(*character) ? at : 0;
}

}  // namespace

std::string quoted(std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "'";
    while (!text.empty()) {
        char const c = text.front();
        std::size_t const length = printable_sequence_length(text);
        // Tested before the length because both characters are printable and would otherwise be
        // copied unescaped, letting a quote in the text seem to end it.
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
            // Unsigned before the shift, since a signed char could give a negative index: byte
            // 0x9B comes out as \x9b.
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
