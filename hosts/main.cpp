// bbs-intro: picks a host from the command line and runs the intro on it.
// Built twice: as bbs-intro, which hands a window run over to the window
// program (hosts/common/window_program.h), and as bbs-intro-window
// (BBS_WINDOW_IN_PROCESS), which runs the window host itself.
#include "hosts/bbs/caller.h"
#include "hosts/common/host.h"
#include "hosts/common/message_text.h"
#include "hosts/common/options.h"
#include "hosts/common/process.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/replacement_file.h"
#include "hosts/terminal/terminal_host.h"
#if BBS_WINDOW_IN_PROCESS
#include "hosts/window/window_host.h"
#else
#include "hosts/common/window_program.h"
#endif

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

int run(int argc, char** argv)
{
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    hosts::ParseResult parsed = hosts::parse_options(arguments);
    if (auto const* first = std::get_if<hosts::Options>(&parsed)) {
        // The config files come under the command line: a file named with
        // --config, or else the system-wide one and then the user's.
        std::vector<hosts::ConfigFile> configs;
        if (!first->config_path.empty()) {
            auto read = hosts::read_config_file(first->config_path, true);
            if (auto const* error = std::get_if<hosts::ConfigReadError>(&read)) {
                hosts::write_standard_error("bbs-intro: " + error->message + "\n");
                return 2;
            }
            configs.push_back(std::move(*std::get<std::optional<hosts::ConfigFile>>(read)));
        } else {
            // A default file that cannot be read is passed over, as a
            // missing one is, with a line to say so.
            auto const take = [&](std::string const& path) {
                auto read = hosts::read_config_file(path, false);
                if (auto const* error = std::get_if<hosts::ConfigReadError>(&read)) {
                    hosts::write_standard_error("bbs-intro: " + error->message + " (config file passed over)\n");
                    return true;
                }
                auto& config = std::get<std::optional<hosts::ConfigFile>>(read);
                if (!config)
                    return false;
                configs.push_back(std::move(*config));
                return true;
            };
            for (std::string const& path : hosts::system_config_paths(std::getenv("XDG_CONFIG_DIRS"))) {
                if (take(path))
                    break;
            }
            if (std::string const path
                = hosts::default_config_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
                !path.empty())
                take(path);
        }
        if (!configs.empty())
            parsed = hosts::parse_options(arguments, configs);
    }
    if (std::holds_alternative<hosts::ShowHelp>(parsed) || std::holds_alternative<hosts::ShowVersion>(parsed)) {
        bool const help = std::holds_alternative<hosts::ShowHelp>(parsed);
        return hosts::write_asked_text(help ? hosts::usage_text() : hosts::version_text(), help ? "help" : "version");
    }
    if (auto const* error = std::get_if<hosts::OptionError>(&parsed)) {
        hosts::write_standard_error(
            "bbs-intro: " + error->message + "\nTry 'bbs-intro --help' for more information.\n");
        return 2;
    }
    auto const& options = std::get<hosts::Options>(parsed);
    // One file cannot hold both the recording and the picture; refused
    // before anything runs or is written.
    if (!options.headless.recording_path.empty() && !options.headless.screenshot_path.empty()
        && hosts::same_replacement_target(options.headless.recording_path, options.headless.screenshot_path)) {
        hosts::write_standard_error("bbs-intro: --record " + hosts::quoted(options.headless.recording_path)
            + " and --screenshot " + hosts::quoted(options.headless.screenshot_path)
            + " name the same file\nTry 'bbs-intro --help' for more information.\n");
        return 2;
    }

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
#if BBS_WINDOW_IN_PROCESS
        host = hosts::make_window_host(options.window);
#else
        // Returns only when the window program could not be started.
        reason = hosts::run_window_program(argv);
#endif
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

int main(int argc, char** argv)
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
        return run(argc, argv);
    } catch (std::bad_alloc const&) {
        hosts::write_standard_error("bbs-intro: out of memory\n");
        return 1;
    }
}
