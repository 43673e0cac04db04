#include "hosts/files/replacement_file.h"

#include "hosts/messages/message_text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <random>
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

namespace {

// The mode (and owner) of the file being replaced go to its replacement;
// only the permission bits, never set-user or set-group ID. The owner only
// where the process may give it (root, or its own file and group).
void keep_mode_of(int descriptor, struct stat const& replaced)
{
    if (fchown(descriptor, replaced.st_uid, replaced.st_gid) != 0) {
        // Not permitted: the group alone may still be one of ours.
        [[maybe_unused]] int const ignored = fchown(descriptor, static_cast<uid_t>(-1), replaced.st_gid);
    }
    fchmod(descriptor, replaced.st_mode & 0777);
}

// The name of an open descriptor, for what opens the file by name.
std::string descriptor_name(int descriptor)
{
    return "/proc/self/fd/" + std::to_string(descriptor);
}

// A free name from `pattern`'s XXXXXX for `create`, which returns false
// with errno EEXIST while the name is taken.
template<typename Create> bool create_at_free_name(std::string& pattern, Create&& create)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    std::minstd_rand random(seed());
    std::size_t const at = pattern.size() - 6;
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t i = at; i < pattern.size(); ++i)
            pattern[i] = letters[random() % (sizeof letters - 1)];
        if (create(pattern))
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

}  // namespace

std::string ReplacementFile::open(std::string const& path)
{
    abandon();
    m_path = path;
    m_write_error = 0;
    struct stat existing { };
    bool const replacing = stat(path.c_str(), &existing) == 0;
    if (replacing && !S_ISREG(existing.st_mode))
        return failure("not a regular file");
    m_target = resolved_target(path);
    std::string temporary = temporary_name_pattern(m_target);
    // A file with no name until it is complete, where the file system
    // makes one: even a process killed outright leaves nothing behind. It
    // is opened by name through /proc, so that needs to be there too.
    std::string const directory = split_directory(m_target).first;
    int fd = ::open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0 && access(descriptor_name(fd).c_str(), F_OK) != 0) {
        close(fd);
        fd = -1;
    }
    m_unnamed = fd >= 0;
    if (fd < 0) {
        fd = mkstemp(temporary.data());
        if (fd < 0)
            return failure(std::strerror(errno));
        // mkstemp makes the file private; the result gets the mode any new
        // file would get.
        mode_t const mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    if (replacing)
        keep_mode_of(fd, existing);
    m_file = fdopen(fd, "wb");
    if (!m_file) {
        int const saved = errno;
        close(fd);
        if (!m_unnamed)
            unlink(temporary.c_str());
        return failure(std::strerror(saved));
    }
    m_temporary = m_unnamed ? descriptor_name(fd) : std::move(temporary);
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
    // The unnamed file gets a temporary name beside the target now, to be
    // renamed over it as a named temporary would.
    std::string named = m_temporary;
    if (why.empty() && m_unnamed) {
        named = temporary_name_pattern(m_target);
        std::string const source = m_temporary;
        if (!create_at_free_name(named, [&](std::string const& name) {
                return linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
            }))
            why = std::strerror(errno);
        else
            m_unnamed = false;
    }
    if (std::fclose(m_file) != 0 && why.empty())
        why = std::strerror(errno);
    m_file = nullptr;
    m_temporary = m_unnamed ? std::string() : named;
    if (why.empty() && rename(m_temporary.c_str(), m_target.c_str()) != 0)
        why = std::strerror(errno);
    if (!why.empty()) {
        if (!m_temporary.empty())
            unlink(m_temporary.c_str());
        m_temporary.clear();
        return failure(why);
    }
    m_temporary.clear();
    return {};
}

bool ReplacementFile::write(void const* bytes, std::size_t size)
{
    if (!m_file)
        return false;
    if (std::fwrite(bytes, 1, size, m_file) == size)
        return true;
    if (m_write_error == 0)
        m_write_error = errno != 0 ? errno : EIO;
    return false;
}

std::string ReplacementFile::failure(std::string const& why) const
{
    return "cannot write " + quoted(m_path) + ": " + why;
}

std::string ReplacementFile::write_failure(std::string const& why) const
{
    return failure(m_write_error != 0 ? std::strerror(m_write_error) : why);
}

void ReplacementFile::abandon()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    // An unnamed file goes with its last descriptor.
    if (!m_temporary.empty() && !m_unnamed)
        unlink(m_temporary.c_str());
    m_temporary.clear();
    m_unnamed = false;
}

}  // namespace hosts
