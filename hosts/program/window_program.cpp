/*
 * Tries each candidate path for the window program with execv, which returns only on failure, so
 * reaching the end means none started.
 */
#include "hosts/program/window_program.h"

#include "hosts/common/installed_file.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace hosts {

std::string run_window_program(char** argv)
{
    std::error_code error;
    auto const candidates = installed_file_candidates("bbs-intro-window", error);
    if (!candidates)
        return "cannot open a window: cannot find this program (" + error.message() + ")";
    std::string reason = "cannot open a window: bbs-intro-window is not installed";
    for (std::filesystem::path const& candidate : *candidates) {
        ::execv(candidate.c_str(), argv);
        // ENOENT keeps the reason found so far: EACCES from the first candidate is still reported
        // when the second is absent.
        if (errno != ENOENT)
            reason = "cannot open a window: " + candidate.string() + ": " + std::strerror(errno);
    }
    return reason;
}

}  // namespace hosts
