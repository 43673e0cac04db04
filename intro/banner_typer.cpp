/*
 * Types a banner character by character while its colour climbs and starts over, and prints two
 * credit lines. A position falls by 0.1 a step from the banner's length to 0; the character, the
 * column and the length of the untyped tail follow from it. start_banner has to come first: it
 * sets the state and tabulates one round of positions and one of colours. banner_step_plain works
 * a step out directly and moves the table indexes along with it, so that both stay in agreement.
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
constexpr float position_floor = 0.0f;
constexpr std::int16_t banner_column = 15;
constexpr std::int16_t credit_line_1_row = 42;
constexpr std::int16_t credit_line_1_column = 15;
constexpr std::int16_t credit_line_1_colour = 1;
constexpr std::int16_t credit_line_2_row = 43;
constexpr std::int16_t credit_line_2_column = 28;
constexpr std::int16_t credit_line_2_colour = 15;

}  // namespace

// Starts at column 15 unless the banner is too long for that: with longest_text at 80, a length of
// 40 gives 15, 70 gives 10, and 80 gives 0, raised to 1.
std::int16_t banner_start_column(std::int16_t length)
{
    // One column more than the banner: the extra copy of its last character.
    return static_cast<std::int16_t>(std::clamp(longest_text - length, 1, int { banner_column }));
}

// Moves a line left only as far as it needs to end in the last column: 60 characters meant for
// column 28 start at 81 - 60 = 21.
std::int16_t credit_line_column(std::int16_t own_column, std::int16_t length)
{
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
    m_banner_text = m_texts.banner;
    m_tail_length = length;
    m_banner_pos = static_cast<float>(length);
    // The colour rises by 0.2 divided by the length, so a banner of 40 characters adds 0.005 a
    // step. The quotient is kept in extended precision and also as the nearest double for the
    // quicker sum.
    m_colour_step = display::Extended { colour_numerator } / display::Extended { length };
    m_colour_step_nearest = static_cast<double>(m_colour_step);
    m_column_base = static_cast<float>(banner_start_column(length) + length);
    // Both tables are built from the fields set above, so these calls come last.
    work_out_cycle();
    work_out_colour_cycle();
}

void BannerTyper::print_credit_lines()
{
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

// Computes one step from the previous one without changing any member. For a banner of 3 starting
// at column 15 the base is 18: the first step reaches 2.9, takes character 0 and lands in column
// 15; near 2.0 it is character 1 in column 16.
BannerTyper::CycleStep BannerTyper::next_step(CycleStep const& previous) const
{
    using display::Extended;
    using display::round_double_to_int16;
    std::int16_t const length = text_length(m_banner_text);
    CycleStep step;
    step.position = previous.position + position_step;
    // The position before a restart was below 0.1 and rounded to an empty tail, so the restarting
    // step carries no_char.
    if (step.position < position_floor)
        step.position = static_cast<float>(length);
    // The character comes from the tail the previous step left, the column
    // from this step's position: each new column first shows the previous
    // character for one step. left_part(tail, 1) and right_part(text, n),
    // in place.
    step.character
        = previous.tail_length > 0 ? m_banner_text[static_cast<std::int16_t>(length - previous.tail_length)] : no_char;
    std::int16_t const tail_length = round_double_to_int16(step.position);
    if (tail_length < 0)
        display::refuse_call("byte_string.right_part");
    step.tail_length = std::min(tail_length, length);
    // Only an 80-byte banner reaches column 81; its extra copy stays in column 80.
    std::optional<double> const column_exact = display::exact_sum(m_column_base, -double { step.position });
    std::int16_t const column = column_exact
        ? round_double_to_int16(*column_exact)
        : display::round_to_int16(Extended { m_column_base } - Extended { step.position });
    step.column = std::min(column, longest_text);
    return step;
}

// A length of 0 means that the round did not fit in cycle_capacity and there is no table to use.
// Otherwise m_cycle_at starts on the last entry, so the first advance wraps to entry 0.
void BannerTyper::work_out_cycle()
{
    // The cycle ends with the step that restarts the position at the
    // banner's length, the state start_banner leaves.
    m_cycle_length = 0;
    m_cycle_at = 0;
    CycleStep const start { m_banner_pos, m_tail_length, m_char, 0 };
    CycleStep step = start;
    for (std::size_t i = 0; i < cycle_capacity; ++i) {
        step = next_step(step);
        m_cycle[i] = step;
        if (step.position == start.position && step.tail_length == start.tail_length) {
            m_cycle_length = i + 1;
            // The last step of the cycle stands before the first.
            m_cycle_at = i;
            return;
        }
    }
}

// Exactly 15 is still kept; only a larger sum restarts. Where sum_to_float gives no result, the
// sum is made in extended precision.
float BannerTyper::next_colour(float colour) const
{
    // The quotient keeps its extended precision; the only rounding is the store.
    std::optional<float> const sum = display::sum_to_float(m_colour_step_nearest, colour);
    float const next = sum ? *sum : colour_sum_plain(colour);
    return next > colour_ceiling ? colour_restart : next;
}

void BannerTyper::work_out_colour_cycle()
{
    m_colour_cycle_length = 0;
    m_colour_at = outside_colour_cycle;
    float colour = colour_restart;
    for (std::size_t i = 0; i < colour_cycle_capacity; ++i) {
        m_colour_cycle[i] = colour;
        m_colour_numbers[i] = display::round_double_to_int16(colour);
        colour = next_colour(colour);
        // Exact comparison works because next_colour returns the constant itself on a restart.
        if (colour == colour_restart) {
            m_colour_cycle_length = i + 1;
            return;
        }
    }
}

// The running colour may start between the table's values, so it is stepped by sums until it
// restarts. There it equals entry 0 and the table index can take over.
std::int16_t BannerTyper::colour_step_outside_cycle()
{
    m_banner_colour = next_colour(m_banner_colour);
    if (m_banner_colour == colour_restart && m_colour_cycle_length != 0)
        m_colour_at = 0;
    return display::round_double_to_int16(m_banner_colour);
}

void BannerTyper::banner_step_plain()
{
    BBS_EXPECTS(!m_banner_text.empty(), "banner_typer.banner_step");
    CycleStep const step = next_step({ m_banner_pos, m_tail_length, m_char, 0 });
    m_banner_pos = step.position;
    m_char = step.character;
    m_tail_length = step.tail_length;
    // An index on the last entry goes back to 0: in a round of 31, 30 is followed by 0.
    if (m_cycle_length != 0)
        m_cycle_at = m_cycle_at + 1 == m_cycle_length ? 0 : m_cycle_at + 1;
    m_banner_colour = next_colour(m_banner_colour);
    if (m_colour_at != outside_colour_cycle)
        m_colour_at = m_colour_at + 1 == m_colour_cycle_length ? 0 : m_colour_at + 1;
    else if (m_banner_colour == colour_restart && m_colour_cycle_length != 0)
        m_colour_at = 0;
    print(step.column, display::round_double_to_int16(m_banner_colour));
}

float BannerTyper::colour_sum_plain(float colour) const
{
    // The sum is rounded once, on the way to float; rounding to double in between could change the
    // last bit.
    return static_cast<float>(m_colour_step + display::Extended { colour });
}

}  // namespace intro
