// What the terminal host asks the terminal at the start, and what it makes
// of the answers.
//
// The questions go out in one write, in this order: the kitty graphics
// protocol's query (a 1x1 image that is checked and never stored), the kitty
// keyboard protocol's flags (CSI ? u), the size of a cell in pixels
// (CSI 16 t), the number of sixel colour registers (XTSMGRAPHICS,
// CSI ? 1 ; 1 ; 0 S), and last the primary device attributes (CSI c), which every
// terminal answers. A terminal answers in order, so once its device
// attributes have come, every answer it will give is in; a terminal that
// does not know a question stays silent on it. The host waits for the
// device attributes at most `answer_wait`, so a terminal (or a pipe) that
// says nothing at all costs that much once.
//
// Sixel: attribute 4 among the device attributes. Kitty graphics: the query
// answered with OK. Kitty keyboard: any flags answer.
//
// Bytes that are no part of an answer (keys typed meanwhile) are kept, in
// order, for the key reader. A terminal that answers late (after the wait)
// has its answers taken out of the keys all the same, until its device
// attributes come, so that an answer never reads as keys (ESC _ would be
// Alt+_). Pure code: the host writes and reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hosts::terminal {

inline constexpr std::string_view terminal_questions = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
                                                       "\x1b[?u"
                                                       "\x1b[16t"
                                                       "\x1b[?1;1;0S"
                                                       "\x1b[c";
// The questions for the terminal named by TERM: the Linux console prints
// what follows ESC _ instead of ignoring it, and shows no pixels anyway, so
// it is not asked about kitty graphics.
std::string_view terminal_questions_for(char const* term);

// Nanoseconds.
inline constexpr std::int64_t answer_wait = 100'000'000;
// While late answers are still expected, how long a lone Esc (the Esc key,
// most likely, but also the first byte of an answer split across packets
// of a slow link) is held before it counts as a key.
inline constexpr std::int64_t late_escape_wait = 1'000'000'000;

struct TerminalAnswers {
    bool device_attributes = false;
    bool sixel = false;
    bool kitty_graphics = false;
    bool kitty_keyboard = false;
    // From CSI 6 ; height ; width t; 0 when not answered.
    int cell_width = 0;
    int cell_height = 0;
    // From CSI ? 1 ; 0 ; registers S; 0 when not answered.
    int colour_registers = 0;
};

class AnswerReader {
public:
    // Takes bytes from the terminal.
    void feed(std::string_view bytes);
    // The device attributes have come: nothing more is to be waited for.
    bool complete() const { return m_answers.device_attributes; }
    TerminalAnswers const& answers() const { return m_answers; }
    // The bytes that were no answer so far; with `waited_enough`, also the
    // start of an answer that has not ended (a lone Esc, most likely).
    std::string take_other_bytes(bool waited_enough = true);
    // Whether the bytes end with what may be the start of an answer.
    bool holding() const { return !m_held.empty(); }
    // While late answers are expected until `expected_until`, when what is
    // held since `held_since` counts as keys: a lone Esc after
    // late_escape_wait; more than that (ESC _ G, ESC [ ? 6, ...) is an
    // answer coming in pieces, held until it completes or no answer is
    // expected any more.
    std::int64_t release_time(std::int64_t held_since, std::int64_t expected_until) const;

private:
    void take_sequence(std::string_view sequence);

    TerminalAnswers m_answers;
    std::string m_held;
    std::string m_other;
};

// Whether the program runs inside tmux or screen, which answer for
// themselves and pass no pixels through unless told to.
bool inside_multiplexer(char const* tmux, char const* term);

// The unambiguous-key modes: what turns them on and what gives the
// terminal's own settings back. With the kitty keyboard protocol, its
// disambiguation flag pushed and popped; otherwise xterm's meta-sends-escape
// (saved and restored with XTSAVE and XTRESTORE) and modified-key reports
// (modifyOtherKeys 2, reset to the terminal's default).
std::string_view key_modes_on(bool kitty_keyboard);
std::string_view key_modes_off(bool kitty_keyboard);

}  // namespace hosts::terminal
