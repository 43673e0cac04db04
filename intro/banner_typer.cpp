#include "intro/banner_typer.h"

#include "display/numeric.h"

namespace intro {

namespace {

// The step's constants, all singles: -0.1 is 0xBDCCCCCD, 0.2 is 0x3E4CCCCD.
constexpr float position_step = -0.1f;
constexpr float colour_numerator = 0.2f;
constexpr float colour_ceiling = 15.0f;
constexpr float colour_restart = 1.0f;
constexpr float position_floor = 0.0f;
constexpr float column_base = 63.0f;
constexpr std::int16_t banner_row = 22;

}  // namespace

BannerTyper::BannerTyper(display::TextConsole& console)
    : m_console(console)
{
}

void BannerTyper::start_banner()
{
    m_banner_text = ByteString { banner };
    m_banner_tail = m_banner_text;
    m_banner_pos = static_cast<float>(text_length(m_banner_text));
}

void BannerTyper::print_credit_lines()
{
    m_console.locate(42, 15);
    m_console.set_text_colour(1);
    m_console.print_line(ByteString { credit_line_1 }.bytes());
    m_console.locate(43, 28);
    m_console.set_text_colour(15);
    m_console.print_line(ByteString { credit_line_2 }.bytes());
}

void BannerTyper::banner_step()
{
    using display::Extended;
    using display::round_to_int16;

    m_banner_pos = m_banner_pos + position_step;
    // The quotient keeps its extended precision; the only rounding is the store.
    m_banner_colour
        = static_cast<float>(Extended { colour_numerator } / static_cast<Extended>(text_length(m_banner_text))
            + Extended { m_banner_colour });
    if (m_banner_colour > colour_ceiling)
        m_banner_colour = colour_restart;
    if (m_banner_pos < position_floor)
        m_banner_pos = static_cast<float>(text_length(m_banner_text));
    // The character comes from the tail the previous step left, the column
    // from this step's position: each new column first shows the previous
    // character for one step.
    m_banner_char = left_part(m_banner_tail, 1);
    m_banner_tail = right_part(m_banner_text, round_to_int16(m_banner_pos));
    m_console.locate(banner_row, round_to_int16(Extended { column_base } - Extended { m_banner_pos }));
    m_console.set_text_colour(round_to_int16(m_banner_colour));
    m_console.print_line(m_banner_char.bytes());
}

}  // namespace intro
