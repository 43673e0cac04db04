#include "hosts/headless/replacement_file.h"

#include "hosts/common/message_text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace hosts {

namespace {

// The directory part of `path` (with its slash) and the name in it.
std::pair<std::string, std::string> split_directory(std::string const& path)
{
    std::size_t const slash = path.rfind('/');
    if (slash == std::string::npos)
        return { "", path };
    return { path.substr(0, slash + 1), path.substr(slash + 1) };
}

// The name a link at `path` leads to when what it names is not there yet
// (links to links followed, as the kernel would when creating the file),
// otherwise `path` itself.
std::string followed_links(std::string path)
{
    // The kernel's own limit on links followed in one lookup.
    constexpr int most_links = 40;
    for (int followed = 0; followed < most_links; ++followed) {
        struct stat link { };
        if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
            return path;
        std::string contents(PATH_MAX, '\0');
        ssize_t const length = readlink(path.c_str(), contents.data(), contents.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= contents.size())
            return path;
        contents.resize(static_cast<std::size_t>(length));
        path = contents.front() == '/' ? contents : split_directory(path).first + contents;
    }
    return path;
}

// The file that a write to `path` replaces: an existing file through any
// links to it, a new file where a link leads, otherwise `path` itself.
std::string resolved_target(std::string const& path)
{
    struct stat existing { };
    if (stat(path.c_str(), &existing) != 0)
        return followed_links(path);
    char* const resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string target = resolved;
    std::free(resolved);
    return target;
}

constexpr std::string_view temporary_suffix = ".partial-XXXXXX";

}  // namespace

std::string temporary_name_pattern(std::string const& target)
{
    auto const [directory, name] = split_directory(target);
    long name_max = pathconf(directory.empty() ? "." : directory.c_str(), _PC_NAME_MAX);
    if (name_max <= 0)
        name_max = 255;
    auto const longest = static_cast<std::size_t>(name_max);
    // The target's name with the suffix, shortened where that would not fit
    // (never inside a UTF-8 sequence), so any name that fits has a
    // temporary that fits.
    std::size_t keep = name.size();
    if (keep + temporary_suffix.size() > longest) {
        keep = longest > temporary_suffix.size() ? longest - temporary_suffix.size() : 0;
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
            --keep;
    }
    return directory + name.substr(0, keep) + std::string(temporary_suffix);
}

bool same_replacement_target(std::string const& first, std::string const& second)
{
    auto const identity = [](std::string const& path) -> std::optional<std::tuple<dev_t, ino_t, std::string>> {
        auto const [directory, name] = split_directory(resolved_target(path));
        struct stat status { };
        if (name.empty() || stat(directory.empty() ? "." : directory.c_str(), &status) != 0)
            return std::nullopt;
        return std::tuple { status.st_dev, status.st_ino, name };
    };
    auto const a = identity(first);
    auto const b = identity(second);
    if (a && b)
        return *a == *b;
    return resolved_target(first) == resolved_target(second);
}

ReplacementFile::~ReplacementFile()
{
    abandon();
}

std::string ReplacementFile::open(std::string const& path)
{
    abandon();
    m_path = path;
    struct stat existing { };
    if (stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
        return failure("not a regular file");
    m_target = resolved_target(path);
    std::string temporary = temporary_name_pattern(m_target);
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

std::string ReplacementFile::failure(std::string const& why) const
{
    return "cannot write " + quoted(m_path) + ": " + why;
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
