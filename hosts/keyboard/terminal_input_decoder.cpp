#include "hosts/keyboard/terminal_input_decoder.h"

#include "hosts/keyboard/pc_keyboard.h"
#include "intro/code_page_437.h"
#include "intro/utf8.h"

#include <array>

namespace keyboard {

namespace {

using intro::PcKeystroke;

constexpr std::uint8_t esc = 0x1B;

// A key with the modifiers a terminal byte or sequence stands for.
struct KeyPress {
    PhysicalKey key;
    Modifiers modifiers;
};

Modifiers combine(Modifiers a, Modifiers b)
{
    return { .shift = a.shift || b.shift,
        .ctrl = a.ctrl || b.ctrl,
        .alt = a.alt || b.alt,
        .num_lock = a.num_lock || b.num_lock,
        .caps_lock = a.caps_lock || b.caps_lock };
}

std::optional<KeyPress> with(std::optional<KeyPress> press, Modifiers extra)
{
    if (press)
        press->modifiers = combine(press->modifiers, extra);
    return press;
}

constexpr Modifiers shift { .shift = true };
constexpr Modifiers ctrl { .ctrl = true };
constexpr Modifiers alt { .alt = true };

std::optional<PcKeystroke> keystroke_for(std::optional<KeyPress> const& press)
{
    if (!press)
        return std::nullopt;
    return translate_key(press->key, press->modifiers);
}

PhysicalKey offset(PhysicalKey first, unsigned by)
{
    return static_cast<PhysicalKey>(static_cast<unsigned>(first) + by);
}

// The US key, unshifted or shifted, that types each printable ASCII
// character: read off translate_key itself so the two cannot disagree.
std::array<std::optional<KeyPress>, 128> const& typing_keys()
{
    static auto const table = [] {
        std::array<std::optional<KeyPress>, 128> keys {};
        auto const first = static_cast<unsigned>(PhysicalKey::a);
        auto const last = static_cast<unsigned>(PhysicalKey::space);
        for (bool shifted : { false, true }) {
            for (unsigned index = first; index <= last; ++index) {
                KeyPress const press { static_cast<PhysicalKey>(index), { .shift = shifted } };
                auto const typed = translate_key(press.key, press.modifiers);
                if (!typed || typed->char_code < 0x20 || typed->char_code > 0x7E)
                    continue;
                if (!keys[typed->char_code])
                    keys[typed->char_code] = press;
            }
        }
        return keys;
    }();
    return table;
}

// A single byte below 0x80 other than ESC. Of the control bytes, BS, TAB and
// CR are the keys that send them rather than Ctrl+H, Ctrl+I and Ctrl+M; LF is
// what Ctrl+Enter types.
std::optional<KeyPress> key_for_byte(std::uint8_t byte)
{
    // clang-format off
    switch (byte) {
    case 0x00: return KeyPress{PhysicalKey::digit_2, ctrl};
    case 0x08:
    case 0x7F: return KeyPress{PhysicalKey::backspace, {}};
    case 0x09: return KeyPress{PhysicalKey::tab, {}};
    case 0x0A: return KeyPress{PhysicalKey::enter, ctrl};
    case 0x0D: return KeyPress{PhysicalKey::enter, {}};
    case 0x1C: return KeyPress{PhysicalKey::backslash, ctrl};
    case 0x1D: return KeyPress{PhysicalKey::right_bracket, ctrl};
    case 0x1E: return KeyPress{PhysicalKey::digit_6, ctrl};
    case 0x1F: return KeyPress{PhysicalKey::minus, ctrl};
    default: break;
    }
    // clang-format on
    if (byte >= 0x01 && byte <= 0x1A)
        return KeyPress { offset(PhysicalKey::a, byte - 1u), ctrl };
    if (byte >= 0x20 && byte <= 0x7E)
        return typing_keys()[byte];
    return std::nullopt;
}

// The keypad keys of the kitty keyboard protocol, which reports them by
// code points of their own (57399 = keypad 0 ... 57427 = keypad 5 without
// Num Lock), the keypad as with Num Lock on first, then as with it off.
std::optional<KeyPress> kitty_keypad_key(unsigned code_point)
{
    constexpr Modifiers num_lock { .num_lock = true };
    constexpr unsigned keypad_zero = 57399;
    if (code_point >= keypad_zero && code_point <= keypad_zero + 9)
        return KeyPress { offset(PhysicalKey::keypad_0, code_point - keypad_zero), num_lock };
    // clang-format off
    switch (code_point) {
    case 57409: return KeyPress{PhysicalKey::keypad_period, num_lock};
    case 57410: return KeyPress{PhysicalKey::keypad_slash, {}};
    case 57411: return KeyPress{PhysicalKey::keypad_asterisk, {}};
    case 57412: return KeyPress{PhysicalKey::keypad_minus, {}};
    case 57413: return KeyPress{PhysicalKey::keypad_plus, {}};
    case 57414: return KeyPress{PhysicalKey::keypad_enter, {}};
    case 57417: return KeyPress{PhysicalKey::keypad_4, {}};
    case 57418: return KeyPress{PhysicalKey::keypad_6, {}};
    case 57419: return KeyPress{PhysicalKey::keypad_8, {}};
    case 57420: return KeyPress{PhysicalKey::keypad_2, {}};
    case 57421: return KeyPress{PhysicalKey::keypad_9, {}};
    case 57422: return KeyPress{PhysicalKey::keypad_3, {}};
    case 57423: return KeyPress{PhysicalKey::keypad_7, {}};
    case 57424: return KeyPress{PhysicalKey::keypad_1, {}};
    case 57425: return KeyPress{PhysicalKey::keypad_0, {}};
    case 57426: return KeyPress{PhysicalKey::keypad_period, {}};
    case 57427: return KeyPress{PhysicalKey::keypad_5, {}};
    default: return std::nullopt;
    }
    // clang-format on
}

// The key a modified-key report (CSI 27;m;k~, CSI k;m u) names by code point.
std::optional<KeyPress> key_for_code_point(unsigned code_point)
{
    if (code_point == esc)
        return KeyPress { PhysicalKey::escape, {} };
    if (code_point < 0x80)
        return key_for_byte(static_cast<std::uint8_t>(code_point));
    return kitty_keypad_key(code_point);
}

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8).
Modifiers modifiers_for_parameter(unsigned parameter)
{
    unsigned const bits = parameter > 0 ? parameter - 1 : 0;
    return { .shift = (bits & 1u) != 0, .ctrl = (bits & 4u) != 0, .alt = (bits & 10u) != 0 };
}

// The numbered keys of CSI n ~ (and rxvt's n ^, n $, n @).
std::optional<KeyPress> numbered_key(unsigned number)
{
    // clang-format off
    switch (number) {
    case 1: return KeyPress{PhysicalKey::home, {}};
    case 2: return KeyPress{PhysicalKey::insert, {}};
    case 3: return KeyPress{PhysicalKey::delete_key, {}};
    case 4: return KeyPress{PhysicalKey::end, {}};
    case 5: return KeyPress{PhysicalKey::page_up, {}};
    case 6: return KeyPress{PhysicalKey::page_down, {}};
    case 7: return KeyPress{PhysicalKey::home, {}};
    case 8: return KeyPress{PhysicalKey::end, {}};
    case 11: case 12: case 13: case 14: case 15:
        return KeyPress{offset(PhysicalKey::f1, number - 11), {}};
    case 17: case 18: case 19: case 20: case 21:
        return KeyPress{offset(PhysicalKey::f6, number - 17), {}};
    case 23: return KeyPress{PhysicalKey::f11, {}};
    case 24: return KeyPress{PhysicalKey::f12, {}};
    // F13-F20, which rxvt sends for Shift+F3 to Shift+F10.
    case 25: case 26: return KeyPress{offset(PhysicalKey::f3, number - 25), shift};
    case 28: case 29: return KeyPress{offset(PhysicalKey::f5, number - 28), shift};
    case 31: case 32: case 33: case 34:
        return KeyPress{offset(PhysicalKey::f7, number - 31), shift};
    default: return std::nullopt;
    }
    // clang-format on
}

// The final bytes shared by CSI and SS3 for the cursor keys, keypad 5 and
// F1-F4.
std::optional<KeyPress> lettered_key(std::uint8_t final_byte)
{
    // clang-format off
    switch (final_byte) {
    case 'A': return KeyPress{PhysicalKey::up, {}};
    case 'B': return KeyPress{PhysicalKey::down, {}};
    case 'C': return KeyPress{PhysicalKey::right, {}};
    case 'D': return KeyPress{PhysicalKey::left, {}};
    case 'H': return KeyPress{PhysicalKey::home, {}};
    case 'F': return KeyPress{PhysicalKey::end, {}};
    case 'E': return KeyPress{PhysicalKey::keypad_5, {}};
    case 'P': return KeyPress{PhysicalKey::f1, {}};
    case 'Q': return KeyPress{PhysicalKey::f2, {}};
    case 'R': return KeyPress{PhysicalKey::f3, {}};
    case 'S': return KeyPress{PhysicalKey::f4, {}};
    default: return std::nullopt;
    }
    // clang-format on
}

// rxvt's lower-case arrows: Shift after CSI, Ctrl after SS3.
std::optional<PhysicalKey> rxvt_arrow(std::uint8_t final_byte)
{
    // clang-format off
    switch (final_byte) {
    case 'a': return PhysicalKey::up;
    case 'b': return PhysicalKey::down;
    case 'c': return PhysicalKey::right;
    case 'd': return PhysicalKey::left;
    default: return std::nullopt;
    }
    // clang-format on
}

// The keypad in application mode (SS3): digits as with Num Lock on.
std::optional<KeyPress> application_keypad_key(std::uint8_t final_byte)
{
    constexpr Modifiers num_lock { .num_lock = true };
    if (final_byte >= 'p' && final_byte <= 'y') {
        return KeyPress { offset(PhysicalKey::keypad_0, final_byte - 'p'), num_lock };
    }
    // clang-format off
    switch (final_byte) {
    case 'M': return KeyPress{PhysicalKey::keypad_enter, {}};
    case 'j': return KeyPress{PhysicalKey::keypad_asterisk, {}};
    case 'k': return KeyPress{PhysicalKey::keypad_plus, {}};
    case 'm': return KeyPress{PhysicalKey::keypad_minus, {}};
    case 'n': return KeyPress{PhysicalKey::keypad_period, num_lock};
    case 'o': return KeyPress{PhysicalKey::keypad_slash, {}};
    default: return std::nullopt;
    }
    // clang-format on
}

// The numeric parameters of a sequence. Empty ones read as 0; of a parameter
// with ':' sub-parameters only the first counts.
struct Parameters {
    static constexpr std::size_t max_count = 4;
    std::array<unsigned, max_count> values {};
    std::size_t count = 0;

    unsigned operator[](std::size_t index) const { return index < count ? values[index] : 0; }
};

std::optional<Parameters> parse_parameters(std::span<std::uint8_t const> text)
{
    Parameters parameters;
    if (text.empty())
        return parameters;
    parameters.count = 1;
    bool in_sub_parameter = false;
    for (std::uint8_t byte : text) {
        if (byte == ';') {
            if (parameters.count == Parameters::max_count)
                return std::nullopt;
            ++parameters.count;
            in_sub_parameter = false;
        } else if (byte == ':') {
            in_sub_parameter = true;
        } else if (byte >= '0' && byte <= '9') {
            if (in_sub_parameter)
                continue;
            unsigned& value = parameters.values[parameters.count - 1];
            if (value > 0x10FFFF)
                return std::nullopt;
            value = value * 10 + (byte - '0');
        } else {
            return std::nullopt;  // a private marker: not a key
        }
    }
    return parameters;
}

bool is_parameter_byte(std::uint8_t byte)
{
    return byte >= 0x30 && byte <= 0x3F;
}
bool is_intermediate_byte(std::uint8_t byte)
{
    return byte >= 0x20 && byte <= 0x2F;
}
bool is_final_byte(std::uint8_t byte)
{
    return byte >= 0x40 && byte <= 0x7E;
}

// The longest sequence body (the bytes after ESC [ or ESC O) taken as one
// sequence; anything longer is junk and is dropped in pieces of this size.
constexpr std::size_t max_body_length = 32;

enum class BodyStatus : std::uint8_t {
    need_more,  // the body is cut off and more may follow
    not_a_sequence,  // no body at all: ESC [ or ESC O stands alone
    ended,  // `length` bytes form the sequence (well-formed or not)
};

struct Body {
    BodyStatus status = BodyStatus::ended;
    std::size_t length = 0;
    std::optional<KeyPress> press;
};

std::optional<KeyPress> csi_key(
    std::span<std::uint8_t const> parameter_text, bool has_intermediates, std::uint8_t final_byte)
{
    if (has_intermediates)
        return std::nullopt;
    auto const parameters = parse_parameters(parameter_text);
    if (!parameters)
        return std::nullopt;
    Parameters const& p = *parameters;
    std::size_t const count = p.count;

    if (auto const key = lettered_key(final_byte)) {
        // CSI X or CSI 1;m X.
        if (count > 2 || p[0] > 1)
            return std::nullopt;
        return with(key, modifiers_for_parameter(p[1]));
    }
    if (auto const arrow = rxvt_arrow(final_byte)) {
        if (count != 0)
            return std::nullopt;
        return KeyPress { *arrow, shift };
    }
    switch (final_byte) {
    case 'G':  // keypad 5 on the Linux console
        if (count != 0)
            return std::nullopt;
        return KeyPress { PhysicalKey::keypad_5, {} };
    case 'Z':
        if (count > 2 || p[0] > 1)
            return std::nullopt;
        return with(KeyPress { PhysicalKey::tab, shift }, modifiers_for_parameter(p[1]));
    case '~':
        if (count == 3 && p[0] == 27) {  // modifyOtherKeys: CSI 27;m;k~
            return with(key_for_code_point(p[2]), modifiers_for_parameter(p[1]));
        }
        if (count == 0 || count > 2)
            return std::nullopt;
        return with(numbered_key(p[0]), modifiers_for_parameter(p[1]));
    case 'u':  // CSI k;m u (a third parameter, the text, is ignored)
        if (count == 0 || count > 3)
            return std::nullopt;
        return with(key_for_code_point(p[0]), modifiers_for_parameter(p[1]));
    case '^':
        if (count != 1)
            return std::nullopt;
        return with(numbered_key(p[0]), ctrl);
    case '$':
        if (count != 1)
            return std::nullopt;
        return with(numbered_key(p[0]), shift);
    case '@':
        if (count != 1)
            return std::nullopt;
        return with(numbered_key(p[0]), combine(ctrl, shift));
    default:
        return std::nullopt;
    }
}

std::optional<KeyPress> ss3_key(
    std::span<std::uint8_t const> parameter_text, bool has_intermediates, std::uint8_t final_byte)
{
    if (has_intermediates)
        return std::nullopt;
    auto const parameters = parse_parameters(parameter_text);
    if (!parameters || parameters->count > 2)
        return std::nullopt;
    // Older terminals put the modifier alone after SS3 (ESC O 5 A); others
    // write 1;m.
    unsigned const modifier = parameters->count == 0 ? 0 : (*parameters)[parameters->count - 1];
    Modifiers const modifiers = modifiers_for_parameter(modifier);

    if (auto const key = lettered_key(final_byte))
        return with(key, modifiers);
    if (auto const arrow = rxvt_arrow(final_byte)) {
        return with(KeyPress { *arrow, ctrl }, modifiers);
    }
    return with(application_keypad_key(final_byte), modifiers);
}

bool all_digits(std::span<std::uint8_t const> text)
{
    for (std::uint8_t byte : text) {
        if (byte < '0' || byte > '9')
            return false;
    }
    return true;
}

// The body of a CSI or SS3 sequence: parameter bytes, intermediate bytes, a
// final byte.
Body decode_body(std::span<std::uint8_t const> body, bool is_csi, bool more_may_follow)
{
    if (body.empty()) {
        return { more_may_follow ? BodyStatus::need_more : BodyStatus::not_a_sequence, 0, {} };
    }
    if (is_csi && body[0] == '[') {  // Linux console F1-F5: CSI [ A to CSI [ E
        if (body.size() < 2) {
            return { more_may_follow ? BodyStatus::need_more : BodyStatus::ended, 1, {} };
        }
        std::uint8_t const letter = body[1];
        if (!is_final_byte(letter))
            return { BodyStatus::ended, 1, {} };
        std::optional<KeyPress> press;
        if (letter >= 'A' && letter <= 'E') {
            press = KeyPress { offset(PhysicalKey::f1, letter - 'A'), {} };
        }
        return { BodyStatus::ended, 2, press };
    }
    std::uint8_t const first = body[0];
    if (!is_parameter_byte(first) && !is_intermediate_byte(first) && !is_final_byte(first)) {
        return { BodyStatus::not_a_sequence, 0, {} };
    }

    std::size_t end = 0;
    std::size_t const limit = body.size() < max_body_length ? body.size() : max_body_length;
    while (end < limit && is_parameter_byte(body[end]))
        ++end;
    std::size_t const parameter_end = end;
    // rxvt's CSI n $ (Shift with a numbered key): here '$' ends the sequence.
    bool const dollar_final = is_csi && end < limit && body[end] == '$' && end > 0 && all_digits(body.first(end));
    if (!dollar_final) {
        while (end < limit && is_intermediate_byte(body[end]))
            ++end;
    }
    bool const has_intermediates = end > parameter_end;

    if (end < limit && (dollar_final || is_final_byte(body[end]))) {
        auto const parameter_text = body.first(parameter_end);
        std::uint8_t const final_byte = body[end];
        auto press = is_csi ? csi_key(parameter_text, has_intermediates, final_byte)
                            : ss3_key(parameter_text, has_intermediates, final_byte);
        return { BodyStatus::ended, end + 1, press };
    }
    if (end == body.size() && end < max_body_length && more_may_follow) {
        return { BodyStatus::need_more, 0, {} };
    }
    // Cut off, too long, or broken by a byte that cannot be part of it: drop
    // what there is and leave the breaking byte for the next key.
    return { BodyStatus::ended, end, {} };
}

constexpr DecodeResult need_more_bytes { 0, std::nullopt, true };

DecodeResult taken(std::size_t consumed, std::optional<KeyPress> const& press)
{
    return { consumed, keystroke_for(press), false };
}

KeyPress const escape_key { PhysicalKey::escape, {} };

DecodeResult decode_escape(std::span<std::uint8_t const> bytes, bool more_may_follow)
{
    if (bytes.size() == 1)
        return more_may_follow ? need_more_bytes : taken(1, escape_key);

    std::uint8_t const second = bytes[1];
    if (second == '[' || second == 'O') {
        Body const body = decode_body(bytes.subspan(2), second == '[', more_may_follow);
        switch (body.status) {
        case BodyStatus::need_more:
            return need_more_bytes;
        case BodyStatus::not_a_sequence:
            return taken(2, with(key_for_byte(second), alt));
        case BodyStatus::ended:
            return taken(2 + body.length, body.press);
        }
    }
    if (second == esc) {
        // ESC before a whole sequence is Alt with that key (rxvt, the Linux
        // console); otherwise the first ESC is an Esc press of its own.
        if (bytes.size() == 2)
            return more_may_follow ? need_more_bytes : taken(1, escape_key);
        std::uint8_t const third = bytes[2];
        if (third != '[' && third != 'O')
            return taken(1, escape_key);
        Body const body = decode_body(bytes.subspan(3), third == '[', more_may_follow);
        switch (body.status) {
        case BodyStatus::need_more:
            return need_more_bytes;
        case BodyStatus::not_a_sequence:
            return taken(1, escape_key);
        case BodyStatus::ended:
            return taken(3 + body.length, with(body.press, alt));
        }
    }
    if (second < 0x80)
        return taken(2, with(key_for_byte(second), alt));
    return taken(1, escape_key);
}

// A byte that cannot start or continue a character is dropped on its own.
constexpr DecodeResult invalid_byte { 1, std::nullopt, false };

DecodeResult decode_utf8(std::span<std::uint8_t const> bytes, bool more_may_follow)
{
    intro::Utf8Front const front
        = intro::decode_utf8_front({ reinterpret_cast<char const*>(bytes.data()), bytes.size() });
    if (front.status == intro::Utf8Status::incomplete && more_may_follow)
        return need_more_bytes;
    if (front.status != intro::Utf8Status::character)
        return invalid_byte;
    auto const code = unicode_to_cp437(front.character);
    if (!code)
        return { front.length, std::nullopt, false };
    return { front.length, PcKeystroke { *code, 0 }, false };
}

}  // namespace

DecodeResult decode_terminal_input(std::span<std::uint8_t const> bytes, bool more_may_follow)
{
    if (bytes.empty())
        return {};
    std::uint8_t const first = bytes[0];
    if (first == esc)
        return decode_escape(bytes, more_may_follow);
    if (first < 0x80)
        return taken(1, key_for_byte(first));
    return decode_utf8(bytes, more_may_follow);
}

char32_t cp437_to_unicode(std::uint8_t code)
{
    return intro::code_page_437[code];
}

std::optional<std::uint8_t> unicode_to_cp437(char32_t character)
{
    if (character < 0x80)
        return static_cast<std::uint8_t>(character);
    return intro::code_page_437_byte(character);
}

}  // namespace keyboard
