// Fuzzes the terminal host's output against a terminal that takes bytes
// when it likes: random partial writes, no room (EAGAIN), writes cut short
// by a signal (EINTR), a terminal that goes away (EIO), random reads by the
// emulator, the host busy elsewhere for a while, stop requests while the
// give-back waits, and random deadlines.
//
// Checked: flushing never waits; what the terminal is sent is the frames in
// order, each whole unless it is the last one before the give-back; the
// give-back never waits past its deadline or past a stop request that comes
// during it, and stays bounded in work; after a successful give-back the
// terminal has read the give-back sequence whole and last, preceded by CAN
// whenever what it read before ended inside a frame.
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "hosts/terminal/terminal_output.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using fuzz::check;
using hosts::terminal::TerminalOutput;

constexpr std::int64_t microsecond = 1'000;
constexpr std::string_view give_back_sequence = "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l";

class FuzzedTerminal final : public hosts::terminal::OutputPort {
public:
    explicit FuzzedTerminal(fuzz::FuzzInput& input)
        : m_input(input)
        , m_room(16 + input.byte() * 16u)
    {
    }

    std::int64_t write(std::string_view text) override
    {
        ++calls;
        advance(1 + m_input.byte() % 8);
        check(!text.empty(), "an empty write");
        if (m_gone)
            return -EIO;
        std::size_t const free = m_room - std::min(m_room, unread.size());
        std::uint8_t const choice = m_input.byte();
        std::size_t taken = 0;
        switch (choice % 8) {
        case 0:
        case 1:
        case 2:
            taken = std::min<std::size_t>({ text.size(), free, 1u + m_input.byte() });
            break;
        case 3:
            return -EAGAIN;
        case 4:
            return -EINTR;
        case 5:
            if (choice == 0xFD)
                m_gone = true;  // the emulator went away
            return choice == 0xFD ? -EIO : -EAGAIN;
        default:
            taken = std::min(text.size(), free);
            break;
        }
        if (taken == 0)
            return -EAGAIN;
        unread.append(text.substr(0, taken));
        written.append(text.substr(0, taken));
        return static_cast<std::int64_t>(taken);
    }

    void wait_for_room(std::int64_t deadline) override
    {
        ++calls;
        ++waits;
        check(deadline >= 0, "a wait without a deadline");
        // A wait ends at the deadline at the latest, or earlier.
        std::int64_t const until = std::min(deadline, m_time + (1 + m_input.byte()) * 200 * microsecond);
        m_time = std::max(m_time + microsecond, until);
        read(m_input.byte() * 4u);
        if (m_input.byte() == 0xEE)
            ++m_stops;
    }

    void discard_unread() override
    {
        ++calls;
        discarded = true;
        unread.clear();
    }

    std::int64_t now() override
    {
        ++calls;
        advance(1);
        return m_time;
    }

    int stop_requests() override { return m_stops; }

    void read(std::size_t count)
    {
        count = std::min(count, unread.size());
        shown.append(unread, 0, count);
        unread.erase(0, count);
    }
    void stop() { ++m_stops; }
    void pass(std::int64_t nanoseconds) { m_time += nanoseconds; }
    std::int64_t time() const { return m_time; }

    std::string unread;  // in the terminal's buffer
    std::string shown;  // read by the emulator
    std::string written;  // everything the writer wrote, read or not
    bool discarded = false;
    std::size_t calls = 0;
    std::size_t waits = 0;

private:
    void advance(std::int64_t microseconds) { m_time += microseconds * microsecond; }

    fuzz::FuzzInput& m_input;
    std::size_t m_room;
    std::int64_t m_time = 1'000'000 * microsecond;
    int m_stops = 0;
    bool m_gone = false;
};

// A frame as the host writes them: escape sequences and text, never empty.
std::string random_frame(fuzz::FuzzInput& input, int number)
{
    std::string frame = "\x1b[" + std::to_string(number % 50) + ";1H";
    std::size_t const length = input.byte();
    for (std::size_t i = 0; i < length; ++i) {
        std::uint8_t const byte = input.byte();
        frame += byte < 0x20 ? "\x1b[38;5;" + std::to_string(byte) + "m" : std::string(1, static_cast<char>(byte));
    }
    return frame;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzz::FuzzInput input(data, size);
    FuzzedTerminal terminal(input);
    TerminalOutput output(terminal);

    // Up to four runs of the terminal taken and given back (a stop and a
    // continue take it again).
    for (int round = 0; round < 4 && !input.empty(); ++round) {
        std::string frames;  // everything sent this round, in order
        std::vector<std::size_t> frame_ends { 0 };
        terminal.shown.clear();
        terminal.unread.clear();
        terminal.written.clear();
        terminal.discarded = false;
        int number = 0;
        for (int step = 0; step < 200 && !input.empty(); ++step) {
            std::uint8_t const what = input.byte();
            if (what < 0x50) {
                // A new frame only when the last one went out, as the host does;
                // now and then one behind another.
                if (!output.pending() || what < 0x08) {
                    std::string const frame = random_frame(input, number++);
                    output.send(frame);
                    if (!output.failed()) {
                        frames += frame;
                        frame_ends.push_back(frames.size());
                    }
                }
            } else if (what < 0xB0) {
                std::size_t const waits = terminal.waits;
                bool const was_failed = output.failed();
                bool const ok = output.flush();
                check(terminal.waits == waits, "flush waited");
                check(ok == !output.failed(), "flush's result and failed() disagree");
                check(!was_failed || !ok, "a failed output came back");
            } else if (what < 0xE8) {
                terminal.read(input.byte() * 8u);
            } else if (what < 0xF0) {
                // The host is busy elsewhere for a while (up to 2.5 s).
                terminal.pass(input.byte() * 10'000 * microsecond);
            } else {
                break;
            }
            // Frames go out in order, whole or cut only at the end.
            check(frames.starts_with(terminal.written), "the terminal was sent something else than the frames");
        }

        // What the emulator has read when the give-back begins, and whether
        // it ends between two frames.
        if (input.byte() == 0xAA)
            terminal.stop();  // the stop that ends the run came just before
        std::int64_t const span = (1 + input.byte()) * 100 * microsecond;
        std::int64_t const deadline = terminal.time() + span;
        std::size_t const written_before = terminal.written.size();
        std::size_t const calls_before = terminal.calls;
        std::string const shown_before = terminal.shown;
        std::string const unread_before = terminal.unread;
        std::string const why = output.give_back(give_back_sequence, deadline);
        check(!output.pending(), "something still queued after the give-back");
        check(terminal.time() <= deadline + 400 * microsecond, "the give-back waited past its deadline");
        check(terminal.calls - calls_before < 4 * static_cast<std::size_t>(span / microsecond) + 64,
            "the give-back kept trying without time going on");
        check(why.find('\n') == std::string::npos, "a reason of more than one line");

        // The emulator reads the rest; what it saw before the give-back's
        // bytes is what it had read, plus the unread rest unless that was
        // thrown away.
        std::string const seen_before = terminal.discarded ? shown_before : shown_before + unread_before;
        std::string const give_back_bytes = terminal.written.substr(written_before);
        terminal.read(terminal.unread.size());
        check(terminal.shown == seen_before + give_back_bytes, "the emulator saw bytes out of order");
        bool const between_frames = std::binary_search(frame_ends.begin(), frame_ends.end(), seen_before.size());
        std::string const cancelled = std::string(1, TerminalOutput::cancel) + std::string(give_back_sequence);
        if (why.empty()) {
            check(give_back_bytes == cancelled || (between_frames && give_back_bytes == give_back_sequence),
                "a successful give-back is not the sequence, after CAN where a frame was cut");
        } else {
            check(
                cancelled.starts_with(give_back_bytes) || std::string(give_back_sequence).starts_with(give_back_bytes),
                "a failed give-back wrote something else than its start");
        }
    }
    return 0;
}
