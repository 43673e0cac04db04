#include "intro/code_page_437.h"

#include "intro/utf8.h"

#include <algorithm>

namespace intro {

// The upper half is the standard mapping of code page 437 to Unicode; the
// forms of 0x01 to 0x1F and 0x7F are those of the PC's glyphs.
std::array<char32_t, 256> const code_page_437 = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0x00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 0x08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 0x10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 0x18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 0x20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 0x28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 0x30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 0x38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 0x40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 0x48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 0x50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 0x58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 0x60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 0x68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 0x70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 0x78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 0x88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 0x98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 0xA8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 0xB8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 0xC8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 0xD8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 0xE8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 0xF8
};

namespace {

constexpr LookAlike look_alikes[] = {
    { 0x03B2, 0xE1 },  // Greek small beta, for the sharp s
    { 0x2211, 0xE4 },  // n-ary summation, for capital sigma
    { 0x03BC, 0xE6 },  // Greek small mu, for the micro sign
    { 0x2126, 0xEA },  // ohm sign, for capital omega
    { 0x03D5, 0xED },  // phi symbol, for small phi
    { 0x2205, 0xED },  // empty set, for small phi
    { 0x2208, 0xEE },  // element of, for small epsilon
};

using Entry = LookAlike;

// Every form and look-alike, sorted by character, for a binary search.
struct ReverseTable {
    std::array<Entry, 255 + std::size(look_alikes)> entries {};

    ReverseTable()
    {
        std::size_t n = 0;
        for (unsigned byte = 1; byte < 256; ++byte)
            entries[n++] = { code_page_437[byte], static_cast<std::uint8_t>(byte) };
        for (LookAlike const& look_alike : look_alikes)
            if (look_alike.character != code_page_437[look_alike.byte])
                entries[n++] = look_alike;
        std::sort(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(n),
            [](Entry a, Entry b) { return a.character < b.character; });
        size = n;
    }
    std::size_t size = 0;
};

// Whether a character can be shown on its own between quotes in a message:
// not a combining mark, nor one that changes the line around it (direction
// marks and overrides, line and paragraph separators, invisible ones).
bool shows_alone(char32_t c)
{
    return !((c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF)
        || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F)
        || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c >= 0xE0000);
}

std::string code_point_name(char32_t character)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (auto value = static_cast<std::uint32_t>(character); value != 0 || hex.size() < 4; value >>= 4)
        hex.insert(hex.begin(), digits[value & 0xFu]);
    return "U+" + hex;
}

}  // namespace

std::span<LookAlike const> const code_page_437_look_alikes { look_alikes };

std::optional<std::uint8_t> code_page_437_byte(char32_t character)
{
    if (is_control(character))
        return std::nullopt;
    static ReverseTable const table;
    auto const end = table.entries.begin() + static_cast<std::ptrdiff_t>(table.size);
    auto const found = std::lower_bound(
        table.entries.begin(), end, character, [](Entry entry, char32_t c) { return entry.character < c; });
    if (found == end || found->character != character)
        return std::nullopt;
    return found->byte;
}

TextConversion convert_utf8_text(std::string_view utf8, std::int16_t shortest, std::int16_t longest)
{
    TextConversion result;
    std::uint8_t bytes[ByteString::capacity];
    std::size_t count = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        std::size_t const start = at;
        std::optional<char32_t> const character = decode_utf8(utf8, at);
        if (!character) {
            result.refusal = "is not valid UTF-8 (at byte " + std::to_string(start + 1) + ")";
            return result;
        }
        if (is_control(*character)) {
            result.refusal = "holds the control character " + code_point_name(*character);
            return result;
        }
        std::optional<std::uint8_t> const byte = code_page_437_byte(*character);
        if (!byte) {
            std::string const named = shows_alone(*character)
                ? "'" + std::string(utf8.substr(start, at - start)) + "' (" + code_point_name(*character) + ")"
                : code_point_name(*character);
            result.refusal = "holds " + named + ", which has no code page 437 form";
            return result;
        }
        if (count < std::size(bytes))
            bytes[count] = *byte;
        ++count;
    }
    if (count == 0 && shortest > 0) {
        result.refusal = "is empty; it must be " + std::to_string(shortest) + " to " + std::to_string(longest)
            + " characters long";
        return result;
    }
    if (count < static_cast<std::size_t>(shortest) || count > static_cast<std::size_t>(longest)) {
        result.refusal = "is " + std::to_string(count) + (count == 1 ? " character" : " characters")
            + " long; it must be " + std::to_string(shortest) + " to " + std::to_string(longest);
        return result;
    }
    result.text = ByteString { std::span<std::uint8_t const> { bytes, count } };
    return result;
}

}  // namespace intro
