// The terminal host's output: frames that a slow or stopped terminal does not
// take never hold up the run, and the terminal is always given back in a
// state where it reads the give-back as written. First on a simulated
// terminal, then on a real pseudo-terminal whose other side never reads,
// reads slowly, or whose descriptor is non-blocking already.
#include "hosts/terminal/terminal_output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using hosts::terminal::DescriptorPort;
using hosts::terminal::OutputPort;
using hosts::terminal::TerminalOutput;

constexpr std::string_view give_back_sequence = "\x1b[0m\x1b[?25h\x1b[?1049l";
constexpr std::int64_t millisecond = 1'000'000;

// A terminal that takes `room` bytes, then reads `reads_per_wait` of them
// each time the writer waits; time goes on by a millisecond per call.
class SimulatedTerminal final : public OutputPort {
public:
    std::size_t room = 1 << 20;
    std::size_t reads_per_wait = 0;
    int error = 0;  // every write fails with this errno, when set
    bool stop_on_wait = false;

    std::int64_t write(std::string_view text) override
    {
        m_time += millisecond;
        if (error != 0)
            return -error;
        std::size_t const taken = std::min(text.size(), room - std::min(room, unread.size()));
        if (taken == 0)
            return -EAGAIN;
        unread.append(text.substr(0, taken));
        return static_cast<std::int64_t>(taken);
    }
    void wait_for_room(std::int64_t deadline) override
    {
        m_time = std::min(deadline, m_time + 10 * millisecond);
        read(reads_per_wait);
        if (stop_on_wait)
            ++m_stops;
    }
    void discard_unread() override { unread.clear(); }
    std::int64_t now() override { return m_time += millisecond; }
    int stop_requests() override { return m_stops; }

    void read(std::size_t count)
    {
        count = std::min(count, unread.size());
        shown.append(unread, 0, count);
        unread.erase(0, count);
    }

    std::string unread;  // in the terminal's buffer
    std::string shown;  // read by the terminal

private:
    std::int64_t m_time = 1'000 * millisecond;
    int m_stops = 0;
};

TEST(TerminalOutput, SimulatedTerminals)
{
    std::string const frame_a = "\x1b[1;1H" + std::string(100, 'a');
    std::string const frame_b = "\x1b[2;1H" + std::string(100, 'b');
    struct Case {
        char const* what;
        std::size_t room;
        std::size_t reads_per_wait;
        // What the terminal shows in the end.
        std::string shown;
    };
    std::vector<Case> const cases = {
        // Everything fits: both frames, then the give-back as it is.
        { "a fast terminal", 1 << 20, 0, frame_a + frame_b + std::string(give_back_sequence) },
        // The second frame was cut: the terminal is behind, its unread bytes
        // go, and CAN ends the cut sequence.
        { "a full terminal", 150, 0, std::string(1, TerminalOutput::cancel) + std::string(give_back_sequence) },
    };
    for (Case const& c : cases) {
        SimulatedTerminal terminal;
        terminal.room = c.room;
        terminal.reads_per_wait = c.reads_per_wait;
        TerminalOutput output(terminal);
        output.send(frame_a);
        output.send(frame_b);
        EXPECT_TRUE(output.flush()) << c.what;
        std::string const why = output.give_back(give_back_sequence, terminal.now() + 1'000 * millisecond);
        EXPECT_EQ(why, "") << c.what;
        EXPECT_FALSE(output.pending()) << c.what;
        terminal.read(terminal.unread.size());
        EXPECT_EQ(terminal.shown, c.shown) << c.what;
    }
}

TEST(TerminalOutput, AStoppedTerminalNeverHoldsUpTheGiveBack)
{
    struct Case {
        char const* what;
        bool stop_on_wait;
        int error;
    };
    for (Case const c : { Case { "the deadline", false, 0 }, Case { "the next stop request", true, 0 },
             Case { "a failed write", false, EIO } }) {
        SimulatedTerminal terminal;
        // The terminal's buffer is full and nothing ever reads it, and the
        // unread bytes cannot be thrown away (a flow-controlled line).
        terminal.room = 0;
        terminal.error = c.error;
        TerminalOutput output(terminal);
        output.send("\x1b[?1049h");
        bool const written = output.flush();
        EXPECT_EQ(written, c.error == 0) << c.what;
        EXPECT_EQ(output.failed(), c.error != 0) << c.what;
        terminal.stop_on_wait = c.stop_on_wait;
        std::int64_t const start = terminal.now();
        std::int64_t const deadline = start + 500 * millisecond;
        std::string const why = output.give_back(give_back_sequence, deadline);
        EXPECT_NE(why, "") << c.what;
        EXPECT_EQ(why.find('\n'), std::string::npos) << c.what;
        EXPECT_LE(terminal.now(), deadline + 5 * millisecond) << c.what;
        if (c.stop_on_wait || c.error != 0) {
            EXPECT_LT(terminal.now(), start + 50 * millisecond) << c.what << ": waited for nothing";
        }
    }
}

// A pseudo-terminal in raw mode: `terminal` is the side the program writes
// to, `master` the emulator's side.
struct TerminalOutputOnAPty : testing::Test {
    int master = -1;
    int terminal = -1;

    TerminalOutputOnAPty()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return;
        terminal = ::open(ptsname(master), O_RDWR | O_NOCTTY);
        termios raw {};
        if (terminal >= 0 && tcgetattr(terminal, &raw) == 0) {
            cfmakeraw(&raw);
            tcsetattr(terminal, TCSANOW, &raw);
        }
    }
    ~TerminalOutputOnAPty() override
    {
        if (terminal >= 0)
            ::close(terminal);
        if (master >= 0)
            ::close(master);
    }

    // Everything the master can read now, within `seconds`.
    std::string read_all(double seconds = 2.0)
    {
        std::string got;
        auto const until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            pollfd ready { master, POLLIN, 0 };
            if (::poll(&ready, 1, 100) <= 0)
                break;
            char buffer[65536];
            ssize_t const n = ::read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }
};

std::string frame(int number)
{
    return "\x1b[" + std::to_string(number % 40 + 1) + ";1H\x1b[38;5;" + std::to_string(number % 256) + "m"
        + std::string(4000, static_cast<char>('a' + number % 26));
}

// Sends frames as a host does (a new one only when the last went out) for
// `duration`; returns how many.
int send_frames(TerminalOutput& output, std::chrono::milliseconds duration)
{
    int sent = 0;
    auto const until = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < until) {
        EXPECT_TRUE(output.flush());
        if (!output.pending())
            output.send(frame(sent++));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return sent;
}

TEST_F(TerminalOutputOnAPty, TheEmulatorNeverReads)
{
    ASSERT_GE(terminal, 0);
    int const flags_before = fcntl(terminal, F_GETFL);
    DescriptorPort port(terminal);
    TerminalOutput output(port);
    send_frames(output, std::chrono::milliseconds(300));
    // The terminal is full: a frame is still queued, and flushing never waits.
    EXPECT_TRUE(output.pending());
    auto const start = std::chrono::steady_clock::now();
    // Far from the deadline: the give-back does not wait for it (the bound
    // is generous, for a loaded machine).
    EXPECT_EQ(output.give_back(give_back_sequence, port.now() + 60'000 * millisecond), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // The descriptor shared with the shell keeps its flags.
    EXPECT_EQ(fcntl(terminal, F_GETFL), flags_before);
    // Once the emulator reads: complete sequences, then CAN and the give-back.
    std::string const shown = read_all();
    ASSERT_GE(shown.size(), give_back_sequence.size() + 1);
    EXPECT_TRUE(shown.ends_with(std::string(1, TerminalOutput::cancel) + std::string(give_back_sequence)));
}

TEST_F(TerminalOutputOnAPty, StandardOutputLeftNonBlockingByTheParent)
{
    ASSERT_GE(terminal, 0);
    int const flags = fcntl(terminal, F_GETFL);
    ASSERT_EQ(fcntl(terminal, F_SETFL, flags | O_NONBLOCK), 0);
    DescriptorPort port(terminal);
    TerminalOutput output(port);
    std::atomic<bool> reading { true };
    std::string shown;
    // The emulator reads 1000 bytes every 10 ms, about 9600 baud ten times over.
    std::thread reader([&] {
        while (reading) {
            char buffer[1000];
            pollfd ready { master, POLLIN, 0 };
            if (::poll(&ready, 1, 10) > 0) {
                ssize_t const n = ::read(master, buffer, sizeof buffer);
                if (n > 0)
                    shown.append(buffer, static_cast<std::size_t>(n));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    int const frames = send_frames(output, std::chrono::milliseconds(500));
    auto const start = std::chrono::steady_clock::now();
    // Far from the deadline: the give-back does not wait for it (the bound
    // is generous, for a loaded machine).
    EXPECT_EQ(output.give_back(give_back_sequence, port.now() + 60'000 * millisecond), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    reading = false;
    reader.join();
    shown += read_all();
    EXPECT_GT(frames, 1);
    EXPECT_TRUE(shown.ends_with(std::string(give_back_sequence)));
    // Whatever was dropped, the give-back is whole and nothing follows it.
    EXPECT_EQ(shown.find(give_back_sequence), shown.size() - give_back_sequence.size());
    EXPECT_EQ(fcntl(terminal, F_GETFL), flags | O_NONBLOCK) << "the parent's flags stay";
}

}  // namespace
