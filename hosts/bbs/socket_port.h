// SocketPort: the terminal host's output on a caller's socket: written
// without waiting and without SIGPIPE (send with MSG_DONTWAIT and
// MSG_NOSIGNAL, so the socket's own flags, which a board shares with the
// door, are never changed), and, for telnet, with every 0xFF doubled.
//
// The counts it returns are in the host's own bytes, before the doubling: a
// 0xFF of which only the first of its two bytes went out counts as written,
// and its second goes out first next time. Answers to the client's option
// requests (queue_raw) go out as they are, between the host's bytes, never
// inside a doubled 0xFF; at most a fixed amount of them waits.
//
// Dependencies: POSIX sockets and poll.
#pragma once

#include "hosts/terminal/terminal_output.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace hosts::bbs {

class SocketPort final : public terminal::OutputPort {
public:
    static constexpr std::size_t largest_raw_queue = 8192;

    SocketPort(int descriptor, bool telnet)
        : m_descriptor(descriptor)
        , m_telnet(telnet)
    {
    }

    // Queues bytes to go out as they are (whole telnet requests); dropped
    // whole when the queue would pass its bound.
    void queue_raw(std::string_view requests);
    // Writes what is queued raw; 0 when all of it went, else -EAGAIN or the
    // error as a negative errno.
    std::int64_t flush_raw();
    bool raw_pending() const { return !m_raw.empty(); }

    std::int64_t write(std::string_view text) override;
    void wait_for_room(std::int64_t deadline) override;
    // What the network has taken cannot be called back.
    void discard_unread() override { }
    std::int64_t now() override;
    int stop_requests() override;

private:
    long send_now(std::string_view bytes);

    int m_descriptor;
    bool m_telnet;
    std::string m_raw;
    std::string m_escaped;
};

}  // namespace hosts::bbs
