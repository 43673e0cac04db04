#include "hosts/headless/replacement_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace hosts {

ReplacementFile::~ReplacementFile()
{
    abandon();
}

std::string ReplacementFile::open(std::string const& path)
{
    abandon();
    m_path = path;
    m_target = path;
    struct stat existing { };
    if (stat(path.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode))
            return failure("not a regular file");
        if (char* resolved = realpath(path.c_str(), nullptr)) {
            m_target = resolved;
            std::free(resolved);
        }
    }
    std::string temporary = m_target + ".partial-XXXXXX";
    int const fd = mkstemp(temporary.data());
    if (fd < 0)
        return failure(std::strerror(errno));
    // mkstemp makes the file private; the result gets the mode any new file
    // would get.
    mode_t const mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    m_file = fdopen(fd, "wb");
    if (!m_file) {
        int const saved = errno;
        close(fd);
        unlink(temporary.c_str());
        return failure(std::strerror(saved));
    }
    m_temporary = std::move(temporary);
    return {};
}

std::string ReplacementFile::commit()
{
    if (!m_file)
        return failure("not open");
    std::string why;
    if (std::fflush(m_file) != 0)
        why = std::strerror(errno);
    else if (fsync(fileno(m_file)) != 0 && errno != EINVAL && errno != EROFS)
        why = std::strerror(errno);
    if (std::fclose(m_file) != 0 && why.empty())
        why = std::strerror(errno);
    m_file = nullptr;
    if (why.empty() && rename(m_temporary.c_str(), m_target.c_str()) != 0)
        why = std::strerror(errno);
    if (!why.empty()) {
        unlink(m_temporary.c_str());
        m_temporary.clear();
        return failure(why);
    }
    m_temporary.clear();
    return {};
}

void ReplacementFile::abandon()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_temporary.empty()) {
        unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

}  // namespace hosts
