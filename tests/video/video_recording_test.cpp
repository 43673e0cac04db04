// Video recordings: a short run recorded by the headless host, decoded
// again with FFmpeg's own decoders, checked for its frame count, its length
// and a frame that must be the right picture within the codec's loss.
#include "hosts/common/run_loop.h"
#include "hosts/headless/headless_host.h"
#include "hosts/picture/share_picture.h"
#include "intro/intro_driver.h"
#include "test_support.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

struct DecodedVideo {
    std::string error;
    std::string codec;
    int width = 0;
    int height = 0;
    AVRational frame_rate {};
    AVRational sample_aspect {};
    double duration_seconds = 0;
    // Every frame, as 0x00RRGGBB words.
    std::vector<std::vector<std::uint32_t>> frames;
};

DecodedVideo decode(std::string const& path)
{
    DecodedVideo video;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        video.error = "cannot open";
        return video;
    }
    std::unique_ptr<AVFormatContext*, void (*)(AVFormatContext**)> close_format(&format, avformat_close_input);
    if (avformat_find_stream_info(format, nullptr) < 0 || format->nb_streams != 1) {
        video.error = "not one stream";
        return video;
    }
    AVStream* stream = format->streams[0];
    AVCodec const* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    std::unique_ptr<AVCodecContext*, void (*)(AVCodecContext**)> free_context(&context, avcodec_free_context);
    avcodec_parameters_to_context(context, stream->codecpar);
    if (avcodec_open2(context, codec, nullptr) < 0) {
        video.error = "no decoder";
        return video;
    }
    video.codec = codec->name;
    video.width = context->width;
    video.height = context->height;
    video.frame_rate = stream->avg_frame_rate;
    video.sample_aspect = stream->sample_aspect_ratio;
    video.duration_seconds = format->duration / double(AV_TIME_BASE);

    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* converter = nullptr;
    auto const take_frames = [&] {
        while (avcodec_receive_frame(context, frame) == 0) {
            if (!converter) {
                converter = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                    frame->width, frame->height, AV_PIX_FMT_RGB32, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr,
                    nullptr);
                int const* bt709 = sws_getCoefficients(SWS_CS_ITU709);
                sws_setColorspaceDetails(converter, bt709, 0, bt709, 1, 0, 1 << 16, 1 << 16);
            }
            std::vector<std::uint32_t> rgb(static_cast<std::size_t>(frame->width * frame->height));
            auto* out = reinterpret_cast<std::uint8_t*>(rgb.data());
            int const stride = frame->width * 4;
            sws_scale(converter, frame->data, frame->linesize, 0, frame->height, &out, &stride);
            for (auto& word : rgb)
                word &= 0xFFFFFFu;
            video.frames.push_back(std::move(rgb));
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        avcodec_send_packet(context, packet);
        av_packet_unref(packet);
        take_frames();
    }
    avcodec_send_packet(context, nullptr);
    take_frames();
    sws_freeContext(converter);
    av_frame_free(&frame);
    av_packet_free(&packet);
    return video;
}

// How far a decoded frame is from the picture it should be.
struct Difference {
    double mean = 0;  // per channel, in 0..255
    double within = 0;  // share of pixels with every channel within 32
    double worst_cell = 0;  // the largest mean of one 8x8 block
    std::size_t far = 0;  // pixels with a channel off by more than 96
};

Difference compare(std::vector<std::uint32_t> const& decoded, std::span<std::uint32_t const> expected, int width)
{
    Difference difference;
    std::size_t close = 0;
    double total = 0;
    int const height = static_cast<int>(expected.size()) / width;
    std::vector<double> blocks(static_cast<std::size_t>((width / 8 + 1) * (height / 8 + 1)));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        int worst = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            int const d = std::abs(int(decoded[i] >> shift & 0xFF) - int(expected[i] >> shift & 0xFF));
            total += d;
            blocks[static_cast<std::size_t>(int(i) / width / 8 * (width / 8 + 1) + int(i) % width / 8)] += d;
            worst = std::max(worst, d);
        }
        close += worst <= 32;
        difference.far += worst > 96;
    }
    difference.mean = total / (3.0 * double(expected.size()));
    difference.within = double(close) / double(expected.size());
    for (double const block : blocks)
        difference.worst_cell = std::max(difference.worst_cell, block / (3 * 64));
    return difference;
}

struct VideoFixture : test_support::ScratchDirectory {
    VideoFixture()
        : ScratchDirectory("video_test")
    {
    }

    // Records `iterations` iterations with `settings` and returns the path.
    std::string record(std::string const& name, hosts::HeadlessSettings settings)
    {
        settings.recording_path = (directory / name).string();
        intro::KeyQueue keys;
        intro::KeyboardInput const keyboard { &keys, nullptr };
        auto driver = std::make_unique<intro::IntroDriver>(keyboard);
        driver->set_up();
        hosts::HeadlessHost host(settings);
        hosts::RunLoop loop(host, *driver, keys, keyboard, host.run_settings({}));
        loop.run();
        EXPECT_EQ(loop.iterations(), settings.iterations);
        EXPECT_EQ(host.close(*driver, loop.iterations()), 0);
        return settings.recording_path;
    }

    // The picture after `iterations` iterations, at `size`.
    static std::vector<std::uint32_t> expected_picture(std::uint64_t iterations, hosts::picture::Size size)
    {
        intro::KeyQueue keys;
        auto driver = std::make_unique<intro::IntroDriver>(intro::KeyboardInput { &keys, nullptr });
        driver->set_up();
        for (std::uint64_t i = 0; i < iterations; ++i)
            driver->run_iteration();
        hosts::SharePicture picture;
        picture.set_up(size, driver->surface().palette());
        auto const pixels = picture.draw(driver->surface().pixels());
        std::vector<std::uint32_t> words(pixels.begin(), pixels.end());
        for (auto& word : words)
            word &= 0xFFFFFFu;
        return words;
    }
};

TEST_F(VideoFixture, RecordingsDecodeToTheRightFramesAtTheRightPace)
{
    struct Case {
        char const* name;
        char const* codec;
        std::optional<std::pair<int, int>> size;
        std::uint32_t frames_per_second;
        std::uint64_t iterations;
        std::size_t frames;
        AVRational sample_aspect;
        // Frame 10 is the picture at 10 / fps seconds, after 2500 / fps
        // iterations, and its neighbours 9 and 11.
        std::uint64_t iterations_at[3];
    };
    Case const cases[] = {
        // 100 iterations at 250 per second: 0.4 s, and the last picture at
        // 0.4 s.
        { "share.mp4", "h264", std::pair { 1400, 1050 }, 50, 100, 21, { 1, 1 }, { 45, 50, 55 } },
        { "share.webm", "vp9", std::pair { 1400, 1050 }, 50, 100, 21, { 1, 1 }, { 45, 50, 55 } },
        // 640x350 plays at 4:3 through its sample aspect; 60 frames per
        // second round the frame count up, and the last picture, after 101
        // iterations, follows the frame of 100.
        { "raster.mp4", "h264", std::nullopt, 60, 101, 26, { 35, 48 }, { 37, 41, 45 } },
        // WebM's display size is exactly 4:3 too (1400x1050, not 467x350).
        { "raster.webm", "vp9", std::nullopt, 50, 100, 21, { 35, 48 }, { 45, 50, 55 } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        hosts::HeadlessSettings settings;
        settings.iterations = c.iterations;
        settings.share_size = c.size;
        settings.frames_per_second = c.frames_per_second;
        std::string const path = record(c.name, settings);
        DecodedVideo const video = decode(path);
        ASSERT_EQ(video.error, "");
        hosts::picture::Size const size
            = c.size ? hosts::picture::Size { c.size->first, c.size->second } : hosts::picture::Size { 640, 350 };
        EXPECT_EQ(video.codec, c.codec);
        EXPECT_EQ(video.width, size.width);
        EXPECT_EQ(video.height, size.height);
        EXPECT_EQ(av_cmp_q(video.frame_rate, AVRational { int(c.frames_per_second), 1 }), 0);
        EXPECT_EQ(av_cmp_q(video.sample_aspect, c.sample_aspect), 0);
        ASSERT_EQ(video.frames.size(), c.frames);
        EXPECT_NEAR(video.duration_seconds, double(c.frames) / c.frames_per_second, 0.002);

        // The flat picture comes back nearly exact; the loss is at glyph and
        // star edges.
        Difference const right = compare(video.frames[10], expected_picture(c.iterations_at[1], size), size.width);
        EXPECT_LT(right.mean, 0.5);
        EXPECT_GT(right.within, 0.99);
        EXPECT_LT(right.worst_cell, 40);
        // The same measure tells it from the pictures of the frames before
        // and after (four or five star pairs moved).
        for (std::uint64_t const other : { c.iterations_at[0], c.iterations_at[2] })
            EXPECT_LT(right.far, compare(video.frames[10], expected_picture(other, size), size.width).far)
                << "after " << other << " iterations";
        // The last frame is the run's last picture, not the one before it.
        Difference const last = compare(video.frames.back(), expected_picture(c.iterations, size), size.width);
        EXPECT_LT(last.mean, 0.5);
        EXPECT_LT(last.far,
            compare(video.frames.back(), expected_picture(c.iterations - c.iterations % 5 - 5, size), size.width).far);
    }
}

TEST(VideoFrames, ScheduleFollowsThePlaybackPace)
{
    // 50 frames per second: one every 5 iterations; 60: every 4 or 5.
    EXPECT_EQ(hosts::video_frame_iteration(3, 50, 250), 15u);
    EXPECT_EQ(hosts::video_frame_iteration(1, 60, 250), 4u);
    EXPECT_EQ(hosts::video_frame_iteration(6, 60, 250), 25u);
    EXPECT_EQ(hosts::video_frame_count(5000, 50, 250), 1000u);
    EXPECT_EQ(hosts::video_frame_count(5000, 60, 250), 1200u);
    EXPECT_EQ(hosts::video_frame_count(7, 50, 250), 2u);
    // Even a run of no iterations leaves the set-up's picture.
    EXPECT_EQ(hosts::video_frame_count(0, 50, 250), 1u);
}

TEST_F(VideoFixture, AFailedRecordingLeavesNothing)
{
    hosts::VideoRecorder recorder;
    std::string const path = (directory / "missing" / "clip.mp4").string();
    EXPECT_NE(recorder.open(path, display::default_palette, {}), "");
    EXPECT_FALSE(recorder.is_open());
    // An odd size is refused before anything is written.
    std::string const odd = (directory / "odd.webm").string();
    EXPECT_NE(recorder.open(odd, display::default_palette,
                  { .codec = hosts::VideoCodec::vp9, .size = { 641, 350 }, .frames_per_second = 50 }),
        "");
    EXPECT_TRUE(std::filesystem::is_empty(directory));
}

}  // namespace
