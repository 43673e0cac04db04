// The telnet rules: the opening, what is taken out of the caller's bytes,
// the window size, the answers to option requests (never a loop), escaping,
// and the memory a flood may take.
#include "hosts/bbs/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using hosts::bbs::TelnetCodec;
using hosts::bbs::WindowSize;
namespace telnet = hosts::bbs::telnet;

std::string bytes(std::initializer_list<int> values)
{
    std::string text;
    for (int const value : values)
        text += static_cast<char>(value);
    return text;
}

constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr int BINARY = 0, ECHO = 1, SGA = 3, NAWS = 31, TTYPE = 24, LINEMODE = 34;

// A size report as a client sends it, a 255 in the numbers doubled.
std::string naws(int columns, int rows)
{
    std::string report = bytes({ IAC, SB, NAWS });
    for (int const value : { columns >> 8, columns & 0xFF, rows >> 8, rows & 0xFF }) {
        report += static_cast<char>(value);
        if (value == IAC)
            report += static_cast<char>(value);
    }
    return report + bytes({ IAC, SE });
}

TEST(Telnet, OpeningOffersEchoAndGoAheadAsksBinaryAndSize)
{
    TelnetCodec codec;
    EXPECT_EQ(
        codec.start(), bytes({ IAC, WILL, ECHO, IAC, WILL, SGA, IAC, WILL, BINARY, IAC, DO, BINARY, IAC, DO, NAWS }));
    // The client's answers to the opening are answers: nothing goes back.
    std::string keys;
    codec.feed(bytes({ IAC, DO, ECHO, IAC, DO, SGA, IAC, DO, BINARY, IAC, WILL, BINARY, IAC, WILL, NAWS }), keys);
    EXPECT_EQ(keys, "");
    EXPECT_EQ(codec.replies(), "");
    for (int const option : { ECHO, SGA, BINARY })
        EXPECT_TRUE(codec.enabled(static_cast<std::uint8_t>(option), true)) << option;
    for (int const option : { BINARY, NAWS })
        EXPECT_TRUE(codec.enabled(static_cast<std::uint8_t>(option), false)) << option;
    EXPECT_TRUE(codec.naws_answered());
}

struct InputCase {
    char const* what;
    std::vector<std::string> chunks;
    std::string keys;
};

TEST(Telnet, InputKeepsOnlyTheKeys)
{
    std::vector<InputCase> const cases {
        { "plain keys", { "ab" }, "ab" },
        { "CR NUL is Enter", { bytes({ '\r', 0, 'x' }) }, "\rx" },
        { "CR LF is Enter", { "\r\nx" }, "\rx" },
        { "CR, then NUL in the next chunk", { "\r", bytes({ 0 }), "y" }, "\ry" },
        { "CR CR is two Enters", { "\r\r" }, "\r\r" },
        { "CR then a key", { "\rq" }, "\rq" },
        { "a lone LF stays", { "\n" }, "\n" },
        { "a NUL not after CR stays", { bytes({ 0 }) }, std::string(1, '\0') },
        { "IAC IAC is 0xFF", { bytes({ 'a', IAC, IAC, 'b' }) }, bytes({ 'a', 0xFF, 'b' }) },
        { "IAC IAC split over chunks", { bytes({ IAC }), bytes({ IAC }) }, bytes({ 0xFF }) },
        { "commands taken out", { bytes({ 'a', IAC, 241, IAC, 246, IAC, 244, IAC, 249, 'b' }) }, "ab" },
        { "option requests taken out", { bytes({ 'a', IAC, WILL, TTYPE, IAC, DONT, 7, 'b' }) }, "ab" },
        { "a subnegotiation taken out", { bytes({ 'a', IAC, SB, TTYPE, 0, 'x', 't', 'e', 'r', 'm', IAC, SE, 'b' }) },
            "ab" },
        { "a subnegotiation across chunks",
            { bytes({ IAC, SB }), bytes({ NAWS, 0, 80 }), bytes({ 0, 25, IAC }), bytes({ SE, 'k' }) }, "k" },
        { "IAC IAC inside a subnegotiation", { bytes({ IAC, SB, NAWS, 0, IAC, IAC, 0, 25, IAC, SE, 'z' }) }, "z" },
        { "a long subnegotiation skipped to its end",
            { bytes({ IAC, SB, TTYPE }) + std::string(1000, 'x') + bytes({ IAC, SE, 'k' }) }, "k" },
        { "IAC and a stray byte in a subnegotiation ends it", { bytes({ IAC, SB, TTYPE, 'a', IAC, 'q', 'k' }) }, "k" },
    };
    for (InputCase const& c : cases) {
        TelnetCodec codec;
        codec.start();
        std::string keys;
        for (std::string const& chunk : c.chunks)
            codec.feed(chunk, keys);
        EXPECT_EQ(keys, c.keys) << c.what;
    }
}

TEST(Telnet, WindowSizeBeforeAndAfterTheStart)
{
    TelnetCodec codec;
    codec.start();
    std::string keys;
    EXPECT_EQ(codec.window_size(), std::nullopt);
    codec.feed(bytes({ IAC, WILL, NAWS }) + naws(80, 25), keys);
    EXPECT_EQ(codec.window_size(), (WindowSize { 80, 25 }));
    EXPECT_EQ(codec.size_changes(), 1u);
    // The same size again is no change; a new one is.
    codec.feed(naws(80, 25), keys);
    EXPECT_EQ(codec.size_changes(), 1u);
    codec.feed(naws(132, 43), keys);
    EXPECT_EQ(codec.window_size(), (WindowSize { 132, 43 }));
    EXPECT_EQ(codec.size_changes(), 2u);
    // Width 255 comes doubled; 0 means unknown and changes nothing; a short
    // report is no report.
    codec.feed(naws(255, 24), keys);
    EXPECT_EQ(codec.window_size(), (WindowSize { 255, 24 }));
    codec.feed(naws(0, 50), keys);
    codec.feed(bytes({ IAC, SB, NAWS, 0, 90, 0, IAC, SE }), keys);
    EXPECT_EQ(codec.window_size(), (WindowSize { 255, 24 }));
    EXPECT_EQ(keys, "");
    // Sizes past 255 in either byte.
    codec.feed(naws(300, 256), keys);
    EXPECT_EQ(codec.window_size(), (WindowSize { 300, 256 }));
}

struct ReplyCase {
    char const* what;
    std::string from_caller;
    std::string replies;
};

TEST(Telnet, AnswersRequestsWithoutLoops)
{
    std::vector<ReplyCase> const cases {
        { "an unknown option offered is refused", bytes({ IAC, WILL, TTYPE }), bytes({ IAC, DONT, TTYPE }) },
        { "an unknown option asked for is refused", bytes({ IAC, DO, LINEMODE }), bytes({ IAC, WONT, LINEMODE }) },
        { "refused once only", bytes({ IAC, WILL, TTYPE, IAC, WILL, TTYPE, IAC, DO, 5, IAC, DO, 5 }),
            bytes({ IAC, DONT, TTYPE, IAC, WONT, 5 }) },
        { "echo refused by the client: no answer", bytes({ IAC, DONT, ECHO }), "" },
        { "echo agreed, then turned off: acknowledged once", bytes({ IAC, DO, ECHO, IAC, DONT, ECHO, IAC, DONT, ECHO }),
            bytes({ IAC, WONT, ECHO }) },
        { "echo asked again after off: agreed", bytes({ IAC, DO, ECHO, IAC, DONT, ECHO, IAC, DO, ECHO, IAC, DO, ECHO }),
            bytes({ IAC, WONT, ECHO, IAC, WILL, ECHO }) },
        { "NAWS refused by the client: no answer", bytes({ IAC, WONT, NAWS }), "" },
        { "NAWS on, then off", bytes({ IAC, WILL, NAWS, IAC, WONT, NAWS }), bytes({ IAC, DONT, NAWS }) },
        { "a DONT or WONT for what is off: nothing", bytes({ IAC, DONT, TTYPE, IAC, WONT, 40 }), "" },
        { "a request split over chunks", bytes({ IAC, WILL, TTYPE }), bytes({ IAC, DONT, TTYPE }) },
    };
    for (ReplyCase const& c : cases) {
        TelnetCodec codec;
        codec.start();
        std::string keys;
        for (char const byte : c.from_caller)
            codec.feed(std::string(1, byte), keys);
        EXPECT_EQ(codec.replies(), c.replies) << c.what;
        EXPECT_EQ(keys, "") << c.what;
    }
}

TEST(Telnet, TwoCodecsTalkingSettleAtOnce)
{
    // Each one's replies fed to the other (two of this side, each offering
    // echo, so one must give way): the exchange ends, as a reply never calls
    // for a reply to it, whatever either asked for.
    TelnetCodec server;
    TelnetCodec client;
    std::string keys;
    std::string to_client = server.start();
    std::string to_server = client.start()
        + bytes({ IAC, DO, ECHO, IAC, DO, SGA, IAC, WILL, TTYPE, IAC, DO, LINEMODE, IAC, WILL, BINARY });
    int rounds = 0;
    while ((!to_client.empty() || !to_server.empty()) && rounds < 10) {
        client.feed(to_client, keys);
        server.feed(to_server, keys);
        to_client = server.replies();
        to_server = client.replies();
        server.clear_replies();
        client.clear_replies();
        ++rounds;
    }
    EXPECT_LT(rounds, 10);
    // And they agree on every option, each side's view of the other's.
    for (int option = 0; option < 256; ++option) {
        auto const o = static_cast<std::uint8_t>(option);
        EXPECT_EQ(server.enabled(o, true), client.enabled(o, false)) << option;
        EXPECT_EQ(server.enabled(o, false), client.enabled(o, true)) << option;
    }
    EXPECT_TRUE(server.enabled(telnet::binary, false));
}

TEST(Telnet, FloodsStayWithinTheBounds)
{
    TelnetCodec codec;
    codec.start();
    std::string keys;
    // A caller that toggles echo for ever and never reads the answers.
    std::string toggles;
    for (int i = 0; i < 10000; ++i)
        toggles += bytes({ IAC, DO, ECHO, IAC, DONT, ECHO });
    codec.feed(toggles, keys);
    EXPECT_LE(codec.replies().size(), TelnetCodec::largest_replies);
    EXPECT_GT(codec.replies().size(), 0u);
    // Refusals of every unknown option, many times over: once each.
    codec.clear_replies();
    std::string offers;
    for (int round = 0; round < 20; ++round)
        for (int option = 40; option < 256; ++option)
            offers += bytes({ IAC, WILL, option });
    codec.feed(offers, keys);
    EXPECT_EQ(codec.replies().size(), 3u * (256 - 40));
    EXPECT_EQ(keys, "");
    // A subnegotiation that never ends takes nothing but the codec's state,
    // and the size report after its end still counts.
    codec.feed(bytes({ IAC, SB, TTYPE }) + std::string(100000, 'x'), keys);
    codec.feed(bytes({ IAC, SE }) + naws(80, 24), keys);
    EXPECT_EQ(codec.window_size(), (WindowSize { 80, 24 }));
    EXPECT_EQ(keys, "");
}

TEST(Telnet, EscapeDoublesEveryFF)
{
    struct Case {
        std::string in;
        std::string out;
    };
    std::vector<Case> const cases {
        { "", "" },
        { "plain \x1b[0m", "plain \x1b[0m" },
        { bytes({ 0xFF }), bytes({ 0xFF, 0xFF }) },
        { bytes({ 'a', 0xFF, 0xFF, 'b', 0xFE }), bytes({ 'a', 0xFF, 0xFF, 0xFF, 0xFF, 'b', 0xFE }) },
    };
    for (Case const& c : cases) {
        std::string out = "x";
        TelnetCodec::escape(c.in, out);
        EXPECT_EQ(out, "x" + c.out);
    }
    // What is escaped reads back as it was.
    std::string all;
    for (int value = 0; value < 256; ++value)
        all += static_cast<char>(value);
    std::string sent;
    TelnetCodec::escape(all, sent);
    TelnetCodec reader;
    std::string keys;
    reader.feed(sent, keys);
    // Only CR's partner, the NUL or LF after it, goes: 0x0D 0x0E here.
    EXPECT_EQ(keys, all);
}

}  // namespace
