// The start-up questions and their answers (see the header).
#include "hosts/terminal_picture/terminal_queries.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace hosts::terminal {

namespace {

// An answer longer than this is no answer of ours.
constexpr std::size_t longest_answer = 256;

// Gives one value for each field between semicolons, and -1 for a field that is not wholly a
// number, so that later fields keep their positions: "6;;8" gives 6, -1, 8. An empty text gives no
// values, and a semicolon at the end adds none.
std::vector<int> numbers(std::string_view text)
{
    std::vector<int> values;
    while (!text.empty()) {
        std::size_t const end = text.find(';');
        std::string_view const part = text.substr(0, end);
        int value = -1;
        auto const result = std::from_chars(part.data(), part.data() + part.size(), value);
        if (result.ec != std::errc {} || result.ptr != part.data() + part.size())
            value = -1;
        values.push_back(value);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return values;
}

// Where the escape sequence at the start of `bytes` ends (one past it); 0
// when it is cut off, npos when `bytes` does not start one we read.
std::size_t sequence_end(std::string_view bytes)
{
    if (bytes.size() < 2)
        return 0;
    if (bytes[1] == '[') {
        for (std::size_t i = 2; i < bytes.size(); ++i) {
            auto const byte = static_cast<unsigned char>(bytes[i]);
            // A byte in 0x40..0x7E ends the sequence. Those in 0x20..0x3F may stand before it, and
            // one outside both ranges means that this is no such sequence.
            if (byte >= 0x40 && byte <= 0x7E)
                return i + 1;
            if (byte < 0x20 || byte > 0x3F)
                return std::string_view::npos;
        }
        return 0;
    }
    if (bytes[1] == '_') {
        std::size_t const end = bytes.find("\x1b\\", 2);
        return end == std::string_view::npos ? 0 : end + 2;
    }
    return std::string_view::npos;
}

}  // namespace

// Between calls m_held keeps just an unfinished sequence. Everything before `start` has gone
// either to m_other or to take_sequence, so the erase at the end loses nothing.
void AnswerReader::feed(std::string_view bytes)
{
    m_held += bytes;
    std::size_t start = 0;
    while (start < m_held.size()) {
        std::size_t const escape = m_held.find('\x1b', start);
        if (escape == std::string::npos) {
            m_other.append(m_held, start);
            start = m_held.size();
            break;
        }
        m_other.append(m_held, start, escape - start);
        std::string_view const rest = std::string_view(m_held).substr(escape);
        std::size_t end = sequence_end(rest);
        // However the bytes came in pieces: a sequence longer than any
        // answer is none.
        if (end > longest_answer || (end == 0 && rest.size() >= longest_answer))
            end = std::string_view::npos;
        if (end == 0) {
            // Kept from its ESC on; the next call appends to it and reads the sequence again from
            // the beginning.
            start = escape;
            break;
        }
        if (end == std::string_view::npos) {
            // Not an answer: the ESC is a key's.
            m_other += '\x1b';
            // Only the ESC is passed on, since an answer may start right behind it: ESC ESC [ ? u
            // gives one ESC for the keys and then the keyboard answer.
            start = escape + 1;
            continue;
        }
        // `rest` is a view into m_held, so m_held must not change before the loop is done.
        take_sequence(rest.substr(0, end));
        start = escape + end;
    }
    m_held.erase(0, start);
}

void AnswerReader::take_sequence(std::string_view sequence)
{
    if (sequence[1] == '_') {
        // ESC _ G i=31;OK ESC \ (or an error message instead of OK).
        std::string_view const body = sequence.substr(2, sequence.size() - 4);
        if (body.starts_with("Gi=31;") || body.starts_with("Gi=31,")) {
            std::size_t const semicolon = body.find(';');
            m_answers.kitty_graphics = semicolon != std::string_view::npos && body.substr(semicolon + 1) == "OK";
            return;
        }
        m_other += sequence;
        return;
    }
    char const final_byte = sequence.back();
    std::string_view const parameters = sequence.substr(2, sequence.size() - 3);
    if (final_byte == 'c' && parameters.starts_with('?')) {
        m_answers.device_attributes = true;
        std::vector<int> const values = numbers(parameters.substr(1));
        // The first number is skipped, as it is no attribute: ? 62 ; 4 c means sixel, ? 4 c does
        // not.
        for (std::size_t i = 1; i < values.size(); ++i)
            m_answers.sixel = m_answers.sixel || values[i] == 4;
        return;
    }
    if (final_byte == 'S' && parameters.starts_with('?')) {
        std::vector<int> const values = numbers(parameters.substr(1));
        // The middle number is the status, and the count is stored only when that is 0. An error
        // answer is still swallowed here, while any other shape falls through to the keys.
        if (values.size() == 3 && values[0] == 1) {
            if (values[1] == 0 && values[2] > 0)
                m_answers.colour_registers = values[2];
            return;
        }
    }
    if (final_byte == 'u' && parameters.starts_with('?')) {
        m_answers.kitty_keyboard = true;
        return;
    }
    if (final_byte == 't') {
        std::vector<int> const values = numbers(parameters);
        // CSI 6 ; 16 ; 8 t gives a height of 16 and a width of 8.
        if (values.size() == 3 && values[0] == 6 && values[1] > 0 && values[2] > 0) {
            m_answers.cell_height = values[1];
            m_answers.cell_width = values[2];
            return;
        }
    }
    // A key's sequence after all.
    m_other += sequence;
}

std::int64_t AnswerReader::release_time(std::int64_t held_since, std::int64_t expected_until) const
{
    // The wait for a lone Esc never outlasts the wait for answers: with 0.4 s of that left, the
    // Esc is released after 0.4 s instead of a full second.
    if (m_held == "\x1b")
        return std::min(held_since + late_escape_wait, expected_until);
    return expected_until;
}

std::string AnswerReader::take_other_bytes(bool waited_enough)
{
    if (waited_enough) {
        // The held bytes arrived after those in m_other, so they go behind them.
        m_other += m_held;
        m_held.clear();
    }
    std::string other;
    other.swap(m_other);
    return other;
}

std::string_view terminal_questions_for(char const* term)
{
    std::string_view const name = term ? term : "";
    // The cut is made after the first ESC \, so the graphics query has to stay the first question.
    if (name == "linux" || name.starts_with("linux-"))
        return terminal_questions.substr(terminal_questions.find("\x1b\\") + 2);
    return terminal_questions;
}

bool inside_multiplexer(char const* tmux, char const* term)
{
    // An empty TMUX counts as unset, and TERM then decides.
    if (tmux && *tmux)
        return true;
    std::string_view const name = term ? term : "";
    return name.starts_with("screen") || name.starts_with("tmux");
}

std::string_view key_modes_on(bool kitty_keyboard)
{
    return kitty_keyboard ? "\x1b[>1u" : "\x1b[?1036s\x1b[?1036h\x1b[>4;2m";
}

std::string_view key_modes_off(bool kitty_keyboard)
{
    // Takes the same flag as key_modes_on did, since each form undoes only its own counterpart.
    return kitty_keyboard ? "\x1b[<u" : "\x1b[>4m\x1b[?1036r";
}

}  // namespace hosts::terminal
