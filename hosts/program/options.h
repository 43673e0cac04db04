// The command line. The options belong to the hosts, not to the intro: with
// no arguments the program is the intro itself, in a window.
//
// Every option is one row of the table in options.cpp: its names, the value
// it takes, the hosts that take it, its help and how its value is read.
// Parsing and the --help text both come from that table. Each host's part of
// the result is that host's own settings struct, which is where its defaults
// live.
#pragma once

#include "hosts/bbs/board_settings.h"
#include "hosts/common/run_settings.h"
#include "hosts/headless/headless_settings.h"
#include "hosts/program/config_file.h"
#include "hosts/terminal_picture/terminal_settings.h"
#include "hosts/window/window_settings.h"
#include "intro/banner_typer.h"

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace hosts {

enum class HostKind { window, terminal, headless };

struct Options {
    HostKind host = HostKind::window;
    bool host_given = false;

    // The banner and the credit lines, for every host.
    intro::BannerTexts texts;
    // --config FILE; empty for the default file.
    std::string config_path;

    RunSettings run;
    WindowSettings window;
    TerminalSettings terminal;
    HeadlessSettings headless;
    // --door and --telnet: the intro for a board's caller.
    bbs::BoardSettings board;
};

struct ShowHelp { };
struct ShowVersion { };
struct OptionError {
    std::string message;
};

using ParseResult = std::variant<Options, ShowHelp, ShowVersion, OptionError>;

// Parses the command line. The lines of `config`, when given, come first,
// so the command line wins; errors in them read "FILE:LINE: reason".
ParseResult parse_options(std::vector<std::string_view> const& arguments, ConfigFile const* config = nullptr);
// The same with several config files, in order: each wins over those
// before it, and the command line over all.
ParseResult parse_options(std::vector<std::string_view> const& arguments, std::span<ConfigFile const> configs);

// The text of --help; the README repeats it.
std::string const& usage_text();
std::string_view version_text();

}  // namespace hosts
