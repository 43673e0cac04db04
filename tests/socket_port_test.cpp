// The caller's socket as the terminal host's output: counts in the host's
// bytes whatever the network takes, every 0xFF doubled even when a write
// splits the pair, answers between the host's bytes, and a peer gone is an
// error, not a signal.
#include "hosts/bbs/socket_port.h"
#include "hosts/bbs/telnet.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using hosts::bbs::SocketPort;
using hosts::bbs::TelnetCodec;

struct SocketPair {
    int ours = -1;
    int callers = -1;
    SocketPair()
    {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0) {
            ours = pair[0];
            callers = pair[1];
        }
        int const small = 4096;
        setsockopt(ours, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        setsockopt(callers, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    ~SocketPair()
    {
        if (ours >= 0)
            close(ours);
        if (callers >= 0)
            close(callers);
    }
    // Reads up to `most` bytes the caller has been sent, without waiting.
    std::string drain(std::size_t most)
    {
        std::string got(most, '\0');
        ssize_t const n = recv(callers, got.data(), most, MSG_DONTWAIT);
        got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return got;
    }
};

// Host bytes with many 0xFF and no CR (whose partner the reader drops).
std::string host_bytes(std::size_t length, unsigned seed)
{
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) {
        seed = seed * 1103515245u + 12345u;
        auto value = static_cast<unsigned char>(seed >> 16);
        if (value % 3 == 0)
            value = 0xFF;
        if (value == '\r')
            value = 'r';
        bytes += static_cast<char>(value);
    }
    return bytes;
}

TEST(SocketPort, TelnetBytesArriveWholeAcrossShortWrites)
{
    for (bool const with_answers : { false, true }) {
        SocketPair pair;
        ASSERT_GE(pair.ours, 0);
        SocketPort port(pair.ours, true);
        std::string accepted;
        std::string arrived;
        std::string const text = host_bytes(200'000, 7);
        std::size_t offered = 0;
        int short_writes = 0;
        while (offered < text.size()) {
            std::string_view const piece = std::string_view(text).substr(offered, 3001);
            if (with_answers)
                port.queue_raw("\xff\xfd\x18");
            std::int64_t const written = port.write(piece);
            if (written == -EAGAIN) {
                // An odd count, so the reads split doubled pairs too.
                arrived += pair.drain(1777);
                continue;
            }
            ASSERT_GT(written, 0);
            ASSERT_LE(static_cast<std::size_t>(written), piece.size());
            short_writes += static_cast<std::size_t>(written) < piece.size();
            accepted += piece.substr(0, static_cast<std::size_t>(written));
            offered += static_cast<std::size_t>(written);
        }
        while (port.flush_raw() == -EAGAIN)
            arrived += pair.drain(4096);
        for (std::string more = pair.drain(65536); !more.empty(); more = pair.drain(65536))
            arrived += more;
        EXPECT_GT(short_writes, 0) << "the fixture must make the network take part of a write";
        TelnetCodec reader;
        std::string keys;
        reader.feed(arrived, keys);
        EXPECT_EQ(keys.size(), accepted.size());
        EXPECT_TRUE(keys == accepted) << "what arrived is not what the port said it wrote";
        // The queued answers went out as requests, between the bytes: the
        // reader refuses the option asked for (once).
        EXPECT_EQ(reader.replies(), with_answers ? std::string("\xff\xfc\x18") : std::string());
    }
}

TEST(SocketPort, PlainBytesAndAPeerGone)
{
    SocketPair pair;
    ASSERT_GE(pair.ours, 0);
    SocketPort port(pair.ours, false);
    EXPECT_EQ(port.write("\xff\x1b[0m"), 5);
    EXPECT_EQ(pair.drain(100), "\xff\x1b[0m");
    close(pair.callers);
    pair.callers = -1;
    // A broken pipe, not SIGPIPE (which would end this test).
    EXPECT_EQ(port.write("more"), -EPIPE);
    SocketPort telnet(pair.ours, true);
    telnet.queue_raw("\xff\xfb\x01");
    EXPECT_EQ(telnet.flush_raw(), -EPIPE);
}

}  // namespace
