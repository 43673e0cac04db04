// A small file read whole: a drop file, a configuration file. Opened without
// blocking (a FIFO in the file's place must not hang the start), refused
// unless it is a regular file, read to its end or one byte past `most`.
#pragma once

#include <cstddef>
#include <string>

namespace hosts {

struct SmallFile {
    // At most `most` + 1 bytes: one more than `most` says the file is longer.
    std::string bytes;
    // Empty when the file was read; else why not, in a few words.
    std::string failure;
    // The errno of an open that failed (ENOENT: there is no such file), else 0.
    int open_error = 0;
};

SmallFile read_small_file(std::string const& path, std::size_t most);

}  // namespace hosts
