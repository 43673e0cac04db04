// TelnetCodec: the telnet rules for a caller on a plain TCP connection, as
// pure code: the bytes the program opens with, what the caller's bytes hold
// (keys, the window size, option requests) and how the picture's bytes are
// escaped.
//
// At the start the program offers to echo and to suppress go-ahead (so the
// caller's client sends each key at once, unechoed), asks the client to
// report its window size (NAWS) and asks for 8-bit binary both ways (code
// page 437 uses all 256 bytes).
//
// Input: every command (IAC and the byte after it) and every subnegotiation
// (IAC SB ... IAC SE) is taken out; what is left is the caller's keys. IAC
// IAC is one 0xFF byte. CR NUL and CR LF are one CR, the Enter key: the CR
// goes out at once and the NUL or LF after it, in the same or a later
// chunk, is dropped. A NAWS subnegotiation sets the size; a later one
// changes it (size_changes counts them). Width or height 0 (unknown) leaves
// the size as it was.
//
// Option requests are answered by the Q method of RFC 1143, cut down to
// what a server needs: a request that would change nothing gets no answer,
// an answer to a request of ours gets none either, so two sides can never
// answer each other for ever. An option this side does not know is refused
// once per option and direction, then passed over.
//
// Bounded memory: the codec holds a fixed amount of state; a subnegotiation
// is kept up to 64 bytes (the rest is skipped to its end) and the replies
// waiting to go out are kept up to 4 KiB (a caller that floods requests and
// never reads loses the replies past that).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hosts::bbs {

namespace telnet {

inline constexpr std::uint8_t iac = 255;
inline constexpr std::uint8_t dont = 254;
inline constexpr std::uint8_t do_ = 253;
inline constexpr std::uint8_t wont = 252;
inline constexpr std::uint8_t will = 251;
inline constexpr std::uint8_t sb = 250;
inline constexpr std::uint8_t se = 240;

inline constexpr std::uint8_t binary = 0;
inline constexpr std::uint8_t echo = 1;
inline constexpr std::uint8_t suppress_go_ahead = 3;
inline constexpr std::uint8_t naws = 31;

}  // namespace telnet

struct WindowSize {
    int columns = 0;
    int rows = 0;

    bool operator==(WindowSize const&) const = default;
};

class TelnetCodec {
public:
    static constexpr std::size_t largest_subnegotiation = 64;
    static constexpr std::size_t largest_replies = 4096;

    TelnetCodec();

    // The opening: WILL ECHO, WILL SUPPRESS-GO-AHEAD, WILL BINARY, DO
    // BINARY, DO NAWS. Sending it marks the options as asked for, so the
    // caller's answers are taken as answers.
    std::string start();

    // Takes the caller's bytes: keys are appended to `keys`, answers to the
    // caller wait in replies().
    void feed(std::string_view bytes, std::string& keys);

    // What must go to the caller, and taking it: the caller sends it ahead
    // of the next picture bytes.
    std::string const& replies() const { return m_replies; }
    void clear_replies() { m_replies.clear(); }

    // The size the caller's client last reported, if any.
    std::optional<WindowSize> window_size() const { return m_size; }
    // How many reports changed the size.
    std::uint64_t size_changes() const { return m_size_changes; }
    // Whether the caller has answered DO NAWS at all (WILL or WONT).
    bool naws_answered() const { return m_naws_answered; }

    // Whether an option is on, on this side (`ours`) or the caller's.
    bool enabled(std::uint8_t option, bool ours) const;

    // `bytes` with every 0xFF doubled, appended to `out`.
    static void escape(std::string_view bytes, std::string& out);

private:
    enum class State : std::uint8_t { data, command, option, subnegotiation, subnegotiation_command };
    enum class Option : std::uint8_t { no, yes, asked };

    void on_option(std::uint8_t verb, std::uint8_t option);
    void end_subnegotiation();
    void reply(std::uint8_t verb, std::uint8_t option);

    State m_state = State::data;
    std::uint8_t m_verb = 0;
    bool m_after_cr = false;
    std::array<Option, 256> m_ours {};
    std::array<Option, 256> m_theirs {};
    // Options refused once already, per direction.
    std::array<bool, 256> m_refused_ours {};
    std::array<bool, 256> m_refused_theirs {};
    std::array<std::uint8_t, largest_subnegotiation> m_sub {};
    std::size_t m_sub_length = 0;
    bool m_sub_overflow = false;
    std::string m_replies;
    std::optional<WindowSize> m_size;
    std::uint64_t m_size_changes = 0;
    bool m_naws_answered = false;
};

}  // namespace hosts::bbs
