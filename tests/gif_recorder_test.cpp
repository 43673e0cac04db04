// The GIF recording: decode it again, lay the frames over each other as a
// viewer does, and compare with the rasters that were recorded.
#include "display/palette.h"
#include "hosts/headless/gif_recorder.h"
#include "hosts/headless/headless_settings.h"
#include "intro/intro_driver.h"
#include "test_support.h"

#include <gif_lib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Records runs of 640x350 rasters with hosts::GifRecorder, reads the files back with giflib and
// checks that the pictures a viewer would build equal the rasters put in. A recording goes through
// open, one add_frame per raster and finish, each returning an empty string on success. Reading
// back needs DGifSlurp before SavedImages can be looked at and DGifCloseFile after the last look.
// composed_frames replays the unscaled recordings; the scaled test replays its own on a larger
// canvas. Other tests take the transparent colour, the frame delays and the layout by themselves.
struct GifFixture : test_support::ScratchDirectory {
    GifFixture()
        : ScratchDirectory("gif_test")
    {
    }
};

// The frames laid over each other as a viewer does, with nothing disposed:
// a transparent pixel leaves the one below it. One picture per frame.
std::vector<display::Raster> composed_frames(GifFileType const* gif)
{
    std::vector<display::Raster> pictures;
    // Carried from one frame to the next and copied into the result after each, so a pixel outside
    // a frame's rectangle keeps the colour an earlier frame gave it, or 0 if none did.
    display::Raster composed {};
    for (int frame = 0; frame < gif->ImageCount; ++frame) {
        SavedImage const& image = gif->SavedImages[frame];
        GraphicsControlBlock control {};
        // giflib asks for a non-const pointer here although it only reads the file structure,
        // hence the cast.
        DGifSavedExtensionToGCB(const_cast<GifFileType*>(gif), frame, &control);
        GifImageDesc const& desc = image.ImageDesc;
        for (int y = 0; y < desc.Height; ++y) {
            for (int x = 0; x < desc.Width; ++x) {
                GifByteType const bits = image.RasterBits[y * desc.Width + x];
                // NO_TRANSPARENT_COLOR is -1, which an unsigned byte never equals, so an opaque
                // frame overwrites its whole rectangle. RasterBits counts from the rectangle's own
                // corner, which is why Left and Top are added to find the place in the full
                // picture.
                if (bits != control.TransparentColor)
                    composed[static_cast<std::size_t>((desc.Top + y) * 640 + desc.Left + x)] = bits;
            }
        }
        pictures.push_back(composed);
    }
    return pictures;
}

TEST_F(GifFixture, FramesComposeBackToTheRecordedRasters)
{
    // Asymmetric changes, one frame with none at all, one whose changed
    // pixels take all 16 colours (nothing left to mark the unchanged ones).
    std::vector<display::Raster> rasters(5);
    // The two marks sit in opposite corners, the first and the last pixel of the raster, and
    // differ in colour, so a mirrored or shifted picture cannot compare equal.
    rasters[0][0] = 15;
    rasters[0][349 * 640 + 639] = 6;
    rasters[1] = rasters[0];
    // The second change lies further left but lower than the first, so the smallest rectangle
    // round both takes its right and top edge from one and its left and bottom edge from the
    // other: columns 20 to 200, rows 100 to 120.
    rasters[1][100 * 640 + 200] = 9;
    rasters[1][120 * 640 + 20] = 12;
    rasters[2] = rasters[1];
    rasters[3] = rasters[2];
    // A change to colour 0: it has to be stored as a painted pixel, or the 15 recorded before
    // would show through.
    rasters[3][0] = 0;
    rasters[4] = rasters[3];
    for (std::uint8_t colour = 0; colour < 16; ++colour)
        rasters[4][static_cast<std::size_t>(200 * 640 + 300 + 2 * colour)] = colour;
    // Column 299 widens the changed stretch to the left of the sixteen colours, which stand in
    // columns 300, 302 and so on to 330. The odd columns from 303 on are 0 in both rasters, so the
    // rectangle also holds pixels that did not change.
    rasters[4][200 * 640 + 299] = 7;
    rasters[3][200 * 640 + 300] = 5;  // so that colour 0 there is a change
    rasters[4][200 * 640 + 301] = 3;

    std::string const path = (directory / "run.gif").string();
    hosts::GifRecorder recorder;
    // 10 iterations at 250 per second last 4 hundredths of a second, the delay looked for in each
    // frame below.
    ASSERT_EQ(recorder.open(path, display::default_palette, hosts::GifFrameDelays(10, 250)), "");
    for (auto const& raster : rasters)
        ASSERT_EQ(recorder.add_frame(raster), "");
    // Nothing shows under the requested name until the recording is finished.
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_EQ(recorder.finish(), "");

    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    ASSERT_NE(gif, nullptr);
    // Opening reads only the header and the screen description; the frames and their extension
    // blocks are in memory after this call.
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->SWidth, 640);
    EXPECT_EQ(gif->SHeight, 350);
    ASSERT_NE(gif->SColorMap, nullptr);
    ASSERT_EQ(gif->SColorMap->ColorCount, 16);
    for (int i = 0; i < 16; ++i) {
        // Brown, with red 0xAA and blue 0x00, is one of the entries where an exchange of the two
        // channels would show.
        EXPECT_EQ(gif->SColorMap->Colors[i].Red, display::default_palette[static_cast<std::size_t>(i)].red);
        EXPECT_EQ(gif->SColorMap->Colors[i].Blue, display::default_palette[static_cast<std::size_t>(i)].blue);
    }
    EXPECT_NE(gif->AspectByte, 0);  // pixels taller than wide
    ASSERT_EQ(gif->ImageCount, 5);

    // giflib hangs an extension on the image that follows it, so the blocks of all frames are
    // searched and one application extension anywhere is enough.
    bool loops = false;
    for (int frame = 0; frame < gif->ImageCount; ++frame) {
        SavedImage const& image = gif->SavedImages[frame];
        GraphicsControlBlock control {};
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, frame, &control), GIF_OK);
        EXPECT_EQ(control.DelayTime, 4);
        // composed_frames relies on this: with any other disposal a viewer would not keep the
        // earlier picture under the next one.
        EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
        for (int i = 0; i < image.ExtensionBlockCount; ++i)
            loops |= image.ExtensionBlocks[i].Function == APPLICATION_EXT_FUNC_CODE;
    }
    EXPECT_EQ(composed_frames(gif), rasters);
    EXPECT_TRUE(loops);
    // Later frames store only what changed.
    EXPECT_EQ(gif->SavedImages[1].ImageDesc.Width, 200 - 20 + 1);
    EXPECT_EQ(gif->SavedImages[1].ImageDesc.Height, 120 - 100 + 1);
    // A raster equal to the one before still becomes a frame, of a single pixel, so the recording
    // keeps its count of five pictures and the time that frame lasts.
    EXPECT_EQ(gif->SavedImages[2].ImageDesc.Width * gif->SavedImages[2].ImageDesc.Height, 1);
    // The first frame is the whole picture, opaque; later ones mark what
    // did not change transparent, unless every colour is taken.
    auto const transparent_colour = [&](int frame) {
        GraphicsControlBlock control {};
        DGifSavedExtensionToGCB(gif, frame, &control);
        return control.TransparentColor;
    };
    EXPECT_EQ(transparent_colour(0), NO_TRANSPARENT_COLOR);
    // Frame 1 changes pixels to 9 and 12 only, which leaves colours free to stand for "unchanged";
    // in frame 4 the changed pixels use up all sixteen.
    EXPECT_NE(transparent_colour(1), NO_TRANSPARENT_COLOR);
    EXPECT_EQ(transparent_colour(4), NO_TRANSPARENT_COLOR);
    DGifCloseFile(gif, &error);
}

TEST_F(GifFixture, ARecordedRunComposesToEveryIterationsRaster)
{
    // Past the first drift change and a colour change of the banner.
    intro::KeyQueue keys;
    auto driver = std::make_unique<intro::IntroDriver>(intro::KeyboardInput { &keys, nullptr });
    driver->set_up();
    std::string const path = (directory / "intro.gif").string();
    hosts::GifRecorder recorder;
    // 5 iterations at 250 per second give a delay of 2 hundredths, the smallest these tests
    // accept.
    ASSERT_EQ(recorder.open(path, display::default_palette, hosts::GifFrameDelays(5, 250)), "");
    std::vector<display::Raster> rasters;
    for (int iteration = 0; iteration <= 600; ++iteration) {
        // Iteration 0 records the picture as set_up left it, so 600 iterations make 601 frames.
        if (iteration > 0)
            driver->run_iteration();
        // The vector keeps its own copy, because the next run_iteration draws on the same surface.
        rasters.push_back(driver->surface().pixels());
        ASSERT_EQ(recorder.add_frame(rasters.back()), "");
    }
    ASSERT_EQ(recorder.finish(), "");

    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    // Composed before the file is closed, since DGifCloseFile frees the saved images.
    std::vector<display::Raster> const composed = composed_frames(gif);
    DGifCloseFile(gif, &error);
    ASSERT_EQ(composed.size(), rasters.size());
    // Compared one at a time, so that the first frame that differs is named and the test stops
    // there.
    for (std::size_t frame = 0; frame < rasters.size(); ++frame)
        ASSERT_EQ(composed[frame], rasters[frame]) << "frame " << frame;
}

TEST(GifFrameMask, TheTransparentColourIsOneNoChangedPixelTakes)
{
    // All the pixels that matter lie in row 10. Columns 6, 7 and 20 change, to 0, 1 and 2; column
    // 8 is 2 in both rasters and must not count as taking that colour.
    display::Raster previous {};
    display::Raster pixels {};
    previous[10 * 640 + 6] = 4;  // changed to 0
    pixels[10 * 640 + 7] = 1;  // changed to 1
    previous[10 * 640 + 8] = 2;
    pixels[10 * 640 + 8] = 2;  // unchanged
    pixels[10 * 640 + 20] = 2;  // changed to 2
    struct Case {
        int left, right;
        int expected;
    };
    // The lowest free colour is expected. Over the whole row 0, 1 and 2 are taken, giving 3; in
    // columns 6 to 8 only 0 and 1 are, giving 2 although the unchanged column 8 shows a 2; in 7 to
    // 8 only 1 is, giving 0. The rectangle's bounds are inclusive, so top 10 and bottom 10 mean
    // one row.
    for (Case const c : { Case { 0, 639, 3 }, Case { 6, 8, 2 }, Case { 7, 8, 0 }, Case { 8, 19, 0 } })
        EXPECT_EQ(hosts::unused_colour(pixels, previous, c.left, 10, c.right, 10), c.expected) << c.left;
    EXPECT_EQ(hosts::unused_colour(pixels, previous, 0, 0, 639, 9), 0);  // no change in rows 0..9

    std::uint8_t const row[] = { 1, 2, 3, 4 };
    std::uint8_t const before[] = { 1, 0, 3, 0 };
    std::uint8_t out[4] {};
    // The first and third pixels equal the row before and become the mark 9; the second and fourth
    // differ from it and keep their own colours.
    hosts::mask_unchanged(row, before, 9, out);
    EXPECT_EQ((std::vector<std::uint8_t>(out, out + 4)), (std::vector<std::uint8_t> { 9, 2, 9, 4 }));
}

TEST_F(GifFixture, AGivenUpRecordingLeavesNothing)
{
    std::string const path = (directory / "unfinished.gif").string();
    {
        // The inner scope destroys the recorder without finish, so its destructor has to clear
        // away whatever was written so far.
        hosts::GifRecorder recorder;
        ASSERT_EQ(recorder.open(path, display::default_palette, hosts::GifFrameDelays(10, 250)), "");
        ASSERT_EQ(recorder.add_frame(display::Raster {}), "");
    }
    // The whole directory is counted, not just the requested name, so a leftover under any working
    // name is noticed too.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory), {}), 0);
    hosts::GifRecorder recorder;
    EXPECT_NE(recorder.open(
                  (directory / "missing" / "x.gif").string(), display::default_palette, hosts::GifFrameDelays(10, 250)),
        "");
    // After a failed open the recorder answers a frame with an error text instead of accepting it.
    EXPECT_NE(recorder.add_frame(display::Raster {}), "");
}

// The delays of `frames` frames, and their sum.
std::pair<std::vector<int>, long long> delays_of(std::uint32_t iterations_per_frame, int frames)
{
    hosts::GifFrameDelays delays(iterations_per_frame, 250);
    std::vector<int> each;
    long long total = 0;
    for (int i = 0; i < frames; ++i) {
        // Each call depends on the ones before, because the part lost in rounding is carried on; a
        // new GifFrameDelays starts without any carry.
        each.push_back(delays.next());
        total += each.back();
    }
    return { each, total };
}

TEST(GifFrameDelays, AverageIsTheExactPace)
{
    struct Case {
        std::uint32_t iterations_per_frame;
        std::vector<int> first;  // the delays of the first frames
    };
    // At 250 iterations per second a frame of N iterations lasts 0.4 N
    // hundredths of a second.
    std::vector<Case> const cases = {
        { 10, { 4, 4, 4 } },
        { 5, { 2, 2, 2 } },
        { 7, { 2, 3, 3, 3, 3, 2 } },  // 2.8: rounded down and up in turn
        { 11, { 4, 4, 5, 4, 5, 4 } },  // 4.4
        { 163837, { 65534, 65535, 65535, 65535, 65535 } },  // 65534.8, the longest a GIF holds
        { 1000, { 400, 400 } },
    };
    // The delays follow the running total rounded down. For 7 iterations the exact totals are 2.8,
    // 5.6, 8.4, 11.2, 14 and 16.8, rounded down 2, 5, 8, 11, 14 and 16, so the steps between them
    // are 2, 3, 3, 3, 3 and 2.
    for (Case const& c : cases) {
        auto const [each, total] = delays_of(c.iterations_per_frame, 1000);
        EXPECT_EQ(std::vector<int>(each.begin(), each.begin() + static_cast<std::ptrdiff_t>(c.first.size())), c.first)
            << c.iterations_per_frame;
        // 1000 frames last exactly 1000 N / 250 seconds.
        EXPECT_EQ(total, 1000LL * c.iterations_per_frame * 100 / 250) << c.iterations_per_frame;
        for (int const delay : each) {
            EXPECT_GE(delay, 2) << c.iterations_per_frame;
            // A GIF stores the delay in 16 unsigned bits, so 65535 is the most a frame can carry.
            EXPECT_LE(delay, 65535) << c.iterations_per_frame;
        }
    }
}

TEST(GifFrameDelays, PlayableIntervalsAreWhatTheOptionsAccept)
{
    // The options take exactly the intervals a GIF can play at the pace.
    EXPECT_TRUE(hosts::GifFrameDelays::playable(hosts::shortest_frame_interval, 250));
    // One step beyond either limit must be unplayable, which ties the two constants to the very
    // edge of what GifFrameDelays can do.
    EXPECT_FALSE(hosts::GifFrameDelays::playable(hosts::shortest_frame_interval - 1, 250));
    EXPECT_TRUE(hosts::GifFrameDelays::playable(hosts::longest_frame_interval, 250));
    EXPECT_FALSE(hosts::GifFrameDelays::playable(hosts::longest_frame_interval + 1, 250));
    // The checks above use 250 as the pace; the limits would mean something else at another
    // default.
    EXPECT_EQ(hosts::default_iterations_per_second, 250u);
}

}  // namespace

namespace {

TEST(GifLayout, WholeFactorsCentredOnBlack)
{
    struct Case {
        hosts::picture::Size size;
        hosts::GifLayout layout;
    };
    // In 1920x1080 the 4:3 picture is 1440x1080. 1440 / 640 and 1080 / 350 round down to 2 and 3,
    // so the raster takes 1280x1050, and half of what remains on each side puts it at (320, 15).
    Case const cases[] = {
        { { 640, 350 }, {} },
        // The 4:3 picture of 1400x1050 takes 2 by 3 whole.
        { { 1400, 1050 }, { { 1400, 1050 }, { 60, 0, 1280, 1050 }, 2, 3 } },
        // 1440x1080 of 4:3 inside, also 2 by 3.
        { { 1920, 1080 }, { { 1920, 1080 }, { 320, 15, 1280, 1050 }, 2, 3 } },
        { { 2800, 2100 }, { { 2800, 2100 }, { 120, 0, 2560, 2100 }, 4, 6 } },
        // Too small for a factor of 2 down: 1 by 1, the raster on black.
        { { 700, 600 }, { { 700, 600 }, { 30, 125, 640, 350 }, 1, 1 } },
    };
    for (Case const& c : cases)
        EXPECT_EQ(hosts::gif_layout(c.size), c.layout) << c.size.width << "x" << c.size.height;
}

TEST_F(GifFixture, AScaledRecordingComposesToBlocksOfTheRasters)
{
    hosts::GifLayout const layout = hosts::gif_layout({ 1400, 1050 });
    std::vector<display::Raster> rasters(3);
    rasters[0][0] = 15;
    rasters[0][349 * 640 + 639] = 6;
    rasters[1] = rasters[0];
    rasters[1][100 * 640 + 200] = 9;
    rasters[2] = rasters[1];
    rasters[2][0] = 0;
    // Becomes a block of 2 by 3 at columns 74 to 75 and rows 15 to 17 of the canvas.
    rasters[2][5 * 640 + 7] = 12;
    std::string const path = (directory / "scaled.gif").string();
    hosts::GifRecorder recorder;
    ASSERT_EQ(recorder.open(path, display::default_palette, hosts::GifFrameDelays(10, 250), layout), "");
    for (auto const& raster : rasters)
        ASSERT_EQ(recorder.add_frame(raster), "");
    ASSERT_EQ(recorder.finish(), "");

    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->SWidth, 1400);
    EXPECT_EQ(gif->SHeight, 1050);
    EXPECT_EQ(gif->AspectByte, 0) << "square pixels";
    ASSERT_EQ(gif->ImageCount, 3);
    // 0xFF is no palette index, so a canvas pixel that no frame paints cannot pass for black.
    std::vector<std::uint8_t> composed(1400 * 1050, 0xFF);
    for (int frame = 0; frame < gif->ImageCount; ++frame) {
        SavedImage const& image = gif->SavedImages[frame];
        GraphicsControlBlock control {};
        DGifSavedExtensionToGCB(gif, frame, &control);
        GifImageDesc const& desc = image.ImageDesc;
        if (frame == 0) {
            // Only a first frame over the full canvas also paints the black margins, which later
            // frames need not touch.
            EXPECT_TRUE(desc.Left == 0 && desc.Top == 0 && desc.Width == 1400 && desc.Height == 1050);
        }
        for (int y = 0; y < desc.Height; ++y)
            for (int x = 0; x < desc.Width; ++x) {
                GifByteType const bits = image.RasterBits[y * desc.Width + x];
                if (bits != control.TransparentColor)
                    composed[static_cast<std::size_t>((desc.Top + y) * 1400 + desc.Left + x)] = bits;
            }
        display::Raster const& raster = rasters[static_cast<std::size_t>(frame)];
        int wrong = 0;
        for (int y = 0; y < 1050; ++y)
            for (int x = 0; x < 1400; ++x) {
                bool const inside = x >= 60 && x < 1340;
                // The way back from canvas to raster: columns 60 and 61 come from raster column 0,
                // column 1339 from 639, and row 1049 from 349. Outside the picture colour 0 is
                // expected.
                std::uint8_t const expected = inside ? raster[static_cast<std::size_t>(y / 3 * 640 + (x - 60) / 2)] : 0;
                // Counted, not expected pixel by pixel, so a frame that differs gives one message
                // instead of up to 1.47 million.
                wrong += composed[static_cast<std::size_t>(y * 1400 + x)] != expected ? 1 : 0;
            }
        EXPECT_EQ(wrong, 0) << "frame " << frame;
    }
    DGifCloseFile(gif, &error);
}

}  // namespace
