// ReplacementFile: a file written under a temporary name beside its target
// and renamed into place only when it is complete, so that a failed write
// never leaves a truncated file behind under the requested name.
//
// The target is a regular file or a new file. A link is followed, so the
// link stays and the file it names is replaced; anything else (a device, a
// pipe, a directory) is refused rather than renamed over. The new file gets
// the mode any new file would get under the umask.
#pragma once

#include <cstdio>
#include <string>

namespace hosts {

class ReplacementFile {
public:
    ReplacementFile() = default;
    ReplacementFile(ReplacementFile const&) = delete;
    ReplacementFile& operator=(ReplacementFile const&) = delete;
    // Removes the temporary file unless `commit` succeeded.
    ~ReplacementFile();

    // Creates the temporary file for `path`; an empty string on success,
    // otherwise a one-line reason.
    std::string open(std::string const& path);
    // The temporary file, for writing.
    std::FILE* file() const { return m_file; }
    // Flushes, syncs, closes and renames into place; an empty string on
    // success, otherwise a one-line reason (and the temporary is gone).
    std::string commit();
    // Gives up: closes and removes the temporary file.
    void abandon();

    // The one-line reason for a failure of this file: "cannot write PATH: why".
    std::string failure(std::string const& why) const { return "cannot write " + m_path + ": " + why; }

private:
    std::string m_path;
    std::string m_target;
    std::string m_temporary;
    std::FILE* m_file = nullptr;
};

}  // namespace hosts
