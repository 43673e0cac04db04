/*
 * Picks where a picture file is saved and a name for it that is not taken. The folder comes from
 * the XDG user-dirs file, parsed as plain text apart from the environment and disk lookups. When
 * that yields no existing directory, the current one serves instead.
 */
#include "hosts/files/pictures_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace hosts {

std::string pictures_folder_in(std::string_view user_dirs, std::string_view home)
{
    std::string folder;
    while (!user_dirs.empty()) {
        std::size_t const end = std::min(user_dirs.find('\n'), user_dirs.size());
        std::string_view line = user_dirs.substr(0, end);
        // The last line may lack a newline, so the cut is clamped: remove_prefix beyond the size
        // is undefined.
        user_dirs.remove_prefix(std::min(user_dirs.size(), end + 1));
        constexpr std::string_view key = "XDG_PICTURES_DIR=";
        if (!line.starts_with(key))
            continue;
        line.remove_prefix(key.size());
        // The one form the file takes: a quoted path, $HOME-relative or absolute.
        if (line.size() < 2 || line.front() != '"' || line.back() != '"')
            return {};
        std::string_view const path = line.substr(1, line.size() - 2);
        // "$HOME" must be followed by a slash or nothing, so "$HOMEX/a" is refused.
        if (path == "$HOME" || path.starts_with("$HOME/")) {
            if (home.empty())
                return {};
            // Dropping the five characters of "$HOME" keeps the slash: "$HOME/Pics" with home
            // "/home/u" gives "/home/u/Pics".
            folder = std::string(home) + std::string(path.substr(5));
        } else if (path.starts_with('/')) {
            folder = std::string(path);
        } else {
            return {};
        }
    }
    // A later entry replaces an earlier one; empty means no entry was found.
    return folder;
}

std::string pictures_folder()
{
    char const* const home_value = std::getenv("HOME");
    char const* const config_value = std::getenv("XDG_CONFIG_HOME");
    std::string const home = home_value ? home_value : "";
    // A relative XDG_CONFIG_HOME counts as unset.
    std::string config = config_value && *config_value == '/' ? config_value : "";
    if (config.empty() && !home.empty())
        config = home + "/.config";
    if (!config.empty()) {
        std::ifstream file(config + "/user-dirs.dirs");
        std::stringstream text;
        // A file that did not open leaves the text empty, which parses to no folder.
        text << file.rdbuf();
        std::string const folder = pictures_folder_in(text.str(), home);
        std::error_code error;
        if (!folder.empty() && std::filesystem::is_directory(folder, error))
            return folder;
    }
    // Said in full on standard error, so the current directory by its name.
    std::error_code error;
    std::filesystem::path const current = std::filesystem::current_path(error);
    return error ? "." : current.string();
}

std::string free_picture_path(std::string const& folder, std::string_view stamp)
{
    std::string const start = folder + "/bbs-intro-" + std::string(stamp);
    std::string path = start + ".png";
    std::error_code error;
    // Tries "-2", "-3" and so on; an error from exists reads as not there and ends the search.
    for (int number = 2; std::filesystem::exists(path, error) && number < 10000; ++number)
        path = start + "-" + std::to_string(number) + ".png";
    return path;
}

}  // namespace hosts
