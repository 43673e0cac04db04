// The options table as the command line, the config files and the help
// read it: shared by options.cpp (the table and its readers),
// config_syntax.cpp and help_text.cpp, and by nothing else.
#pragma once

#include "hosts/program/config_file.h"
#include "hosts/program/options.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace hosts::options_detail {

// The hosts that take an option, as a set. An option for none of them
// belongs to the program itself (--help) and goes with any host.
enum HostSet : unsigned {
    program = 0,
    window = 1u << 0,
    terminal = 1u << 1,
    headless = 1u << 2,
    displays = window | terminal,
    every_host = window | terminal | headless,
};

// The parse so far. An option that answers on its own (--help) sets
// `finished`, and the parse stops there.
struct Parse {
    Options options;
    std::optional<ParseResult> finished;
    // After "--" nothing is an option any more.
    bool options_ended = false;
    // "FILE:LINE" of the config line the picture size of the screenshot
    // and a video comes from; empty when it is the command line's or the
    // default.
    std::string size_from;
};

// Reads `value` (empty for a flag) into the parse. `name` is the option as
// given. Returns an error message, or an empty string.
using ReadValue = std::string (*)(Parse& parse, std::string_view name, std::string_view value);
// The default the help shows, read from a default Options.
using ShowDefault = std::string (*)(Options const& defaults);

struct OptionRow {
    // Every name the option goes by, separated by ", ", as the help shows them.
    std::string_view names;
    // The value as the help shows it; empty for a flag.
    std::string_view value;
    unsigned hosts;
    std::string_view help;
    ReadValue read;
    ShowDefault shown_default = nullptr;
    // Whether a config file may set it: not the host, the files a run
    // writes, or another config file.
    bool in_config = true;
};

// Every option, in the order the help lists them. The help groups them by
// the hosts that take them, each group where its first option is.
std::span<OptionRow const> option_rows();
// Whether `name` is one of the row's names.
bool has_name(OptionRow const& row, std::string_view name);
// The row of the option named `name`; null when there is none.
OptionRow const* find_option(std::string_view name);
// "a", "a and b", "a, b and c".
std::string join(std::span<std::string const> words);
// The usage text, from the table.
std::string make_usage();
// Applies the lines of `config` to the parse; an error names the file and
// the line.
std::string apply_config(Parse& parse, ConfigFile const& config);

}  // namespace hosts::options_detail
