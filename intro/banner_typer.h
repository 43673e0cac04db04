// BannerTyper: the credit lines and the banner typewriter.
//
// During set-up it prints the two credit lines at the bottom of the screen.
// After that every main-loop iteration makes one typewriter step: the banner
// is typed onto text row 22, one character position per 10 steps, over and
// over, in a colour that creeps up and wraps from 15 back to 1. With the
// default 48-byte banner a cycle is 481 steps and the colour grows by 0.2/48
// per step.
//
// The texts are the typer's own unless the host hands in others
// (BannerTexts). Any banner of 1 to 80 bytes is typed the way the 48-byte
// one is, with its length n in place of 48:
// - the position counts down from n in steps of 0.1 and restarts at n;
// - the colour grows by 0.2 / n per step;
// - the cursor column is the column base minus the position, where the
//   column base is the start column plus n.
// A cycle thus visits columns start to start + n: the banner itself, then
// its last character once more one column past its end. The banner starts
// in column 15 when that extra column is on the grid (n up to 65) and is
// moved left just enough otherwise (column 80 - n, so 14 for 66 bytes);
// from 79 bytes on it starts in column 1, and an 80-byte banner, which has
// no column past its end, prints its extra copy into its own last column
// (the cursor column is held at 80).
// Each credit line stands in its own column (15 and 28) when it fits there
// and is moved left just enough otherwise (column 81 - its length). Credit
// lines may be empty; both are still printed, so the rows scroll the same.
#pragma once

#include "display/extended.h"
#include "display/precondition.h"
#include "display/text_console.h"
#include "intro/byte_string.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace intro {

// The default texts, code page 437; byte 0xB3 is the light vertical bar.
inline constexpr std::string_view banner = "--==>>\xB3NeoN WaSTeLaNDzZ +49-XXXX-XXXXXXXX\xB3<<==--";
inline constexpr std::string_view credit_line_1 = "AsK Ur LoCaL SySop 4 da NuMba     ... DemO bY ZeBo";
inline constexpr std::string_view credit_line_2 = "tHe FaRoLiX-TeAMZ [WHQ]";

// The longest text a row holds.
inline constexpr std::int16_t longest_text = 80;

// The texts the typer shows: a banner of 1 to `longest_text` bytes and two
// credit lines of 0 to `longest_text` bytes.
struct BannerTexts {
    ByteString banner { intro::banner };
    ByteString credit_line_1 { intro::credit_line_1 };
    ByteString credit_line_2 { intro::credit_line_2 };

    friend bool operator==(BannerTexts const&, BannerTexts const&) = default;
};

// The column in which a banner of `length` bytes (1 to 80) starts.
std::int16_t banner_start_column(std::int16_t length);
// The column of a credit line of `length` bytes (0 to 80) whose own column
// is `own_column`.
std::int16_t credit_line_column(std::int16_t own_column, std::int16_t length);

class BannerTyper {
public:
    // Texts out of range are refused (run-time error 5) by start_banner and
    // print_credit_lines.
    explicit BannerTyper(display::TextConsole& console, BannerTexts const& texts = {});

    void start_banner();
    void print_credit_lines();
    // After start_banner (run-time error 5 before).
    void banner_step();
    // banner_step with the position's part worked out afresh, step by step;
    // banner_step takes it from the cycle start_banner worked out. The two
    // give the same states and pixels, and may be mixed.
    void banner_step_plain();
    // The length of the position's cycle banner_step takes its steps from
    // (0: none, every step is a plain one).
    std::size_t cycle_length() const { return m_cycle_length; }
    // The length of the colour's cycle, from a restart at 1 to the next
    // (0: none, every colour is summed).
    std::size_t colour_cycle_length() const { return m_colour_cycle_length; }

    ByteString const& banner_text() const { return m_banner_text; }
    // The tail and the character are kept in place, as a length and a
    // byte of the banner text; these make them as strings.
    ByteString banner_tail() const { return right_part(m_banner_text, m_tail_length); }
    ByteString banner_char() const;
    float banner_pos() const { return m_banner_pos; }
    float banner_colour() const { return m_banner_colour; }

private:
    // What one step of the position's cycle leaves: the position, the tail,
    // the character taken from the previous step's tail and the column.
    // All of it follows from the position alone, which restarts at the
    // banner's length, so the steps repeat with the same values exactly.
    struct CycleStep {
        float position = 0.0f;
        std::int16_t tail_length = 0;
        std::int16_t character = no_char;
        std::int16_t column = 0;
    };
    // Position steps 0.1 from at most 80 down to 0: about 801 of them.
    static constexpr std::size_t cycle_capacity = 1024;
    static constexpr std::int16_t no_char = -1;

    // The position's part of a step, from the previous step's state.
    CycleStep next_step(CycleStep const& previous) const;
    void work_out_cycle();
    // The colour's sum by the 64-bit arithmetic, where sum_to_float cannot
    // be sure; not inline, so that the step keeps few registers.
    [[gnu::noinline]] float colour_sum_plain(float colour) const;
    // The colour after `colour`: the sum, and the restart past 15.
    float next_colour(float colour) const;
    void work_out_colour_cycle();
    // The colour's step before the colour first comes to 1: the sum, and
    // the colour number. Not inline: only the first few thousand steps.
    [[gnu::noinline]] std::int16_t colour_step_outside_cycle();
    // The print of the step, in `colour_number`.
    void print(std::int16_t column, std::int16_t colour_number);

    static constexpr float colour_restart = 1.0f;
    static constexpr std::int16_t banner_row = 22;

    display::TextConsole& m_console;
    BannerTexts m_texts;
    ByteString m_banner_text;
    // The tail is the last m_tail_length bytes of the banner text.
    std::int16_t m_tail_length = 0;
    float m_banner_pos = 0.0f;
    float m_banner_colour = 0.0f;
    float m_column_base = 0.0f;
    // 0.2 / the banner's length, kept at 64 bits; the text never changes
    // after start_banner, so neither does the quotient.
    display::Extended m_colour_step;
    double m_colour_step_nearest = 0;
    // The byte of this step's character, or none.
    std::int16_t m_char = no_char;
    // The steps of the position's cycle, the first one after the start
    // first; m_cycle_at is the last one made.
    std::array<CycleStep, cycle_capacity> m_cycle {};
    std::size_t m_cycle_length = 0;
    std::size_t m_cycle_at = 0;
    // The colour's cycle: each value from a restart at 1 to the last one
    // before the next restart, with its colour number. Once the colour is 1
    // it follows these exactly; m_colour_at is the one it holds, or
    // outside_colour_cycle before it first comes to 1.
    static constexpr std::size_t colour_cycle_capacity = 6144;
    static constexpr std::size_t outside_colour_cycle = colour_cycle_capacity;
    std::array<float, colour_cycle_capacity> m_colour_cycle {};
    std::array<std::int16_t, colour_cycle_capacity> m_colour_numbers {};
    std::size_t m_colour_cycle_length = 0;
    std::size_t m_colour_at = outside_colour_cycle;
};

// The banner's step on its usual way, once per main-loop iteration: inline,
// like the star field's steps.

[[gnu::always_inline]] inline void BannerTyper::print(std::int16_t column, std::int16_t colour_number)
{
    if (m_char == no_char) {
        m_console.locate(banner_row, column);
        m_console.set_text_colour(colour_number);
        m_console.print_line({});
    } else {
        m_console.print_character_line_at(banner_row, column, colour_number, static_cast<std::uint8_t>(m_char));
    }
}

inline void BannerTyper::banner_step()
{
    BBS_EXPECTS(!m_banner_text.empty(), "banner_typer.banner_step");
    if (m_cycle_length == 0) {
        banner_step_plain();
        return;
    }
    m_cycle_at = m_cycle_at + 1 == m_cycle_length ? 0 : m_cycle_at + 1;
    CycleStep const& step = m_cycle[m_cycle_at];
    m_banner_pos = step.position;
    m_char = step.character;
    m_tail_length = step.tail_length;
    std::int16_t colour_number = 0;
    if (m_colour_at != outside_colour_cycle) [[likely]] {
        m_colour_at = m_colour_at + 1 == m_colour_cycle_length ? 0 : m_colour_at + 1;
        m_banner_colour = m_colour_cycle[m_colour_at];
        colour_number = m_colour_numbers[m_colour_at];
    } else {
        colour_number = colour_step_outside_cycle();
    }
    print(step.column, colour_number);
}

}  // namespace intro
