// The GIF recording: decode it again, lay the frames over each other as a
// viewer does, and compare with the rasters that were recorded.
#include "display/palette.h"
#include "hosts/headless/gif_recorder.h"

#include <gif_lib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

struct GifFixture : testing::Test {
    std::filesystem::path directory = std::filesystem::temp_directory_path() / ("gif_test_" + std::to_string(getpid()));
    GifFixture() { std::filesystem::create_directories(directory); }
    ~GifFixture() override { std::filesystem::remove_all(directory); }
};

TEST_F(GifFixture, FramesComposeBackToTheRecordedRasters)
{
    // Asymmetric changes, one frame with none at all.
    std::vector<display::Raster> rasters(4);
    rasters[0][0] = 15;
    rasters[0][349 * 640 + 639] = 6;
    rasters[1] = rasters[0];
    rasters[1][100 * 640 + 200] = 9;
    rasters[1][120 * 640 + 20] = 12;
    rasters[2] = rasters[1];
    rasters[3] = rasters[2];
    rasters[3][0] = 0;

    std::string const path = (directory / "run.gif").string();
    hosts::GifRecorder recorder;
    ASSERT_EQ(recorder.open(path, display::default_palette, 4), "");
    for (auto const& raster : rasters)
        ASSERT_EQ(recorder.add_frame(raster), "");
    // Nothing shows under the requested name until the recording is finished.
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_EQ(recorder.finish(), "");

    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->SWidth, 640);
    EXPECT_EQ(gif->SHeight, 350);
    ASSERT_NE(gif->SColorMap, nullptr);
    ASSERT_EQ(gif->SColorMap->ColorCount, 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(gif->SColorMap->Colors[i].Red, display::default_palette[static_cast<std::size_t>(i)].red);
        EXPECT_EQ(gif->SColorMap->Colors[i].Blue, display::default_palette[static_cast<std::size_t>(i)].blue);
    }
    EXPECT_NE(gif->AspectByte, 0);  // pixels taller than wide
    ASSERT_EQ(gif->ImageCount, 4);

    display::Raster composed {};
    bool loops = false;
    for (int frame = 0; frame < gif->ImageCount; ++frame) {
        SavedImage const& image = gif->SavedImages[frame];
        GraphicsControlBlock control {};
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, frame, &control), GIF_OK);
        EXPECT_EQ(control.DelayTime, 4);
        EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
        for (int i = 0; i < image.ExtensionBlockCount; ++i)
            loops |= image.ExtensionBlocks[i].Function == APPLICATION_EXT_FUNC_CODE;
        GifImageDesc const& desc = image.ImageDesc;
        for (int y = 0; y < desc.Height; ++y)
            for (int x = 0; x < desc.Width; ++x)
                composed[static_cast<std::size_t>((desc.Top + y) * 640 + desc.Left + x)]
                    = image.RasterBits[y * desc.Width + x];
        EXPECT_EQ(composed, rasters[static_cast<std::size_t>(frame)]) << "frame " << frame;
    }
    EXPECT_TRUE(loops);
    // Later frames store only what changed.
    EXPECT_EQ(gif->SavedImages[1].ImageDesc.Width, 200 - 20 + 1);
    EXPECT_EQ(gif->SavedImages[1].ImageDesc.Height, 120 - 100 + 1);
    EXPECT_EQ(gif->SavedImages[2].ImageDesc.Width * gif->SavedImages[2].ImageDesc.Height, 1);
    DGifCloseFile(gif, &error);
}

TEST_F(GifFixture, AGivenUpRecordingLeavesNothing)
{
    std::string const path = (directory / "unfinished.gif").string();
    {
        hosts::GifRecorder recorder;
        ASSERT_EQ(recorder.open(path, display::default_palette, 4), "");
        ASSERT_EQ(recorder.add_frame(display::Raster {}), "");
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory), {}), 0);
    hosts::GifRecorder recorder;
    EXPECT_NE(recorder.open((directory / "missing" / "x.gif").string(), display::default_palette, 4), "");
    EXPECT_NE(recorder.add_frame(display::Raster {}), "");
}

TEST(GifFrameDelay, PlaysAtTheGivenPace)
{
    EXPECT_EQ(hosts::gif_frame_delay(10, 250), 4);
    EXPECT_EQ(hosts::gif_frame_delay(25, 250), 10);
    EXPECT_EQ(hosts::gif_frame_delay(1, 250), 2);  // no viewer shows faster frames
    EXPECT_EQ(hosts::gif_frame_delay(1000, 250), 400);
}

}  // namespace
