// The terminal host on the run loop's clock: its frame limit and escape
// wait on a fake clock, the late answers' window on given times, and the
// bytes that give the terminal back however the host ends. The host draws
// on a link of the test's: a port that keeps what it is sent, keys from a
// pipe.
#include "hosts/common/run_loop.h"
#include "hosts/terminal/key_reader.h"
#include "hosts/terminal/late_answers.h"
#include "hosts/terminal/terminal_host.h"

#include "intro/keyboard.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using hosts::Clock;
using hosts::Nanoseconds;
using hosts::terminal::AnswerReader;
using hosts::terminal::LateAnswers;

constexpr std::int64_t millisecond = 1'000'000;
constexpr std::int64_t frame_period = 1'000'000'000 / 30;
constexpr std::int64_t escape_wait = hosts::terminal::KeyReader::escape_wait;

class FakeClock final : public hosts::MonotonicClock {
public:
    Clock::time_point now() override { return Clock::time_point(Nanoseconds(time)); }
    // Far from the machine clock's own time, so that a host reading that
    // clock instead shows.
    std::int64_t time = 7'000'000 * 1'000'000'000LL;
};

// Keeps every byte; always has room.
class KeptPort final : public hosts::terminal::OutputPort {
public:
    explicit KeptPort(std::string& kept, FakeClock& clock)
        : m_kept(kept)
        , m_clock(clock)
    {
    }
    std::int64_t write(std::string_view text) override
    {
        m_kept += text;
        return static_cast<std::int64_t>(text.size());
    }
    void wait_for_room(std::int64_t) override { }
    void discard_unread() override { }
    std::int64_t now() override { return m_clock.time; }
    int stop_requests() override { return 0; }

private:
    std::string& m_kept;
    FakeClock& m_clock;
};

class TerminalHostOnFakeClock : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(pipe2(m_keys_pipe, O_CLOEXEC | O_NONBLOCK), 0); }

    void TearDown() override
    {
        m_host.reset();
        for (int const end : m_keys_pipe)
            if (end >= 0)
                ::close(end);
    }

    void open_host(hosts::TerminalCharset charset = hosts::TerminalCharset::utf8)
    {
        auto link = std::make_unique<hosts::terminal::TerminalLink>();
        link->output = std::make_unique<KeptPort>(m_written, m_clock);
        link->input_descriptor = m_keys_pipe[0];
        link->size = [] { return hosts::terminal::ScreenSize { 80, 25 }; };
        hosts::TerminalSettings settings;
        settings.charset = charset;
        m_host = hosts::make_terminal_host(settings, std::move(link), m_clock);
        std::string reason;
        ASSERT_TRUE(m_host->open(reason)) << reason;
    }

    void type(std::string_view bytes)
    {
        ASSERT_EQ(::write(m_keys_pipe[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // What was written since the last call.
    std::string written()
    {
        std::string const bytes = m_written.substr(m_taken);
        m_taken = m_written.size();
        return bytes;
    }

    std::optional<std::int64_t> wake_time() const
    {
        std::optional<Clock::time_point> const wake = m_host->wake_time();
        if (!wake)
            return std::nullopt;
        return std::chrono::duration_cast<Nanoseconds>(wake->time_since_epoch()).count();
    }

    FakeClock m_clock;
    int m_keys_pipe[2] = { -1, -1 };
    std::string m_written;
    std::size_t m_taken = 0;
    std::unique_ptr<hosts::Host> m_host;
};

// A frame at most every 1/30 s on the host's clock: a new picture before
// then is held back and wanted at the frame's time, and drawn from then on.
TEST_F(TerminalHostOnFakeClock, DrawsAtMostThirtyFramesASecond)
{
    struct Case {
        std::int64_t after;  // nanoseconds after the last frame
        bool drawn;
    };
    Case const cases[] = {
        { 0, false },
        { millisecond, false },
        { frame_period - 1, false },
        { frame_period, true },
        { 5 * frame_period, true },
    };
    test_support::IntroRun run(2'000);
    display::GraphicsSurface const& surface = run.driver->surface();
    open_host();
    intro::KeyQueue keys;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.after);
        run.run(200);
        m_host->poll(keys);
        ASSERT_TRUE(m_host->present(surface, 0));
        std::int64_t const drawn_at = m_clock.time;
        ASSERT_FALSE(written().empty()) << "the frame before";
        if (!c.drawn) {
            EXPECT_EQ(wake_time(), std::nullopt) << "no frame is wanted while nothing changed";
        }
        // A new picture: stars have moved.
        run.run(200);
        m_clock.time = drawn_at + c.after;
        m_host->poll(keys);
        ASSERT_TRUE(m_host->present(surface, 0));
        std::string const frame = written();
        EXPECT_EQ(!frame.empty(), c.drawn);
        if (c.drawn) {
            EXPECT_EQ(wake_time(), std::nullopt);
        } else {
            EXPECT_EQ(wake_time(), drawn_at + frame_period);
            // The picture held back goes out at the frame's time.
            m_clock.time = drawn_at + frame_period;
            ASSERT_TRUE(m_host->present(surface, 0));
            EXPECT_FALSE(written().empty());
        }
        m_clock.time += 10 * frame_period;
    }
}

// A lone Esc is the Esc key once the escape wait has passed on the host's
// clock, and not before; the rest of a sequence that comes in time makes it
// another key.
TEST_F(TerminalHostOnFakeClock, TakesALoneEscAsTheEscKeyAfterTheWait)
{
    intro::PcKeystroke const esc { 0x1b, 0x01 };
    struct Case {
        char const* what;
        std::int64_t after;  // nanoseconds after the Esc came
        std::string_view then;  // typed at `after`
        bool esc_key;
    };
    Case const cases[] = {
        { "just after", 1, "", false },
        { "at the end of the wait, less a nanosecond", escape_wait - 1, "", false },
        { "at the end of the wait", escape_wait, "", true },
        { "long after", 40 * escape_wait, "", true },
        { "an arrow key's rest in time", escape_wait - 1, "[A", false },
    };
    test_support::IntroRun run(2'000);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        open_host();
        intro::KeyQueue keys;
        // The picture up: no frame is wanted meanwhile.
        ASSERT_TRUE(m_host->present(run.driver->surface(), 0));
        std::int64_t const typed_at = m_clock.time;
        type("\x1b");
        m_host->poll(keys);
        EXPECT_TRUE(keys.empty());
        EXPECT_EQ(wake_time(), typed_at + escape_wait);
        m_clock.time = typed_at + c.after;
        if (!c.then.empty())
            type(c.then);
        m_host->poll(keys);
        std::optional<intro::PcKeystroke> const key = keys.take();
        EXPECT_EQ(key == esc, c.esc_key);
        if (!c.then.empty()) {
            EXPECT_TRUE(key.has_value()) << "the arrow key";
        } else if (!c.esc_key) {
            EXPECT_FALSE(key.has_value());
        }
    }
}

// The terminal as its bytes leave it: the private modes set and not reset,
// the last attributes, the cursor, and whether the screen was cleared with
// the cursor at the top left after the last text.
struct EndState {
    std::map<std::string, bool> private_modes;
    bool attributes_reset = true;
    bool cleared_and_home = false;
    std::vector<std::string> faults;
};

EndState end_state(std::string_view bytes)
{
    EndState state;
    bool cleared = false;
    for (std::size_t at = 0; at < bytes.size();) {
        if (bytes.compare(at, 2, "\x1b[") != 0) {
            // Text (or a control other than CSI) after a clear leaves the
            // screen not as left.
            if (static_cast<unsigned char>(bytes[at]) >= 0x20)
                state.cleared_and_home = false;
            ++at;
            continue;
        }
        std::size_t end = at + 2;
        while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e))
            ++end;
        if (end == bytes.size()) {
            state.faults.push_back("an escape sequence cut short at the end");
            break;
        }
        std::string const parameters(bytes.substr(at + 2, end - at - 2));
        char const final_byte = bytes[end];
        if (!parameters.empty() && parameters[0] == '?' && (final_byte == 'h' || final_byte == 'l')) {
            state.private_modes[parameters.substr(1)] = final_byte == 'h';
        } else if (final_byte == 'm') {
            state.attributes_reset = parameters.empty() || parameters == "0";
        } else if (final_byte == 'J') {
            cleared = parameters == "2";
        } else if (final_byte == 'H') {
            state.cleared_and_home = cleared && (parameters.empty() || parameters == "1;1");
        }
        at = end + 1;
    }
    return state;
}

// However the host ends, the terminal is given back as found: the
// attributes reset, the cursor shown, the alternate screen left and no
// frame left open; in code page 437 (no alternate screen) the screen is
// cleared with the cursor at the top left.
TEST_F(TerminalHostOnFakeClock, GivesTheTerminalBackHoweverItEnds)
{
    enum class End { close, abandon, destroyed };
    struct Case {
        char const* what;
        hosts::TerminalCharset charset;
        End end;
    };
    Case const cases[] = {
        { "UTF-8, closed", hosts::TerminalCharset::utf8, End::close },
        { "UTF-8, abandoned", hosts::TerminalCharset::utf8, End::abandon },
        { "UTF-8, destroyed", hosts::TerminalCharset::utf8, End::destroyed },
        { "code page 437, closed", hosts::TerminalCharset::cp437, End::close },
        { "code page 437, abandoned", hosts::TerminalCharset::cp437, End::abandon },
        { "code page 437, destroyed", hosts::TerminalCharset::cp437, End::destroyed },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        m_written.clear();
        m_taken = 0;
        test_support::IntroRun run(5'000);
        open_host(c.charset);
        intro::KeyQueue keys;
        m_host->poll(keys);
        ASSERT_TRUE(m_host->present(run.driver->surface(), 0));
        EndState const running = end_state(m_written);
        ASSERT_TRUE(running.private_modes.contains("25"));
        EXPECT_FALSE(running.private_modes.at("25")) << "the cursor hidden";
        std::size_t const before_end = m_written.size();
        switch (c.end) {
        case End::close:
            EXPECT_EQ(m_host->close(*run.driver, 0), 0);
            break;
        case End::abandon:
            m_host->abandon();
            break;
        case End::destroyed:
            m_host.reset();
            break;
        }
        EXPECT_GT(m_written.size(), before_end) << "nothing given back";
        EndState const ended = end_state(m_written);
        EXPECT_TRUE(ended.faults.empty()) << ended.faults.front();
        EXPECT_TRUE(ended.attributes_reset);
        ASSERT_TRUE(ended.private_modes.contains("25"));
        EXPECT_TRUE(ended.private_modes.at("25")) << "the cursor shown";
        for (auto const& [mode, set] : ended.private_modes)
            EXPECT_TRUE(mode == "25" || !set) << "mode ?" << mode << " left set";
        if (c.charset == hosts::TerminalCharset::cp437) {
            EXPECT_TRUE(ended.cleared_and_home);
            EXPECT_EQ(ended.private_modes.size(), 1u) << "only the cursor's mode";
        } else {
            EXPECT_TRUE(ended.private_modes.contains("1049")) << "the alternate screen was not left";
        }
        // Given back once: whatever comes after does not write again.
        std::size_t const given_back = m_written.size();
        if (m_host)
            m_host->abandon();
        m_host.reset();
        EXPECT_EQ(m_written.size(), given_back);
    }
}

// The window for late answers, on given times: answers taken out while it
// is open, the start of one held until its release time, everything held
// given to the keys when it closes.
TEST(LateAnswers, TakesAnswersOutWhileTheWindowIsOpen)
{
    constexpr std::int64_t start = 1'000 * millisecond;
    constexpr std::int64_t until = start + LateAnswers::late_answer_wait;
    using hosts::terminal::late_escape_wait;
    struct Step {
        std::int64_t at;
        std::string_view received;
        bool done;
        std::string_view keys;  // what the keys have gained
    };
    struct Case {
        char const* what;
        std::vector<Step> steps;
        bool answered;
        bool sixel;
    };
    std::vector<Case> const cases = {
        { "the answer comes late, keys around it",
            { { start + 500 * millisecond, "a\x1b[?62;4", false, "a" },
                { start + 600 * millisecond, "cb", true, "b" } },
            true, true },
        { "a lone Esc is a key after its wait",
            { { start + millisecond, "\x1b", false, "" }, { start + millisecond + late_escape_wait - 1, "", false, "" },
                { start + millisecond + late_escape_wait, "", false, "\x1b" } },
            false, false },
        { "the wait runs from the last byte held",
            { { start + millisecond, "\x1b", false, "" },
                { start + millisecond + late_escape_wait - 1, "\x1b", false, "\x1b" },
                { start + millisecond + late_escape_wait, "", false, "" },
                { start + millisecond + 2 * late_escape_wait - 2, "", false, "" },
                { start + millisecond + 2 * late_escape_wait - 1, "", false, "\x1b" } },
            false, false },
        { "the start of an answer is held to the end of the window",
            { { start + millisecond, "\x1b[?6", false, "" }, { until - 1, "", false, "" },
                { until, "", true, "\x1b[?6" } },
            false, false },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        LateAnswers late(AnswerReader {}, start);
        for (Step const& step : c.steps) {
            SCOPED_TRACE(step.at - start);
            EXPECT_EQ(late.open_at(step.at), step.at < until);
            std::string keys;
            EXPECT_EQ(late.take(step.received, step.at, keys), step.done);
            EXPECT_EQ(keys, step.keys);
        }
        EXPECT_EQ(late.answered(), c.answered);
        EXPECT_EQ(late.answers().sixel, c.sixel);
    }
}

// While it holds the start of an answer, it asks to be woken when that is
// let go; the time runs from the last byte held.
TEST(LateAnswers, WakesWhenWhatItHoldsIsLetGo)
{
    constexpr std::int64_t start = 0;
    using hosts::terminal::late_escape_wait;
    LateAnswers late(AnswerReader {}, start);
    std::string keys;
    EXPECT_EQ(late.wake_time(), std::nullopt);
    late.take("\x1b", 10 * millisecond, keys);
    EXPECT_EQ(late.wake_time(), 10 * millisecond + late_escape_wait);
    late.take("", 20 * millisecond, keys);
    EXPECT_EQ(late.wake_time(), 10 * millisecond + late_escape_wait);
    late.take("", 10 * millisecond + late_escape_wait, keys);
    EXPECT_EQ(keys, "\x1b");
    EXPECT_EQ(late.wake_time(), std::nullopt);
}

}  // namespace
