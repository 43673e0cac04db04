/*
 * Works out where the default config files may lie, and reads a named config file whole. The two
 * path functions judge only the environment values handed to them and open nothing, so whether a
 * place holds a file shows only when read_config_file is called with it. That call gives the
 * file's text, nothing, or a message that names the path; the text's syntax is not looked at here.
 */
#include "hosts/program/config_file.h"

#include "hosts/files/small_file.h"
#include "hosts/messages/message_text.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace hosts {

std::string default_config_path(char const* xdg_config_home, char const* home)
{
    if (xdg_config_home && xdg_config_home[0] == '/')
        return std::string(xdg_config_home) + "/bbs-intro/config";
    // A relative HOME is no home: the file would depend on where the
    // program was started.
    if (home && home[0] == '/')
        return std::string(home) + "/.config/bbs-intro/config";
    return {};
}

std::vector<std::string> system_config_paths(char const* xdg_config_dirs)
{
    std::vector<std::string> paths;
    std::string_view rest = xdg_config_dirs ? xdg_config_dirs : "";
    while (!rest.empty()) {
        std::size_t const colon = std::min(rest.find(':'), rest.size());
        std::string_view const directory = rest.substr(0, colon);
        // The smaller of the two keeps the last entry in range: for "/a:/b" the first pass removes
        // 3 characters, the second only the 2 that are left, which ends the loop.
        rest.remove_prefix(std::min(rest.size(), colon + 1));
        if (directory.starts_with('/'))
            paths.push_back(std::string(directory) + "/bbs-intro/config");
    }
    // Relative entries were dropped above, so a list of nothing else falls back here just as null
    // or empty does.
    if (paths.empty())
        paths.emplace_back("/etc/xdg/bbs-intro/config");
    return paths;
}

std::variant<std::optional<ConfigFile>, ConfigReadError> read_config_file(std::string const& path, bool must_exist)
{
    auto const failure = [&](std::string const& why) { return ConfigReadError { printable(path) + ": " + why }; };
    SmallFile file = read_small_file(path, largest_config_file);
    // Tested before the general failure, so that an optional file that is absent is not reported
    // as an error.
    if (file.open_error == ENOENT && !must_exist)
        return std::optional<ConfigFile> {};
    if (!file.failure.empty())
        return failure(file.failure);
    if (file.bytes.size() > largest_config_file)
        return failure("longer than " + std::to_string(largest_config_file) + " bytes");
    return std::optional<ConfigFile> { ConfigFile { path, std::move(file.bytes) } };
}

}  // namespace hosts
