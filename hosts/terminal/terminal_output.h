// TerminalOutput: what the terminal host writes to the terminal, written so
// that a terminal which reads slowly, or not at all, never holds up the run
// or its end.
//
// Writes never wait. What the terminal does not take at once stays queued
// and goes out on the next `flush`; meanwhile the host sends no new frame,
// so the picture drops frames instead of piling them up, and every frame
// that is sent arrives whole, in order.
//
// At the end (and before a stop) `give_back` writes the sequence that gives
// the terminal back, waiting for room at most until a deadline, and not past
// the next stop request. What is still queued is picture and is given up.
// When the terminal has fallen behind (a write found no room lately), what
// it has not read yet is thrown away too, so the give-back does not queue
// behind seconds of picture. When a sequence may have been cut (the last
// frame went out only in part, or unread bytes were thrown away) the
// give-back starts with CAN, which ends any escape, control or graphics
// sequence the terminal is in the middle of, so it reads what follows as
// written.
//
// The writing goes through an OutputPort: a terminal's descriptor in the
// host, a simulated one in the tests and the fuzzer. DescriptorPort is the
// real one: it writes through a description of the terminal of its own,
// opened non-blocking, so that the flags of the descriptor shared with the
// shell (standard output, maybe non-blocking already) are never touched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hosts::terminal {

class OutputPort {
public:
    virtual ~OutputPort() = default;
    // Writes up to `text.size()` bytes without waiting; the count written,
    // or a negative errno (-EAGAIN when there is no room).
    virtual std::int64_t write(std::string_view text) = 0;
    // Waits until there is room, `deadline` (nanoseconds on `now`'s clock)
    // has come, or a signal arrives.
    virtual void wait_for_room(std::int64_t deadline) = 0;
    // Throws away what was written but not read by the terminal yet.
    virtual void discard_unread() = 0;
    // Monotonic nanoseconds.
    virtual std::int64_t now() = 0;
    // The number of stop requests so far.
    virtual int stop_requests() = 0;
};

class TerminalOutput {
public:
    // CAN: ends any sequence the terminal may be in the middle of.
    static constexpr char cancel = '\x18';
    // A write that found no room this recently counts as the terminal
    // being behind.
    static constexpr std::int64_t behind_for = 1'000'000'000;

    explicit TerminalOutput(OutputPort& port)
        : m_port(port)
    {
    }

    // Queues `text`, whole escape sequences only, behind what is queued.
    void send(std::string_view text);
    // Writes what the terminal takes now, without waiting. Returns false
    // once writing has failed (the terminal is gone).
    bool flush();
    // Whether anything is queued; a host sends a new frame only when not.
    bool pending() const { return m_sent < m_queue.size(); }
    bool failed() const { return m_failed; }

    // Gives up what is queued and writes `sequence` (see above), waiting for
    // room until `deadline` at most and not past a stop request that comes
    // after the call. An empty string when the whole sequence was written,
    // otherwise a one-line reason. Afterwards the output is empty and can be
    // used again (the terminal taken again after a stop).
    std::string give_back(std::string_view sequence, std::int64_t deadline);

private:
    // Whether the terminal is now inside a sequence the writer cut.
    bool cut_inside_a_sequence() const;
    void note_no_room();

    OutputPort& m_port;
    std::string m_queue;
    std::size_t m_sent = 0;
    // Where each queued piece ends in m_queue, in order.
    std::vector<std::size_t> m_piece_ends;
    std::optional<std::int64_t> m_last_no_room;
    bool m_failed = false;
};

// The terminal on a descriptor (see above).
class DescriptorPort final : public OutputPort {
public:
    // Opens its own non-blocking description of the terminal on `terminal`;
    // where the terminal cannot be opened again, writes through `terminal`
    // itself, non-blocking until the port goes, and then restores its flags.
    explicit DescriptorPort(int terminal);
    ~DescriptorPort() override;
    DescriptorPort(DescriptorPort const&) = delete;
    DescriptorPort& operator=(DescriptorPort const&) = delete;

    int descriptor() const { return m_descriptor; }
    // Puts the borrowed descriptor's flags back (also done when the port goes).
    void restore();

    std::int64_t write(std::string_view text) override;
    void wait_for_room(std::int64_t deadline) override;
    void discard_unread() override;
    std::int64_t now() override;
    int stop_requests() override;

private:
    int m_descriptor = -1;
    bool m_own = false;
    std::optional<int> m_borrowed_flags;
};

}  // namespace hosts::terminal
