// The config file: the options a person wants every time, one per line.
//
//     # my board
//     banner = -=> The Rusty Modem  +1-555-0123 <=-
//     speed = 200
//     fullscreen = yes
//
// Each line is `key = value`, where the key is a long option without its
// dashes; a line whose first character other than blanks is `#` is a
// comment, and so is the rest of a line from a `#` that follows a blank
// outside double quotes (`banner = HELLO # my board` is the banner HELLO;
// `banner = "BBS #1"` and `banner = BBS#1` keep theirs). Blank lines are
// skipped. The value runs from the first character after `=` that is not
// blank to the last such character; double quotes around it keep blanks
// at its ends ("" is an empty value). A flag
// takes yes/no, true/false, on/off or 1/0. The file may set only what is a
// preference: not the host (--terminal, --headless), not the files a run
// writes (--screenshot, --record), not another config file. Options the
// chosen host does not take are read and checked but not used, so one file
// serves every host. The command line wins.
//
// It is read from --config FILE, or else from two default files: first the
// system-wide one, bbs-intro/config in the first directory of
// $XDG_CONFIG_DIRS (absolute paths only; /etc/xdg when it names none) that
// has one, then the user's, $XDG_CONFIG_HOME/bbs-intro/config (when that is
// an absolute path) or ~/.config/bbs-intro/config (when HOME is absolute).
// The user's lines come after the system's, and the command line after
// both, so each wins over what comes before. A missing default file is no
// error, nor is one that cannot be read (a home the user may not read, a
// path through a file): it is passed over with a line on standard error.
// A file named with --config must be there and readable.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace hosts {

struct ConfigFile {
    std::string path;
    std::string text;
};

// The default file for these values of XDG_CONFIG_HOME and HOME (either
// may be null); empty when there is none.
std::string default_config_path(char const* xdg_config_home, char const* home);

// The places of the system-wide file for this value of XDG_CONFIG_DIRS
// (may be null), in order: the first that is there is read.
std::vector<std::string> system_config_paths(char const* xdg_config_dirs);

// The largest config file read.
inline constexpr std::size_t largest_config_file = 64 * 1024;

struct ConfigReadError {
    std::string message;  // "FILE: reason"
};

// Reads `path`: a regular file of at most `largest_config_file` bytes. A
// file that does not exist gives nullopt when `must_exist` is false.
std::variant<std::optional<ConfigFile>, ConfigReadError> read_config_file(std::string const& path, bool must_exist);

}  // namespace hosts
