// The command line as the program takes it: the options, the config files
// under them and the checks across options, in one call.
#pragma once

#include "hosts/program/config_file.h"
#include "hosts/program/options.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace hosts {

// The variables that place the default config files; each may be null.
struct ConfigEnvironment {
    char const* xdg_config_dirs = nullptr;
    char const* xdg_config_home = nullptr;
    char const* home = nullptr;
};

struct ReadOptions {
    // What the program is to do: run with the options, show the help or
    // the version, or refuse the command line (OptionError, said with a
    // pointer to --help) or a --config file that cannot be read (said on
    // its own).
    std::variant<Options, ShowHelp, ShowVersion, OptionError, ConfigReadError> result;
    // Lines to say before anything else, one per default config file that
    // was there but could not be read and so was passed over.
    std::vector<std::string> notices;
};

// Parses `arguments` (without the program's name), reads the config files
// that go under them (the one --config names, or else the system-wide and
// the user's default files) and parses again with those, and refuses what
// no option alone can tell: a recording and a screenshot that name one
// file.
ReadOptions read_options(std::vector<std::string_view> const& arguments, ConfigEnvironment const& environment);

}  // namespace hosts
