// Fuzzes the telnet input decoder on random bytes from a caller.
//
// Checked for every input, fed whole and fed in the chunks its first byte
// picks: both give the same keys, the same replies and the same size, so a
// caller's bytes mean the same however the connection splits them; no more
// keys come out than bytes went in; the replies are whole three-byte
// requests (IAC, WILL/WONT/DO/DONT, an option) and stay within their bound;
// a size reported is never 0 wide or high. Then the input as picture bytes:
// escaped and decoded again, with no CR in it, it comes back as it was.
#include "fuzz/fuzz_check.h"
#include "hosts/bbs/telnet.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

using fuzz::check;
using hosts::bbs::TelnetCodec;

struct Outcome {
    std::string keys;
    std::string replies;
    std::optional<hosts::bbs::WindowSize> size;
};

Outcome feed_in_chunks(std::string_view bytes, std::size_t chunk)
{
    TelnetCodec codec;
    codec.start();
    Outcome outcome;
    while (!bytes.empty()) {
        std::size_t const take = std::min(chunk, bytes.size());
        codec.feed(bytes.substr(0, take), outcome.keys);
        bytes.remove_prefix(take);
        check(codec.replies().size() <= TelnetCodec::largest_replies, "the replies grew past their bound");
    }
    outcome.replies = codec.replies();
    outcome.size = codec.window_size();
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::size_t const chunk = 1 + data[0] % 7;
    std::string_view const bytes(reinterpret_cast<char const*>(data) + 1, size - 1);

    Outcome const whole = feed_in_chunks(bytes, bytes.size() + 1);
    Outcome const pieces = feed_in_chunks(bytes, chunk);
    check(whole.keys == pieces.keys, "the keys depend on how the input was split");
    check(whole.replies == pieces.replies, "the replies depend on how the input was split");
    check(whole.size == pieces.size, "the size depends on how the input was split");
    check(whole.keys.size() <= bytes.size(), "more keys came out than bytes went in");
    check(whole.replies.size() % 3 == 0, "a reply that is not a whole request");
    for (std::size_t i = 0; i < whole.replies.size(); i += 3) {
        auto const verb = static_cast<std::uint8_t>(whole.replies[i + 1]);
        check(static_cast<std::uint8_t>(whole.replies[i]) == hosts::bbs::telnet::iac && verb >= hosts::bbs::telnet::will
                && verb <= hosts::bbs::telnet::dont,
            "a reply that is not IAC and an option verb");
    }
    if (whole.size)
        check(whole.size->columns > 0 && whole.size->rows > 0, "a size 0 wide or high");

    if (bytes.find('\r') == std::string_view::npos) {
        std::string escaped;
        TelnetCodec::escape(bytes, escaped);
        TelnetCodec reader;
        std::string keys;
        reader.feed(escaped, keys);
        check(keys == bytes, "escaped picture bytes do not read back as they were");
        check(reader.replies().empty(), "escaped picture bytes read as requests");
    }
    return 0;
}
