/*
 * Prints the two credit lines and types the banner onto a text console, one small step per call.
 * start_banner checks the banner and derives the values that stay fixed between steps. banner_step
 * then moves position and colour on, both kept as singles, and rounds them to a column, a tail
 * length and a colour number. The banner is never cut up: each step picks its character by the
 * tail length that the step before stored.
 */
#include "intro/banner_typer.h"

#include "display/fast_numeric.h"
#include "display/numeric.h"
#include "display/precondition.h"
#include "display/run_time_error.h"

#include <algorithm>
#include <optional>
#include <span>

namespace intro {

namespace {

// The step's constants, all singles: -0.1 is 0xBDCCCCCD, 0.2 is 0x3E4CCCCD.
constexpr float position_step = -0.1f;
constexpr float colour_numerator = 0.2f;
constexpr float colour_ceiling = 15.0f;
constexpr float colour_restart = 1.0f;
constexpr float position_floor = 0.0f;
constexpr std::int16_t banner_row = 22;
constexpr std::int16_t banner_column = 15;
constexpr std::int16_t credit_line_1_row = 42;
constexpr std::int16_t credit_line_1_column = 15;
constexpr std::int16_t credit_line_1_colour = 1;
constexpr std::int16_t credit_line_2_row = 43;
constexpr std::int16_t credit_line_2_column = 28;
constexpr std::int16_t credit_line_2_colour = 15;

}  // namespace

// For 48 bytes, 80 - 48 = 32 is held to 15; for 70 it is 10; for 80 it is 0, raised to 1.
std::int16_t banner_start_column(std::int16_t length)
{
    // One column more than the banner: the extra copy of its last character.
    return static_cast<std::int16_t>(std::clamp(longest_text - length, 1, int { banner_column }));
}

std::int16_t credit_line_column(std::int16_t own_column, std::int16_t length)
{
    // With own column 28, 23 bytes give 58, held to 28; 60 bytes give 21, so the text ends exactly
    // in column 80.
    return static_cast<std::int16_t>(std::clamp(longest_text + 1 - length, 1, int { own_column }));
}

BannerTyper::BannerTyper(display::TextConsole& console, BannerTexts const& texts)
    : m_console(console)
    , m_texts(texts)
{
}

void BannerTyper::start_banner()
{
    std::int16_t const length = text_length(m_texts.banner);
    if (length < 1 || length > longest_text)
        display::refuse_call("banner_typer.start_banner");
    // banner_step refuses to run while this copy is empty, so it is filled only after the length
    // check.
    m_banner_text = m_texts.banner;
    m_tail_length = length;
    m_banner_pos = static_cast<float>(length);
    m_colour_step = display::Extended { colour_numerator } / display::Extended { length };
    // The double serves the quick sum in banner_step; the extended quotient is kept for when that
    // sum gives no result.
    m_colour_step_nearest = static_cast<double>(m_colour_step);
    // For 48 bytes this is 15 + 48 = 63: position 47.9 gives 15.1, so column 15, and position 0.4
    // gives 62.6, so column 63.
    m_column_base = static_cast<float>(banner_start_column(length) + length);
}

void BannerTyper::print_credit_lines()
{
    // Both lengths are checked before anything is printed, so a refused second line does not leave
    // the first on the screen.
    if (text_length(m_texts.credit_line_1) > longest_text || text_length(m_texts.credit_line_2) > longest_text)
        display::refuse_call("banner_typer.print_credit_lines");
    m_console.locate(credit_line_1_row, credit_line_column(credit_line_1_column, text_length(m_texts.credit_line_1)));
    m_console.set_text_colour(credit_line_1_colour);
    m_console.print_line(m_texts.credit_line_1.bytes());
    m_console.locate(credit_line_2_row, credit_line_column(credit_line_2_column, text_length(m_texts.credit_line_2)));
    m_console.set_text_colour(credit_line_2_colour);
    m_console.print_line(m_texts.credit_line_2.bytes());
}

ByteString BannerTyper::banner_char() const
{
    if (m_char == no_char)
        return {};
    std::uint8_t const byte[] = { static_cast<std::uint8_t>(m_char) };
    return ByteString { std::span<std::uint8_t const> { byte } };
}

void BannerTyper::banner_step()
{
    BBS_EXPECTS(!m_banner_text.empty(), "banner_typer.banner_step");
    using display::Extended;
    using display::round_double_to_int16;

    std::int16_t const length = text_length(m_banner_text);
    m_banner_pos = m_banner_pos + position_step;
    // The quotient keeps its extended precision; the only rounding is the store.
    std::optional<float> const colour = display::sum_to_float(m_colour_step_nearest, m_banner_colour);
    m_banner_colour = colour ? *colour : static_cast<float>(m_colour_step + Extended { m_banner_colour });
    // The colour begins at 0, so with 48 bytes it rounds to 0 for about the first 120 steps; once
    // it has wrapped it stays at 1 or above.
    if (m_banner_colour > colour_ceiling)
        m_banner_colour = colour_restart;
    if (m_banner_pos < position_floor)
        m_banner_pos = static_cast<float>(length);
    // The character comes from the tail the previous step left, the column
    // from this step's position: each new column first shows the previous
    // character for one step. left_part(tail, 1) and right_part(text, n),
    // in place.
    m_char = m_tail_length > 0 ? m_banner_text[static_cast<std::int16_t>(length - m_tail_length)] : no_char;
    // With 48 bytes, a position near 47.4 makes the tail 47 and the column 16, but m_char was
    // already taken with tail 48, so column 16 shows the first character once more.
    std::int16_t const tail_length = round_double_to_int16(m_banner_pos);
    if (tail_length < 0)
        display::refuse_call("byte_string.right_part");
    // Keeps the next step's index, length - m_tail_length, from falling below 0.
    m_tail_length = std::min(tail_length, length);
    // Only an 80-byte banner reaches column 81; its extra copy stays in column 80.
    std::optional<double> const column_exact = display::exact_sum(m_column_base, -double { m_banner_pos });
    std::int16_t const column = column_exact
        ? round_double_to_int16(*column_exact)
        : display::round_to_int16(Extended { m_column_base } - Extended { m_banner_pos });
    m_console.locate(banner_row, std::min(column, longest_text));
    m_console.set_text_colour(round_double_to_int16(m_banner_colour));
    // When the step before left a tail of 0 there is no character, but a line is still printed.
    if (m_char == no_char)
        m_console.print_line({});
    else
        m_console.print_character_line(static_cast<std::uint8_t>(m_char));
}

}  // namespace intro
