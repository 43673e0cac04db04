// Where the programs and the module installed with bbs-intro are found:
// beside this program (the build directory, a plain install) or, once
// installed under a prefix, in ../libexec/bbs-intro/.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace hosts {

// The places to look for `name`, in order; none when this program cannot
// be found (the reason in `error`).
inline std::optional<std::array<std::filesystem::path, 2>> installed_file_candidates(
    std::string_view name, std::error_code& error)
{
    std::filesystem::path const self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    std::filesystem::path const directory = self.parent_path();
    return std::array { directory / name, directory / ".." / "libexec" / "bbs-intro" / name };
}

}  // namespace hosts
