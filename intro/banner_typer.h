// BannerTyper: the credit lines and the banner typewriter.
//
// During set-up it prints the two credit lines at the bottom of the screen.
// After that every main-loop iteration makes one typewriter step: the
// 48-byte banner is typed onto text row 22, one character position per 10
// steps, over and over in cycles of 481 steps, in a colour that creeps up by
// 0.2/48 per step and wraps from 15 back to 1.
#pragma once

#include "display/text_console.h"
#include "intro/byte_string.h"

#include <string_view>

namespace intro {

// The texts, code page 437; byte 0xB3 is the light vertical bar.
inline constexpr std::string_view banner = "--==>>\xB3NeoN WaSTeLaNDzZ +49-XXXX-XXXXXXXX\xB3<<==--";
inline constexpr std::string_view credit_line_1 = "AsK Ur LoCaL SySop 4 da NuMba     ... DemO bY ZeBo";
inline constexpr std::string_view credit_line_2 = "tHe FaRoLiX-TeAMZ [WHQ]";

class BannerTyper {
public:
    explicit BannerTyper(display::TextConsole& console);

    void start_banner();
    void print_credit_lines();
    void banner_step();

    ByteString const& banner_text() const { return m_banner_text; }
    ByteString const& banner_tail() const { return m_banner_tail; }
    ByteString const& banner_char() const { return m_banner_char; }
    float banner_pos() const { return m_banner_pos; }
    float banner_colour() const { return m_banner_colour; }

private:
    display::TextConsole& m_console;
    ByteString m_banner_text;
    ByteString m_banner_tail;
    float m_banner_pos = 0.0f;
    float m_banner_colour = 0.0f;
    ByteString m_banner_char;
};

}  // namespace intro
