/*
 * Separates a telnet client's keys from its commands and keeps the state of the options on both
 * sides. feed is a state machine over single bytes whose state lasts between calls, so a command
 * split over two reads is still understood. It hands option requests to on_option, which may add
 * an answer to m_replies for the caller to send and clear, and finished subnegotiations to
 * end_subnegotiation, which keeps the window size. start has to come before feed, so that the
 * client's answers are known as such.
 */
#include "hosts/bbs/telnet.h"

namespace hosts::bbs {

namespace {

// Options this side agrees to turn on when the client sends DO.
bool ours_supported(std::uint8_t option)
{
    return option == telnet::echo || option == telnet::suppress_go_ahead || option == telnet::binary;
}

// Options the client may turn on with WILL.
bool theirs_supported(std::uint8_t option)
{
    return option == telnet::naws || option == telnet::binary;
}

}  // namespace

TelnetCodec::TelnetCodec()
{
    m_replies.reserve(largest_replies);
}

std::string TelnetCodec::start()
{
    using namespace telnet;
    std::string opening;
    for (std::uint8_t const option : { echo, suppress_go_ahead, binary }) {
        // Marked as asked, a later DO or WILL from the client counts as the answer and gets no
        // reply; from Option::no it would be answered once more.
        m_ours[option] = Option::asked;
        opening += { static_cast<char>(iac), static_cast<char>(will), static_cast<char>(option) };
    }
    for (std::uint8_t const option : { binary, naws }) {
        m_theirs[option] = Option::asked;
        opening += { static_cast<char>(iac), static_cast<char>(do_), static_cast<char>(option) };
    }
    return opening;
}

bool TelnetCodec::enabled(std::uint8_t option, bool ours) const
{
    // An option asked for but not yet answered counts as off; naws_answered tells a refusal from
    // silence.
    return (ours ? m_ours : m_theirs)[option] == Option::yes;
}

void TelnetCodec::reply(std::uint8_t verb, std::uint8_t option)
{
    // An answer goes in whole or not at all, so the queue holds no cut-off request.
    if (m_replies.size() + 3 > largest_replies)
        return;
    m_replies += { static_cast<char>(telnet::iac), static_cast<char>(verb), static_cast<char>(option) };
}

void TelnetCodec::on_option(std::uint8_t verb, std::uint8_t option)
{
    using namespace telnet;
    // DO and DONT speak of our options, WILL and WONT of the client's; the same option number has
    // a separate state on each side.
    bool const about_ours = verb == do_ || verb == dont;
    bool const wanted = verb == do_ || verb == will;
    Option& state = about_ours ? m_ours[option] : m_theirs[option];
    std::array<bool, 256>& refused = about_ours ? m_refused_ours : m_refused_theirs;
    bool const supported = about_ours ? ours_supported(option) : theirs_supported(option);
    std::uint8_t const yes_verb = about_ours ? will : do_;
    std::uint8_t const no_verb = about_ours ? wont : dont;
    if (option == naws && !about_ours)
        m_naws_answered = true;

    if (wanted) {
        switch (state) {
        // Confirming what is already on could set both ends answering each other without end.
        case Option::yes:
            return;
        case Option::asked:
            // The answer to our request.
            state = Option::yes;
            return;
        case Option::no:
            if (supported) {
                state = Option::yes;
                reply(yes_verb, option);
            } else if (!refused[option]) {
                // Each unsupported option is refused once per side; repeats get silence.
                refused[option] = true;
                reply(no_verb, option);
            }
            return;
        }
        return;
    }
    switch (state) {
    case Option::no:
        return;
    case Option::asked:
        // Our request refused.
        state = Option::no;
        return;
    case Option::yes:
        state = Option::no;
        reply(no_verb, option);
        return;
    }
}

void TelnetCodec::end_subnegotiation()
{
    // A size report is the option byte and two 16-bit numbers, high byte first: 0 80 0 25 is 80 by
    // 25, and a width of 1 44 is 256 + 44 = 300.
    if (m_sub_overflow || m_sub_length != 5 || m_sub[0] != telnet::naws)
        return;
    int const columns = m_sub[1] << 8 | m_sub[2];
    int const rows = m_sub[3] << 8 | m_sub[4];
    // A zero means no usable size, so the last one known stays.
    if (columns == 0 || rows == 0)
        return;
    WindowSize const size { columns, rows };
    if (m_size != size) {
        m_size = size;
        ++m_size_changes;
    }
}

void TelnetCodec::feed(std::string_view bytes, std::string& keys)
{
    using namespace telnet;
    for (char const character : bytes) {
        auto const byte = static_cast<std::uint8_t>(character);
        switch (m_state) {
        case State::data:
            if (byte == iac) {
                m_state = State::command;
                break;
            }
            // Enter may come as CR NUL or CR LF; the second byte is dropped so that it counts as
            // one key. The flag lasts between calls, for a pair split over two reads.
            if (m_after_cr) {
                m_after_cr = false;
                if (byte == 0 || byte == '\n')
                    break;
            }
            keys += character;
            m_after_cr = byte == '\r';
            break;
        case State::command:
            m_state = State::data;
            if (byte == iac) {
                // A data byte 0xFF.
                m_after_cr = false;
                // The four option verbs are consecutive, 251 to 254, so a range test finds them.
                keys += character;
            } else if (byte >= will && byte <= dont) {
                m_verb = byte;
                m_state = State::option;
            } else if (byte == sb) {
                m_sub_length = 0;
                m_sub_overflow = false;
                m_state = State::subnegotiation;
            }
            // Any other command (NOP, go-ahead, interrupt, are-you-there...)
            // is taken out.
            break;
        case State::option:
            on_option(m_verb, byte);
            m_state = State::data;
            break;
        case State::subnegotiation:
            if (byte == iac) {
                m_state = State::subnegotiation_command;
                break;
            }
            // Bytes past the buffer are dropped but remembered as overflow, so a report that is
            // too long is ignored rather than read cut short.
            if (m_sub_length < m_sub.size())
                m_sub[m_sub_length++] = byte;
            else
                m_sub_overflow = true;
            break;
        case State::subnegotiation_command:
            // A doubled 0xFF is one data byte: a width of 255 arrives as 0 255 255.
            if (byte == iac) {
                if (m_sub_length < m_sub.size())
                    m_sub[m_sub_length++] = byte;
                else
                    m_sub_overflow = true;
                m_state = State::subnegotiation;
            } else if (byte == se) {
                end_subnegotiation();
                m_state = State::data;
            } else {
                // IAC and anything but SE or IAC inside a subnegotiation:
                // a client that lost track. The subnegotiation ends there
                // and the byte is read as a command.
                m_state = State::data;
                // Other command bytes are dropped here, and what was collected is not used.
                if (byte >= will && byte <= dont) {
                    m_verb = byte;
                    m_state = State::option;
                }
            }
            break;
        }
    }
}

void TelnetCodec::escape(std::string_view bytes, std::string& out)
{
    // Adds to `out` without clearing it; SocketPort::write empties its buffer first.
    for (char const character : bytes) {
        out += character;
        if (static_cast<std::uint8_t>(character) == telnet::iac)
            out += character;
    }
}

}  // namespace hosts::bbs
