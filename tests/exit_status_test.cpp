// The exit status of a run, as run_intro gives it for every host: 0 for the
// normal end, 1 after a run-time error or when the host's own work failed,
// 128 + N when signal N stopped the run. A scripted host stands in for the
// window, the terminal and the headless host; standard output goes to a
// file for each case, so the report can be read back.
#include "display/run_time_error.h"
#include "hosts/common/host.h"
#include "hosts/common/process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

enum class RunEnd { normal, run_time_error_5, run_time_error_7 };

// A host that shows nothing and ends its run as told: at the iteration
// limit, with a stop signal, or with a run-time error while presenting.
struct ScriptedHost final : hosts::Host {
    RunEnd end = RunEnd::normal;
    int signal_during_run = 0;
    int close_status = 0;
    bool closed = false;
    std::string output_when_closed;
    std::function<std::string()> read_output;

    bool open(std::string&) override { return true; }
    bool present(display::GraphicsSurface const&, std::uint64_t) override
    {
        if (signal_during_run != 0)
            hosts::request_stop(signal_during_run);
        if (end == RunEnd::run_time_error_5)
            display::refuse_call("test.run");
        if (end == RunEnd::run_time_error_7)
            display::fail_out_of_memory("test.run");
        return true;
    }
    bool poll(intro::KeyQueue&) override { return true; }
    void wait_until(hosts::Clock::time_point, intro::KeyQueue&) override { }
    int close(intro::IntroDriver const&, std::uint64_t) override
    {
        closed = true;
        output_when_closed = read_output();
        return close_status;
    }
};

// Flat out for a few iterations, as a headless run goes.
hosts::RunSettings const short_run { .iterations_per_second = std::nullopt, .iteration_limit = 3 };

// Standard output to a fresh file for one test; signals and stops reset.
struct RunStatus : testing::Test {
    char path[32] = {};
    int saved_output = -1;

    void SetUp() override
    {
        std::strcpy(path, "/tmp/bbs-exit-status-XXXXXX");
        std::fflush(stdout);
        saved_output = dup(STDOUT_FILENO);
        int const file = mkstemp(path);
        ASSERT_GE(file, 0);
        dup2(file, STDOUT_FILENO);
        ::close(file);
        hosts::request_stop(0);
    }
    void TearDown() override
    {
        hosts::request_stop(0);
        dup2(saved_output, STDOUT_FILENO);
        ::close(saved_output);
        unlink(path);
        // install_stop_signals took these; give them back to the test runner.
        for (int const signal_number : { SIGINT, SIGTERM, SIGHUP, SIGQUIT })
            std::signal(signal_number, SIG_DFL);
    }

    std::string output() const
    {
        std::string text;
        if (std::FILE* file = std::fopen(path, "rb")) {
            for (int c; (c = std::fgetc(file)) != EOF;)
                text += static_cast<char>(c);
            std::fclose(file);
        }
        return text;
    }
};

struct StatusCase {
    char const* what;
    RunEnd end;
    int signal_during_run;
    int close_status;
    int expected_status;
    char const* expected_report;  // standard output after the run
};

TEST_F(RunStatus, FollowsHowTheRunEnded)
{
    StatusCase const cases[] = {
        { "a key or the end of redirected input", RunEnd::normal, 0, 0, 0, "" },
        { "a screenshot that could not be written", RunEnd::normal, 0, 1, 1, "" },
        { "run-time error 5", RunEnd::run_time_error_5, 0, 0, 1,
            "\r\nUnzul\xC3\xA4ssiger Funktionsaufruf in test.run\r\n" },
        { "run-time error 7", RunEnd::run_time_error_7, 0, 0, 1,
            "\r\nSpeicherkapazit\xC3\xA4t reicht nicht aus in test.run\r\n" },
        { "SIGINT", RunEnd::normal, SIGINT, 0, 130, "" },
        { "SIGTERM", RunEnd::normal, SIGTERM, 0, 143, "" },
        { "SIGHUP, with a screenshot that failed", RunEnd::normal, SIGHUP, 1, 129, "" },
        { "SIGTERM, then a run-time error", RunEnd::run_time_error_5, SIGTERM, 0, 143,
            "\r\nUnzul\xC3\xA4ssiger Funktionsaufruf in test.run\r\n" },
    };
    for (StatusCase const& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(ftruncate(STDOUT_FILENO, 0), 0);
        ASSERT_EQ(lseek(STDOUT_FILENO, 0, SEEK_SET), 0);
        hosts::request_stop(0);
        ScriptedHost host;
        host.end = c.end;
        host.signal_during_run = c.signal_during_run;
        host.close_status = c.close_status;
        host.read_output = [this] { return output(); };

        EXPECT_EQ(hosts::run_intro(host, short_run), c.expected_status);
        EXPECT_TRUE(host.closed);
        // The display is given back before the report is written.
        EXPECT_EQ(host.output_when_closed, "");
        EXPECT_EQ(output(), c.expected_report);
    }
}

TEST_F(RunStatus, AskedForTextIsOneWhenItCannotBeWritten)
{
    struct Case {
        char const* what;
        char const* output;  // opened as standard output; null: closed
        int expected_status;
    };
    Case const cases[] = {
        { "a file", nullptr, 0 },  // the fixture's file
        { "a full device", "/dev/full", 1 },
        { "closed", "", 1 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        int const saved_error = dup(STDERR_FILENO);
        char error_path[] = "/tmp/bbs-asked-text-XXXXXX";
        int const error_file = mkstemp(error_path);
        ASSERT_GE(error_file, 0);
        dup2(error_file, STDERR_FILENO);
        ::close(error_file);
        int const fixture_output = dup(STDOUT_FILENO);
        if (c.output && *c.output) {
            int const device = ::open(c.output, O_WRONLY);
            ASSERT_GE(device, 0);
            dup2(device, STDOUT_FILENO);
            ::close(device);
        } else if (c.output) {
            ::close(STDOUT_FILENO);
        }

        int const status = hosts::write_asked_text("Usage: bbs-intro\n", "help");

        dup2(fixture_output, STDOUT_FILENO);
        ::close(fixture_output);
        dup2(saved_error, STDERR_FILENO);
        ::close(saved_error);
        std::string said;
        if (std::FILE* file = std::fopen(error_path, "rb")) {
            for (int ch; (ch = std::fgetc(file)) != EOF;)
                said += static_cast<char>(ch);
            std::fclose(file);
        }
        unlink(error_path);

        EXPECT_EQ(status, c.expected_status);
        if (c.expected_status == 0) {
            EXPECT_EQ(output(), "Usage: bbs-intro\n");
            EXPECT_EQ(said, "");
        } else {
            EXPECT_EQ(said.rfind("bbs-intro: cannot write the help: ", 0), 0u) << said;
            EXPECT_EQ(said.back(), '\n');
        }
    }
}

TEST_F(RunStatus, IsOneWhenTheReportCannotBeWritten)
{
    int const full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    dup2(full, STDOUT_FILENO);
    ::close(full);
    ScriptedHost host;
    host.end = RunEnd::run_time_error_7;
    host.read_output = [] { return std::string(); };
    EXPECT_EQ(hosts::run_intro(host, short_run), 1);
}

TEST_F(RunStatus, IsOneWithoutADisplay)
{
    // The reason goes to standard error; the report of error 5 to standard output.
    EXPECT_EQ(hosts::run_without_display(""), 1);
    EXPECT_EQ(output(), "\r\nUnzul\xC3\xA4ssiger Funktionsaufruf in graphics_surface.set_screen_mode\r\n");
}

}  // namespace
