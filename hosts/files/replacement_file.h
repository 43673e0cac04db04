// ReplacementFile: a file written under a temporary name beside its target
// and renamed into place only when it is complete, so that a failed write
// never leaves a truncated file behind under the requested name.
//
// The target is a regular file or a new file. A link is followed, so the
// link stays and the file it names is replaced (or made, where it is not
// there yet); anything else (a device, a pipe, a directory) is refused
// rather than renamed over. A new file gets the mode any new file would get
// under the umask; a file replaced keeps its permission bits, and its owner
// where the process may give it.
//
// Where the file system makes files with no name (O_TMPFILE), the file has
// none until `commit` links it in: a process killed while writing leaves
// nothing behind. Elsewhere it is a named temporary beside the target.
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
    // Its name, for a library that opens the file itself (for an unnamed
    // file, its descriptor's name under /proc); what it writes there is
    // committed or abandoned the same way.
    std::string const& temporary_path() const { return m_temporary; }
    // Flushes, syncs, closes and renames into place; an empty string on
    // success, otherwise a one-line reason (and the temporary is gone).
    std::string commit();
    // Gives up: closes and removes the temporary file.
    void abandon();

    // Writes to the temporary file; false on a short write, whose reason
    // is kept for `write_failure`.
    bool write(void const* bytes, std::size_t size);
    // The one-line reason for a failure of this file: "cannot write 'PATH': why".
    std::string failure(std::string const& why) const;
    // The same for a library's failure to write: the system's reason for
    // the first write that failed ("No space left on device"), the same
    // whichever library wrote, otherwise the library's own `why`.
    std::string write_failure(std::string const& why) const;

private:
    std::string m_path;
    std::string m_target;
    std::string m_temporary;
    std::FILE* m_file = nullptr;
    // The file has no name of its own yet.
    bool m_unnamed = false;
    // errno of the first write that failed, 0 while none has.
    int m_write_error = 0;
};

// The temporary name (a mkstemp pattern) for replacing `target`: beside it,
// and no longer than the longest name its directory takes whenever the
// target's own name fits.
std::string temporary_name_pattern(std::string const& target);

// Whether writing `first` and `second` would replace the same file: the
// same name in the same directory once links (also to a file not there
// yet) and spellings such as ./ are resolved.
bool same_replacement_target(std::string const& first, std::string const& second);

}  // namespace hosts
