/*
 * Reads a regular file into a string in blocks of up to 4096 bytes, stopping at its end, at an
 * error or once more than `most` bytes are held.
 */
#include "hosts/files/small_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hosts {

SmallFile read_small_file(std::string const& path, std::size_t most)
{
    SmallFile file;
    int const descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        file.open_error = errno;
        file.failure = std::strerror(errno);
        return file;
    }
    struct stat status { };
    // Checks the descriptor, not the path, so the file tested is the one read.
    if (fstat(descriptor, &status) != 0) {
        file.failure = std::strerror(errno);
    } else if (!S_ISREG(status.st_mode)) {
        file.failure = "not a regular file";
    } else {
        char buffer[4096];
        // A file of exactly `most` bytes takes one more read to find its end.
        while (file.bytes.size() <= most) {
            ssize_t const got = ::read(descriptor, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                file.failure = std::strerror(errno);
                break;
            }
            if (got == 0)
                break;
            file.bytes.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(descriptor);
    // A failure partway leaves no partial bytes. Otherwise, with `most` 100, a first block of 4096
    // is cut to 101.
    if (!file.failure.empty())
        file.bytes.clear();
    else if (file.bytes.size() > most + 1)
        file.bytes.resize(most + 1);
    return file;
}

}  // namespace hosts
