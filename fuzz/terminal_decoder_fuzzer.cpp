// Fuzzes the terminal input decoder on random bytes.
//
// Checked for every call: a result that does not ask for more consumes at
// least one byte and never more than the buffer holds; asking for more
// consumes nothing and gives no key, and happens only when more may follow;
// the internal character code 0xF0 is never reported. Across calls:
// - decoding the whole buffer key by key ends, having taken every byte;
// - a reader that gets the bytes one at a time (calling again with the
//   longer buffer while the decoder asks for more) sees the same first key
//   as one that got them all at once, which is what lets the terminal host
//   read byte by byte;
// - with no more to come, the bytes a key consumed decode on their own to
//   the same key.
// Random characters go through the code page 437 mapping, and every byte it
// gives maps back to itself.
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "hosts/keyboard/terminal_input_decoder.h"

#include <cstdint>
#include <span>

namespace {

using keyboard::decode_terminal_input;
using keyboard::DecodeResult;

using fuzz::check;
using fuzz::fail;

DecodeResult decode_checked(std::span<std::uint8_t const> bytes, bool more_may_follow)
{
    DecodeResult const result = decode_terminal_input(bytes, more_may_follow);
    if (bytes.empty()) {
        check(result == DecodeResult {}, "an empty buffer did not give consumed 0, no key, need_more clear");
        return result;
    }
    if (result.need_more) {
        check(more_may_follow, "the decoder asked for more when no more can follow");
        check(result.consumed == 0 && !result.key, "a request for more consumed bytes or gave a key");
    } else {
        check(result.consumed >= 1, "a decoded key consumed no byte");
        check(result.consumed <= bytes.size(), "a decoded key consumed more bytes than the buffer holds");
    }
    if (result.key)
        check(result.key->char_code != 0xF0, "the decoder reported the internal character code 0xF0");
    return result;
}

// The first key as a reader sees it that gets one byte at a time.
DecodeResult decode_byte_by_byte(std::span<std::uint8_t const> bytes)
{
    DecodeResult result;
    for (std::size_t length = 1; length <= bytes.size(); ++length) {
        result = decode_checked(bytes.first(length), true);
        if (!result.need_more)
            return result;
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::span<std::uint8_t const> const bytes { data, size };

    for (bool const more_may_follow : { true, false }) {
        std::span<std::uint8_t const> rest = bytes;
        while (!rest.empty()) {
            DecodeResult const result = decode_checked(rest, more_may_follow);
            if (result.need_more)
                break;
            rest = rest.subspan(result.consumed);
        }
        if (!more_may_follow)
            check(rest.empty(), "decoding with no more to come left bytes over");
    }

    if (!bytes.empty()) {
        DecodeResult const at_once = decode_checked(bytes, true);
        DecodeResult const one_by_one = decode_byte_by_byte(bytes);
        check(at_once == one_by_one, "reading byte by byte gives another first key than reading all at once");

        DecodeResult const final_read = decode_checked(bytes, false);
        DecodeResult const alone = decode_checked(bytes.first(final_read.consumed), false);
        check(alone == final_read, "a key's own bytes decode to another key than in the longer buffer");
    }

    fuzz::FuzzInput in(data, size);
    while (in.remaining() >= 4) {
        auto const character = static_cast<char32_t>(in.raw_uint32() & 0x1FFFFF);
        if (auto const code = keyboard::unicode_to_cp437(character))
            check(keyboard::unicode_to_cp437(keyboard::cp437_to_unicode(*code)) == code,
                "a code page 437 byte does not map back to itself");
    }
    return 0;
}
