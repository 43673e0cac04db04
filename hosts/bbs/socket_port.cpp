/*
 * Sends the host's bytes on a socket without blocking and reports how many of them went. m_raw
 * holds what must go out before any more of the host's bytes: queued telnet answers, or the second
 * half of a doubled 0xFF. Each write empties it first, and takes nothing from the host until that
 * succeeds.
 */
#include "hosts/bbs/socket_port.h"

#include "hosts/bbs/telnet.h"
#include "hosts/common/process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>

namespace hosts::bbs {

void SocketPort::queue_raw(std::string_view requests)
{
    if (m_raw.size() + requests.size() <= largest_raw_queue)
        m_raw += requests;
}

std::int64_t SocketPort::flush_raw()
{
    while (!m_raw.empty()) {
        long const sent = send_now(m_raw);
        if (sent < 0)
            return -std::int64_t { errno };
        // After a partial send only the rest stays queued, so the next call goes on in
        // mid-request.
        m_raw.erase(0, static_cast<std::size_t>(sent));
    }
    return 0;
}

std::int64_t SocketPort::write(std::string_view text)
{
    if (std::int64_t const raw = flush_raw(); raw < 0)
        return raw;
    if (!m_telnet) {
        long const sent = send_now(text);
        return sent < 0 ? -std::int64_t { errno } : std::int64_t { sent };
    }
    m_escaped.clear();
    TelnetCodec::escape(text, m_escaped);
    long const sent = send_now(m_escaped);
    if (sent < 0)
        return -std::int64_t { errno };
    // How much of `text` the bytes sent carry.
    auto left = static_cast<std::size_t>(sent);
    std::size_t plain = 0;
    // With text 41 FF 42, the escaped bytes are 41 FF FF 42. If 2 were sent, 41 uses one and FF
    // finds one left of its two: the count is 2 and one FF is owed. m_raw is empty here, as
    // flush_raw returned 0, so the owed byte precedes later answers.
    for (char const character : text) {
        if (left == 0)
            break;
        std::size_t const length = static_cast<std::uint8_t>(character) == telnet::iac ? 2 : 1;
        ++plain;
        if (left < length) {
            // The second of a doubled 0xFF is owed.
            m_raw.insert(m_raw.begin(), character);
            break;
        }
        left -= length;
    }
    return static_cast<std::int64_t>(plain);
}

void SocketPort::wait_for_room(std::int64_t deadline)
{
    // A deadline already past gives a wait of 0, a mere look.
    std::int64_t const wait = std::max<std::int64_t>(0, deadline - now());
    timespec const timeout { static_cast<time_t>(wait / 1'000'000'000), static_cast<long>(wait % 1'000'000'000) };
    pollfd watched { m_descriptor, POLLOUT, 0 };
    ppoll(&watched, 1, &timeout, nullptr);
}

std::int64_t SocketPort::now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int SocketPort::stop_requests()
{
    return stop_request_count();
}

long SocketPort::send_now(std::string_view bytes)
{
    for (;;) {
        ssize_t const sent = ::send(m_descriptor, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        return static_cast<long>(sent);
    }
}

}  // namespace hosts::bbs
