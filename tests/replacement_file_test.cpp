// ReplacementFile: temporary names that fit wherever the target's does, and
// which spellings name one target.
#include "hosts/files/replacement_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes through `hosts::ReplacementFile` to targets in a scratch directory and checks what is
// there afterwards: sizes, permission bits, links, and the number of entries, which would give
// away a leftover temporary. `write_through()` runs the whole sequence of open, write and commit
// for the tests that need a file replaced. The comparison of spellings writes nothing through it:
// it builds a tree of links and asks `same_replacement_target()` about pairs of paths.
struct ReplacementFixture : test_support::ScratchDirectory {
    ReplacementFixture()
        : ScratchDirectory("replacement_file")
    {
    }

    // Counts direct children only; a link or a subdirectory is one entry, whatever lies behind it.
    std::size_t entries() const
    {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(directory), {}));
    }
};

// `open()` and `commit()` return an error text, so empty means success. The stream is used only
// after a successful open, and the commit comes last.
bool write_through(std::string const& path, std::string const& text)
{
    hosts::ReplacementFile file;
    if (!file.open(path).empty())
        return false;
    std::fputs(text.c_str(), file.file());
    return file.commit().empty();
}

TEST_F(ReplacementFixture, NamesUpToTheLongestTheDirectoryTakes)
{
    // The limit belongs to the file system that holds the scratch directory, so it is asked for
    // there. Below 255, the longest names in this test could not be created at all.
    long const name_max = pathconf(directory.c_str(), _PC_NAME_MAX);
    ASSERT_GE(name_max, 255);
    // "\xC3\xA4" is two bytes: a cut must not split it.
    std::string umlauts;
    // Stops at 127 pairs, 254 bytes; the "f" added below makes the name exactly 255.
    while (umlauts.size() + 2 <= 255)
        umlauts += "\xC3\xA4";
    // The suffix `.partial-XXXXXX` takes 15 bytes. With a limit of 255, a name of 240 still fits
    // whole in front of it, while one of 241 has to be cut.
    for (std::string const& name : { std::string("a"), std::string(14, 'b'), std::string(240, 'c'),
             std::string(241, 'd'), std::string(255, 'e'), umlauts + "f" }) {
        std::string const path = (directory / name).string();
        std::string const pattern = hosts::temporary_name_pattern(path);
        // The limit holds for a single path component, so only the part after the last slash is
        // measured.
        std::string const temporary_name = pattern.substr(pattern.rfind('/') + 1);
        EXPECT_LE(temporary_name.size(), static_cast<std::size_t>(name_max)) << name.size();
        EXPECT_TRUE(temporary_name.ends_with(".partial-XXXXXX"));
        EXPECT_TRUE(name.starts_with(temporary_name.substr(0, temporary_name.size() - 15)));
        // Looks at the first byte left out: 0xA4 & 0xC0 is 0x80, a continuation byte, so the cut
        // would have split a character, while 0xC3 gives 0xC0 and passes. If the whole name was
        // kept, the index equals its size, where std::string gives a null character, which passes
        // too.
        EXPECT_NE(static_cast<unsigned char>(name[temporary_name.size() - 15]) & 0xC0, 0x80) << "cut inside UTF-8";
        // A new file, then the same name replaced.
        EXPECT_TRUE(write_through(path, "first")) << name.size();
        EXPECT_TRUE(write_through(path, "second")) << name.size();
        // "second" has 6 bytes and "first" 5, so the size tells which write is in place.
        EXPECT_EQ(std::filesystem::file_size(path), 6u);
        EXPECT_EQ(entries(), 1u) << "only the file itself";
        // Lets the next name start as a new file and keeps the count of one entry valid.
        std::filesystem::remove(path);
    }
}

TEST_F(ReplacementFixture, SpellingsOfOneTarget)
{
    std::filesystem::create_directories(directory / "real");
    std::filesystem::create_directory_symlink(directory / "real", directory / "dirlink");
    std::FILE* f = std::fopen((directory / "real" / "old").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // A relative link is resolved from the directory that holds it, so this one names `real/old`
    // whatever the working directory is.
    std::filesystem::create_symlink("old", directory / "real" / "link");
    std::filesystem::create_hard_link(directory / "real" / "old", directory / "real" / "hard");
    // Links to a file not there yet: the second write would replace the first.
    std::filesystem::create_symlink("new", directory / "real" / "to-new");
    std::filesystem::create_symlink("to-new", directory / "real" / "to-to-new");
    // From `real` up to the scratch directory, then through `dirlink` back into `real`: it ends at
    // `real/new`.
    std::filesystem::create_symlink("../dirlink/new", directory / "real" / "up-and-back");
    std::string const d = directory.string();
    struct Case {
        std::string first;
        std::string second;
        bool same;
    };
    std::vector<Case> const cases = {
        { d + "/real/new", d + "/real/new", true },
        { d + "/real/./new", d + "/real/new", true },
        { d + "/dirlink/../real/new", d + "/real/new", true },  // .. of the linked directory
        { d + "/real/../real/new", d + "/real/new", true },
        { d + "/dirlink/new", d + "/real/new", true },  // not there yet, through a linked directory
        { d + "/real/link", d + "/real/old", true },  // a link is followed
        { d + "/dirlink/link", d + "/real/old", true },
        { d + "/real/to-new", d + "/real/new", true },  // a link to a file not there yet
        { d + "/real/to-to-new", d + "/real/new", true },
        { d + "/real/up-and-back", d + "/real/new", true },
        { d + "/real/to-new", d + "/real/new2", false },
        { d + "/real/hard", d + "/real/old", false },  // two names: each is replaced on its own
        { d + "/real/new", d + "/real/new2", false },
        { d + "/missing/x", d + "/missing/x", true },
        { d + "/missing/x", d + "/missing/y", false },
    };
    for (Case const& c : cases)
        EXPECT_EQ(hosts::same_replacement_target(c.first, c.second), c.same) << c.first << " " << c.second;
}

TEST_F(ReplacementFixture, ALinkToAFileNotThereYetMakesThatFile)
{
    std::filesystem::create_directories(directory / "real");
    // The directory exists but `shot.png` does not, so the link dangles until the write creates
    // its target.
    std::filesystem::create_symlink("real/shot.png", directory / "latest.png");
    EXPECT_TRUE(write_through((directory / "latest.png").string(), "picture"));
    EXPECT_TRUE(std::filesystem::is_symlink(directory / "latest.png")) << "the link stays";
    EXPECT_EQ(std::filesystem::file_size(directory / "real" / "shot.png"), 7u);
}

// A replaced file keeps its permission bits; a new one gets the umask's.
TEST_F(ReplacementFixture, AReplacedFileKeepsItsMode)
{
    struct Case {
        mode_t existing;  // 0: no file there yet
        mode_t mask;
        mode_t expected;
    };
    // A new file gets 0666 less the mask: 022 gives 0644 and 027 gives 0640. The masks for
    // existing files would give another mode if applied afresh: 077 would make 0600, not 0640.
    Case const cases[]
        = { { 0600, 022, 0600 }, { 0640, 077, 0640 }, { 0604, 0, 0604 }, { 0, 022, 0644 }, { 0, 027, 0640 } };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << c.existing << " under " << c.mask);
        std::string const path = (directory / "file").string();
        std::filesystem::remove(path);
        if (c.existing != 0) {
            ASSERT_TRUE(write_through(path, "older"));
            // chmod ignores the umask, so the file has exactly the bits of the case before it is
            // replaced.
            ASSERT_EQ(chmod(path.c_str(), c.existing), 0);
        }
        mode_t const saved = umask(c.mask);
        bool const written = write_through(path, "newer");
        // The umask belongs to the whole process. It is put back before the ASSERT, which returns
        // from the test on failure and would leave the mask set for later tests.
        umask(saved);
        ASSERT_TRUE(written);
        struct stat status { };
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        // `st_mode` also holds the file type; the mask keeps the permission, set-ID and sticky
        // bits.
        EXPECT_EQ(status.st_mode & 07777, c.expected);
        EXPECT_EQ(std::filesystem::file_size(path), 5u);
        EXPECT_EQ(entries(), 1u);
    }
}

}  // namespace
