// Where Print Screen puts its picture: the pictures folder of the XDG user
// directories file, and a name there that is not taken.
#include "hosts/files/pictures_folder.h"

#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(PicturesFolder, TheUserDirsLine)
{
    struct Case {
        char const* what;
        char const* text;
        char const* folder;
    };
    // An empty folder means that the text names none. $HOME counts only when a slash or the
    // closing quote follows it, so $HOME/Bilder becomes /home/sysop/Bilder while $HOMEPAGE/x gives
    // nothing. The absolute case also has no newline at its end.
    Case const cases[] = {
        { "relative to the home", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
            "/home/sysop/Bilder" },
        { "absolute", "XDG_PICTURES_DIR=\"/srv/shots\"", "/srv/shots" },
        { "the home itself", "XDG_PICTURES_DIR=\"$HOME\"\n", "/home/sysop" },
        { "a comment is no setting", "# XDG_PICTURES_DIR=\"$HOME/Old\"\n", "" },
        { "the last line wins", "XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", "/home/sysop/B" },
        { "none", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", "" },
        { "unquoted", "XDG_PICTURES_DIR=$HOME/Pictures\n", "" },
        { "relative to nothing", "XDG_PICTURES_DIR=\"Pictures\"\n", "" },
        { "$HOME as a prefix of a longer name", "XDG_PICTURES_DIR=\"$HOMEPAGE/x\"\n", "" },
        { "empty", "", "" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(hosts::pictures_folder_in(c.text, "/home/sysop"), c.folder);
    }
    // Without a home, a $HOME path names nothing.
    EXPECT_EQ(hosts::pictures_folder_in("XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", ""), "");
}

// Hands the test's own name to ScratchDirectory, whose directory the test then fills with files.
struct PicturesFolderFixture : test_support::ScratchDirectory {
    PicturesFolderFixture()
        : ScratchDirectory("pictures_folder_test")
    {
    }
};

TEST_F(PicturesFolderFixture, ANameNotTakenYet)
{
    std::string const folder = directory.string();
    EXPECT_EQ(hosts::free_picture_path(folder, "20270102-163000"), folder + "/bbs-intro-20270102-163000.png");
    // The temporary stream is closed at the end of the statement, so the file is there before the
    // next call looks for its name.
    std::ofstream(folder + "/bbs-intro-20270102-163000.png") << "taken";
    EXPECT_EQ(hosts::free_picture_path(folder, "20270102-163000"), folder + "/bbs-intro-20270102-163000-2.png");
    // Both earlier names are taken after this, so the count goes on to 3. The first suffix is 2,
    // as the plain name stands for the first picture.
    std::ofstream(folder + "/bbs-intro-20270102-163000-2.png") << "taken";
    EXPECT_EQ(hosts::free_picture_path(folder, "20270102-163000"), folder + "/bbs-intro-20270102-163000-3.png");
}

}  // namespace
