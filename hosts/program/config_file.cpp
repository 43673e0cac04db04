#include "hosts/program/config_file.h"

#include "hosts/messages/message_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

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
        rest.remove_prefix(std::min(rest.size(), colon + 1));
        if (directory.starts_with('/'))
            paths.push_back(std::string(directory) + "/bbs-intro/config");
    }
    if (paths.empty())
        paths.emplace_back("/etc/xdg/bbs-intro/config");
    return paths;
}

std::variant<std::optional<ConfigFile>, ConfigReadError> read_config_file(std::string const& path, bool must_exist)
{
    auto const failure = [&](std::string const& why) { return ConfigReadError { printable(path) + ": " + why }; };
    // Not blocking on open: a FIFO in the file's place must not hang the start.
    int const fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT && !must_exist)
            return std::optional<ConfigFile> {};
        return failure(std::strerror(errno));
    }
    std::string text;
    std::string why;
    struct stat status { };
    if (fstat(fd, &status) != 0) {
        why = std::strerror(errno);
    } else if (!S_ISREG(status.st_mode)) {
        why = "not a regular file";
    } else {
        char buffer[4096];
        for (;;) {
            ssize_t const got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                why = std::strerror(errno);
                break;
            }
            if (got == 0)
                break;
            text.append(buffer, static_cast<std::size_t>(got));
            if (text.size() > largest_config_file) {
                why = "longer than " + std::to_string(largest_config_file) + " bytes";
                break;
            }
        }
    }
    ::close(fd);
    if (!why.empty())
        return failure(why);
    return std::optional<ConfigFile> { ConfigFile { path, std::move(text) } };
}

}  // namespace hosts
