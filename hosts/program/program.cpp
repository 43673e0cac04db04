// The program: picks a host from the command line and runs the intro on
// it. bbs-intro (main.cpp) hands a window run over to the window program;
// bbs-intro-window (window_main.cpp) runs the window host itself.
#include "hosts/program/program.h"

#include "hosts/bbs/caller.h"
#include "hosts/common/host.h"
#include "hosts/common/process.h"
#include "hosts/headless/headless_host.h"
#include "hosts/program/read_options.h"
#include "hosts/terminal/terminal_host.h"

#include <csignal>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

int run(int argc, char** argv, hosts::StartWindow start_window)
{
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    hosts::ReadOptions read = hosts::read_options(
        arguments, { std::getenv("XDG_CONFIG_DIRS"), std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME") });
    for (std::string const& notice : read.notices)
        hosts::write_standard_error("bbs-intro: " + notice + "\n");
    if (auto const* error = std::get_if<hosts::ConfigReadError>(&read.result)) {
        hosts::write_standard_error("bbs-intro: " + error->message + "\n");
        return 2;
    }
    if (std::holds_alternative<hosts::ShowHelp>(read.result)
        || std::holds_alternative<hosts::ShowVersion>(read.result)) {
        bool const help = std::holds_alternative<hosts::ShowHelp>(read.result);
        return hosts::write_asked_text(help ? hosts::usage_text() : hosts::version_text(), help ? "help" : "version");
    }
    if (auto const* error = std::get_if<hosts::OptionError>(&read.result)) {
        hosts::write_standard_error(
            "bbs-intro: " + error->message + "\nTry 'bbs-intro --help' for more information.\n");
        return 2;
    }
    auto const& options = std::get<hosts::Options>(read.result);

    // A board's caller: the connection is the caller's, not this terminal.
    if (options.board.for_a_caller())
        return hosts::bbs::run_for_caller(options.board, options.terminal, options.run, options.texts);

    std::unique_ptr<hosts::Host> host;
    hosts::RunSettings run = options.run;
    std::string reason;
    switch (options.host) {
    case hosts::HostKind::headless: {
        auto headless = std::make_unique<hosts::HeadlessHost>(options.headless);
        run = headless->run_settings(options.run);
        host = std::move(headless);
        break;
    }
    case hosts::HostKind::terminal:
        host = hosts::make_terminal_host(options.terminal);
        break;
    case hosts::HostKind::window:
        host = start_window(options.window, argv, reason);
        break;
    }
    if (!host || !host->open(reason)) {
        // The terminal asked for cannot work: said in one line, and nothing
        // is drawn or waited for.
        if (options.host == hosts::HostKind::terminal) {
            hosts::write_standard_error("bbs-intro: cannot draw in the terminal: " + reason + "\n");
            return 1;
        }
        // Without a window, a terminal on standard output still shows the intro.
        std::string terminal_reason;
        if (options.host == hosts::HostKind::window && hosts::standard_output_is_terminal()) {
            host = hosts::make_terminal_host(options.terminal);
            if (!host->open(terminal_reason)) {
                host.reset();
                reason += " (nor in the terminal: " + terminal_reason + ")";
            }
        } else {
            host.reset();
        }
        if (!host)
            return hosts::run_without_display(reason);
    }
    return hosts::run_intro(*host, run, options.texts);
}

// With memory so short that not even the exception for it can be made
// (the runtime then calls std::terminate with none active), or a bad_alloc
// thrown where it cannot be caught, the end is still one line and status 1,
// never an abort and a core file. Anything else that terminates is a fault
// and aborts as usual.
[[noreturn]] void on_terminate()
{
    bool out_of_memory = true;
    if (std::exception_ptr const active = std::current_exception()) {
        try {
            std::rethrow_exception(active);
        } catch (std::bad_alloc const&) {
        } catch (...) {
            out_of_memory = false;
        }
    }
    if (!out_of_memory)
        std::abort();
    static constexpr char line[] = "bbs-intro: out of memory\n";
    hosts::write_all(STDERR_FILENO, std::string_view(line, sizeof line - 1));
    std::_Exit(1);
}

}  // namespace

int hosts::run_program(int argc, char** argv, StartWindow start_window)
{
    std::set_terminate(on_terminate);
    // A file size limit makes a write fail with EFBIG, reported as any
    // failed write is, rather than killing the process with a temporary
    // file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    // Memory that runs out for the hosts' own work (the options, a host's
    // buffers) ends the run with one line, never an abort; whatever the host
    // took is given back as its destructor runs on the way out.
    try {
        return run(argc, argv, start_window);
    } catch (std::bad_alloc const&) {
        hosts::write_standard_error("bbs-intro: out of memory\n");
        return 1;
    }
}
