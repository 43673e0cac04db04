// Fuzzes the reader of the terminal's answers at the start: random bytes,
// fed whole and again in random pieces with the other bytes taken between
// them, as the terminal host does while it waits.
//
// Checked: what is handed on as keys is the input less the answers, in
// order (a subsequence of it); after the last take nothing is held; and the
// answers and the keys do not depend on how the bytes were cut.
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "hosts/terminal_picture/terminal_queries.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    using fuzz::check;
    fuzz::FuzzInput input(data, size);
    // The first bytes cut the rest into pieces.
    std::size_t const cuts = input.byte() % 8;
    std::size_t cut_at[8] = {};
    for (std::size_t i = 0; i < cuts; ++i)
        cut_at[i] = input.byte();
    std::string const bytes(reinterpret_cast<char const*>(data) + (size - input.remaining()), input.remaining());

    hosts::terminal::AnswerReader whole;
    whole.feed(bytes);
    std::string const whole_keys = whole.take_other_bytes(true);
    check(!whole.holding(), "bytes held after the last take");

    hosts::terminal::AnswerReader pieces;
    std::string keys;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= cuts && start <= bytes.size(); ++i) {
        std::size_t const length = i < cuts ? cut_at[i] : bytes.size() - start;
        std::string_view const piece = std::string_view(bytes).substr(start, length);
        pieces.feed(piece);
        keys += pieces.take_other_bytes(false);
        start += piece.size();
    }
    keys += pieces.take_other_bytes(true);
    check(!pieces.holding(), "bytes held after the last take, in pieces");

    check(keys == whole_keys, "the keys depend on how the bytes were cut");
    hosts::terminal::TerminalAnswers const& a = whole.answers();
    hosts::terminal::TerminalAnswers const& b = pieces.answers();
    check(a.device_attributes == b.device_attributes && a.sixel == b.sixel && a.kitty_graphics == b.kitty_graphics
            && a.kitty_keyboard == b.kitty_keyboard && a.cell_width == b.cell_width && a.cell_height == b.cell_height
            && a.colour_registers == b.colour_registers,
        "the answers depend on how the bytes were cut");
    // The keys are the input less the answers, in order.
    std::size_t next = 0;
    for (char const byte : whole_keys) {
        next = bytes.find(byte, next);
        check(next != std::string::npos, "a key byte that was not in the input, or out of order");
        ++next;
    }
    return 0;
}
