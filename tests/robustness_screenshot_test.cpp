// The screenshot writer's temporary file must not show in the result: the
// finished picture is a newly created file like any other, readable as the
// umask allows (0666 less the umask), not owner-only as the temporary that
// mkstemp made for it.
#include "display/palette.h"
#include "hosts/files/png_writer.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ScreenshotRobustness : test_support::ScratchDirectory {
    mode_t saved_umask = umask(022);

    ScreenshotRobustness()
        : ScratchDirectory("robustness_screenshot")
    {
    }
    ~ScreenshotRobustness() override { umask(saved_umask); }
};

TEST_F(ScreenshotRobustness, PictureHasTheModeOfANewFile)
{
    display::Raster const pixels {};
    for (mode_t const mask : { mode_t { 022 }, mode_t { 027 }, mode_t { 002 } }) {
        umask(mask);
        std::string const path = (directory / ("picture-" + std::to_string(mask) + ".png")).string();
        ASSERT_EQ(hosts::write_png(path, pixels, display::default_palette), "");
        struct stat status { };
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask)
            << std::oct << "mode 0" << (status.st_mode & 07777) << " under umask 0" << mask;
    }
}

}  // namespace
