// bbs-intro: picks a host from the command line and runs the intro on it.
#include "hosts/common/host.h"
#include "hosts/common/options.h"
#include "hosts/common/process.h"
#include "hosts/headless/headless_host.h"
#include "hosts/terminal/terminal_host.h"
#include "hosts/window/window_host.h"

#include <string>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    hosts::ParseResult const parsed = hosts::parse_options(arguments);
    if (std::holds_alternative<hosts::ShowHelp>(parsed)) {
        hosts::write_standard_output(hosts::usage_text());
        return 0;
    }
    if (std::holds_alternative<hosts::ShowVersion>(parsed)) {
        hosts::write_standard_output(hosts::version_text());
        return 0;
    }
    if (auto const* error = std::get_if<hosts::OptionError>(&parsed)) {
        hosts::write_standard_error(
            "bbs-intro: " + error->message + "\nTry 'bbs-intro --help' for more information.\n");
        return 2;
    }
    auto const& options = std::get<hosts::Options>(parsed);

    std::unique_ptr<hosts::Host> host;
    std::string reason;
    switch (options.host) {
    case hosts::HostKind::headless:
        host = std::make_unique<hosts::HeadlessHost>(hosts::HeadlessSettings {
            .iterations = options.iterations,
            .screenshot_path = options.screenshot_path,
            .recording_path = options.recording_path,
            .iterations_per_frame = options.iterations_per_frame,
            .playback_iterations_per_second = hosts::Options::default_iterations_per_second,
        });
        break;
    case hosts::HostKind::terminal:
        host = hosts::make_terminal_host(options);
        break;
    case hosts::HostKind::window:
        host = hosts::make_window_host(options);
        break;
    }
    if (!host->open(reason)) {
        // Without a window, a terminal on standard output still shows the intro.
        std::string terminal_reason;
        if (options.host == hosts::HostKind::window && hosts::standard_output_is_terminal()) {
            host = hosts::make_terminal_host(options);
            if (!host->open(terminal_reason))
                host.reset();
        } else {
            host.reset();
        }
        if (!host)
            return hosts::run_without_display(reason);
    }
    return hosts::run_intro(*host);
}
