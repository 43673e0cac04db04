#include "hosts/messages/message_text.h"

#include "intro/utf8.h"

#include <cstdint>
#include <optional>

namespace hosts {

namespace {

// The characters that change the line around them or show nothing: the
// Arabic letter mark, zero-width spaces and joiners, direction marks,
// embeddings, overrides and isolates, line and paragraph separators, the
// invisible operators and the byte order mark. Written as <U+XXXX>, so a
// message cannot be turned around or hide what it quotes.
bool is_invisible_format(char32_t c)
{
    return c == 0x061C || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F)
        || c == 0xFEFF;
}

// The UTF-8 sequence that starts `text` when it is a valid one for a
// character that is not a control: its length and the character.
struct Sequence {
    std::size_t length = 0;
    char32_t character = 0;
};

Sequence printable_sequence(std::string_view text)
{
    std::size_t at = 0;
    std::optional<char32_t> const character = intro::decode_utf8(text, at);
    if (!character || intro::is_control(*character))
        return {};
    return { at, *character };
}

std::size_t printable_sequence_length(std::string_view text)
{
    Sequence const sequence = printable_sequence(text);
    return sequence.length > 0 && !is_invisible_format(sequence.character) ? sequence.length : 0;
}

std::string code_point_name(char32_t character)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (auto value = static_cast<std::uint32_t>(character); value != 0 || hex.size() < 4; value >>= 4)
        hex.insert(hex.begin(), digits[value & 0xFu]);
    return "<U+" + hex + ">";
}

}  // namespace

std::string quoted(std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "'";
    while (!text.empty()) {
        char const c = text.front();
        Sequence const sequence = printable_sequence(text);
        if (c == '\\' || c == '\'') {
            out += '\\';
            out += c;
        } else if (sequence.length > 0) {
            if (is_invisible_format(sequence.character))
                out += code_point_name(sequence.character);
            else
                out.append(text.substr(0, sequence.length));
            text.remove_prefix(sequence.length);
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
