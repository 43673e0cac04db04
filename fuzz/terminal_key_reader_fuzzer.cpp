// Fuzzes the terminal host's key reader: random bytes arriving in random
// chunks, read at random times, with the intro polling the queue in between.
//
// Checked: the reader never reads a byte the source has not said is waiting
// (a read there would block the terminal host); once a keystroke that ends
// the intro is queued, or the input has ended, it reads nothing more; it
// never queues anything after the ending keystroke; and a lone ESC held for
// the rest of a sequence is given up once the wait has run out (unless the
// queue is full and there is nowhere to put it).
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "hosts/terminal/key_reader.h"
#include "intro/keyboard.h"

#include <cstdint>
#include <vector>

namespace {

using fuzz::check;
using fuzz::fail;

// Bytes that have arrived and not been read yet, and whether the input ends
// after them.
class ChunkedSource final : public hosts::terminal::KeyReader::Source {
public:
    std::size_t available() override { return m_waiting.size() - m_next + (m_ended ? 1 : 0); }

    std::optional<std::uint8_t> read_byte() override
    {
        check(available() > 0, "the reader read a byte that was not waiting");
        ++m_reads;
        if (m_next == m_waiting.size())
            return std::nullopt;
        return m_waiting[m_next++];
    }

    void arrive(std::span<std::uint8_t const> bytes) { m_waiting.insert(m_waiting.end(), bytes.begin(), bytes.end()); }
    void end() { m_ended = true; }
    std::size_t reads() const { return m_reads; }

private:
    std::vector<std::uint8_t> m_waiting;
    std::size_t m_next = 0;
    bool m_ended = false;
    std::size_t m_reads = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzz::FuzzInput in(data, size);
    hosts::terminal::KeyReader reader;
    ChunkedSource source;
    intro::KeyQueue keys;
    std::int64_t now = 0;
    bool ending_key_seen = false;

    while (!in.empty()) {
        switch (in.byte() % 4) {
        case 0:
            source.arrive(in.bytes(in.byte() % 16));
            break;
        case 1: {
            // Up to about twice the ESC wait between two reads.
            now += static_cast<std::int64_t>(in.byte()) * 250'000;
            bool const done_before = reader.done();
            std::size_t const reads_before = source.reads();
            std::size_t const queued_before = keys.size();
            reader.read_keys(source, now, keys);
            if (done_before) {
                check(source.reads() == reads_before, "the reader read on after it was done");
                check(keys.size() == queued_before, "the reader queued a key after it was done");
            }
            auto const deadline = reader.wake_time();
            if (deadline && keys.size() < intro::KeyQueue::capacity)
                check(*deadline > now, "the reader holds bytes past the end of its wait");
            break;
        }
        case 2:
            if (auto const key = keys.take()) {
                bool const ending = !intro::key_string_for(*key).empty();
                check(!ending_key_seen, "a key was queued after the one that ends the intro");
                ending_key_seen = ending;
            }
            break;
        case 3:
            source.end();
            break;
        }
    }
    // Whatever is still queued comes after no ending key, but for the last.
    while (auto const key = keys.take()) {
        check(!ending_key_seen, "a key was queued after the one that ends the intro");
        ending_key_seen = !intro::key_string_for(*key).empty();
    }
    return 0;
}
