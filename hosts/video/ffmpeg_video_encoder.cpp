// FfmpegVideoEncoder: the run as a video at a constant frame rate, H.264 in MP4
// or VP9 in WebM (chosen by the file's extension), through FFmpeg's
// libraries.
//
// The picture is 16 flat colours with hard edges, mostly black, where only a
// few stars and one banner cell change between frames. The settings are
// chosen for that:
// - Both codecs get 4:2:0 chroma, the one every browser and phone plays.
//   Halved chroma smears a one-pixel coloured edge, so a share size
//   (1400x1050, at least 2x3 picture pixels per raster pixel) keeps the
//   colours clean where the unscaled 640x350 cannot.
// - Constant quality rather than a bit rate: H.264 at CRF 20, preset slow,
//   tuned for animation (flat areas, less deblocking) but with the preset's
//   5 reference frames rather than the tuning's 10, which bought nothing
//   here; VP9 at CRF 30. Both come back at over 55 dB against the
//   encoder's input. Lower quality saves little: most of the bits go to the
//   stars that move in every frame, which cost nearly as much coded
//   losslessly, so a lower CRF buys back little size and loses the dim stars.
// - BT.709 colour, limited range, tagged in the stream, so that players turn
//   it back into the palette's colours.
// - A key frame every 10 seconds: P-frames of a nearly still picture are a
//   few hundred bytes, key frames tens of kilobytes.
// - The unscaled 640x350 video carries the 35:48 sample aspect ratio, so
//   players show it at 4:3. WebM keeps the display size in pixels beside
//   the 350 lines, where 4:3 is 466.67 wide: the muxer writes 467x350, so
//   the finished file's display size is set to 1400x1050, exactly 4:3 (the
//   same 35:48 to a player).
// - MP4 gets its index at the front (faststart), so it plays while loading.
// - The same command gives the same bytes on every machine with the same
//   libraries and CPU type: each encoder runs a fixed 4 threads whatever the
//   CPU count (the thread count shapes H.264's frame decisions, and VP9's
//   row threading codes differently from one thread), and the muxers leave
//   out their random file identifiers. Four threads bring most of the speed
//   (1400x1050 H.264 in under a third of the one-thread time, VP9 in 60%);
//   more gain little on a picture this quiet, and each holds frames of its
//   own.
// - Memory follows the frames the encoders hold: H.264 looks 20 frames
//   ahead (not the preset's 50), VP9 10 (not 25). 1400x1050 H.264 peaks at
//   some 300 MB, 2800x2100 at 1 GB. The shorter H.264 look-ahead costs
//   about 1.3 dB and makes the file 4% smaller; VP9's gave the same bytes.
//
// Written through a ReplacementFile: a failed recording leaves nothing
// behind. Depends on libavformat, libavcodec, libswscale and libavutil,
// which bring the display libraries with them (hardware decoding); so this
// is built into bbs-intro-video.so, loaded only for a video recording.
#include "hosts/files/replacement_file.h"
#include "hosts/files/video_encoder.h"
#include "hosts/messages/message_text.h"
#include "hosts/picture/share_picture.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <span>

namespace hosts {

namespace {

std::string ffmpeg_error(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Fixed, not the machine's CPU count, so that the bytes do not depend on it.
constexpr int encoder_threads = 4;

struct CodecChoice {
    char const* muxer;
    char const* encoder;
    char const* name;
};

CodecChoice codec_choice(VideoCodec codec)
{
    if (codec == VideoCodec::vp9)
        return { "webm", "libvpx-vp9", "VP9" };
    return { "mp4", "libx264", "H.264" };
}

// Rewrites the display size the WebM muxer writes for the unscaled video
// (DisplayWidth 467, DisplayHeight 350, two-byte values) as 1400x1050 in the
// file at `path`, in place. A file without them is left as it is.
std::string set_webm_display_size(std::string const& path)
{
    static constexpr unsigned char written[] = { 0x54, 0xB0, 0x82, 0x01, 0xD3, 0x54, 0xBA, 0x82, 0x01, 0x5E };
    static constexpr unsigned char exact[] = { 0x54, 0xB0, 0x82, 0x05, 0x78, 0x54, 0xBA, 0x82, 0x04, 0x1A };
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    if (!file)
        return std::strerror(errno);
    // The track header is in the first few hundred bytes.
    unsigned char head[4096];
    std::size_t const length = std::fread(head, 1, sizeof head, file);
    std::string error;
    for (std::size_t at = 0; at + sizeof written <= length; ++at) {
        if (std::memcmp(head + at, written, sizeof written) != 0)
            continue;
        if (std::fseek(file, static_cast<long>(at), SEEK_SET) != 0
            || std::fwrite(exact, 1, sizeof exact, file) != sizeof exact)
            error = std::strerror(errno);
        break;
    }
    if (std::fclose(file) != 0 && error.empty())
        error = std::strerror(errno);
    return error;
}

}  // namespace

class FfmpegVideoEncoder final : public VideoEncoder {
public:
    std::string open(std::string const& path, display::Palette const& palette, VideoSettings const& settings) override;
    std::string add_frame(display::Raster const& pixels) override;
    std::string finish() override;

    bool is_open() const override { return m_encoder != nullptr; }
    std::int64_t frame_count() const override { return m_frames; }

private:
    struct Encoder;

    std::string fail(std::string const& why);
    std::string write_packets();

    ReplacementFile m_file;
    std::unique_ptr<Encoder> m_encoder;
    SharePicture m_picture;
    std::int64_t m_frames = 0;
    bool m_webm_at_raster_size = false;
};

struct FfmpegVideoEncoder::Encoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* converter = nullptr;

    ~Encoder()
    {
        sws_freeContext(converter);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

std::string FfmpegVideoEncoder::fail(std::string const& why)
{
    m_encoder.reset();
    m_file.abandon();
    return m_file.failure(why);
}

std::string FfmpegVideoEncoder::open(
    std::string const& path, display::Palette const& palette, VideoSettings const& settings)
{
    m_encoder.reset();
    m_frames = 0;
    if (settings.size.width <= 0 || settings.size.height <= 0 || settings.size.width % 2 != 0
        || settings.size.height % 2 != 0)
        return "cannot record " + hosts::quoted(path) + ": a video needs an even width and height";
    if (std::string const error = m_file.open(path); !error.empty())
        return error;
    // The library's chatter (encoder statistics) stays off standard error;
    // failures come back as codes.
    av_log_set_level(AV_LOG_QUIET);

    CodecChoice const choice = codec_choice(settings.codec);
    AVCodec const* codec = avcodec_find_encoder_by_name(choice.encoder);
    if (!codec)
        return fail(std::string("this FFmpeg has no ") + choice.name + " encoder (" + choice.encoder + ")");

    m_encoder = std::make_unique<Encoder>();
    Encoder& e = *m_encoder;
    std::string const& target = m_file.temporary_path();
    if (int const code = avformat_alloc_output_context2(&e.format, nullptr, choice.muxer, target.c_str()); code < 0)
        return fail(ffmpeg_error(code));
    e.format->flags |= AVFMT_FLAG_BITEXACT;
    e.codec = avcodec_alloc_context3(codec);
    e.frame = av_frame_alloc();
    e.packet = av_packet_alloc();
    if (!e.codec || !e.frame || !e.packet)
        return fail("out of memory");

    int const fps = settings.frames_per_second;
    AVRational const sample_aspect = settings.size == picture::Size { display::raster_width, display::raster_height }
        ? AVRational { 35, 48 }
        : AVRational { 1, 1 };
    e.codec->width = settings.size.width;
    e.codec->height = settings.size.height;
    e.codec->time_base = AVRational { 1, fps };
    e.codec->framerate = AVRational { fps, 1 };
    e.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    e.codec->sample_aspect_ratio = sample_aspect;
    e.codec->gop_size = 10 * fps;
    e.codec->color_range = AVCOL_RANGE_MPEG;
    e.codec->colorspace = AVCOL_SPC_BT709;
    e.codec->color_primaries = AVCOL_PRI_BT709;
    e.codec->color_trc = AVCOL_TRC_BT709;
    e.codec->thread_count = encoder_threads;
    if (e.format->oformat->flags & AVFMT_GLOBALHEADER)
        e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    AVDictionary* options = nullptr;
    if (settings.codec == VideoCodec::h264) {
        av_dict_set(&options, "preset", "slow", 0);
        av_dict_set(&options, "tune", "animation", 0);
        av_dict_set(&options, "crf", "20", 0);
        av_dict_set(&options, "profile", "high", 0);
        av_dict_set(&options, "refs", "5", 0);
        av_dict_set(&options, "rc-lookahead", "20", 0);
    } else {
        av_dict_set(&options, "crf", "30", 0);
        av_dict_set(&options, "b", "0", 0);
        av_dict_set(&options, "deadline", "good", 0);
        av_dict_set(&options, "cpu-used", "4", 0);
        av_dict_set(&options, "row-mt", "1", 0);
        av_dict_set(&options, "lag-in-frames", "10", 0);
    }
    int code = avcodec_open2(e.codec, codec, &options);
    av_dict_free(&options);
    if (code < 0)
        return fail(std::string("cannot start the ") + choice.name + " encoder: " + ffmpeg_error(code));

    e.stream = avformat_new_stream(e.format, nullptr);
    if (!e.stream)
        return fail("out of memory");
    if ((code = avcodec_parameters_from_context(e.stream->codecpar, e.codec)) < 0)
        return fail(ffmpeg_error(code));
    e.stream->time_base = e.codec->time_base;
    e.stream->avg_frame_rate = e.codec->framerate;
    e.stream->sample_aspect_ratio = sample_aspect;
    m_webm_at_raster_size = settings.codec == VideoCodec::vp9 && sample_aspect.num == 35;

    if ((code = avio_open(&e.format->pb, target.c_str(), AVIO_FLAG_WRITE)) < 0)
        return fail(ffmpeg_error(code));
    AVDictionary* muxer_options = nullptr;
    if (settings.codec == VideoCodec::h264)
        av_dict_set(&muxer_options, "movflags", "+faststart", 0);
    code = avformat_write_header(e.format, &muxer_options);
    av_dict_free(&muxer_options);
    if (code < 0)
        return fail(ffmpeg_error(code));

    e.frame->format = e.codec->pix_fmt;
    e.frame->width = e.codec->width;
    e.frame->height = e.codec->height;
    if ((code = av_frame_get_buffer(e.frame, 0)) < 0)
        return fail(ffmpeg_error(code));
    // The picture's 0xAARRGGBB words are AV_PIX_FMT_RGB32 in memory order.
    e.converter = sws_getContext(e.codec->width, e.codec->height, AV_PIX_FMT_RGB32, e.codec->width, e.codec->height,
        AV_PIX_FMT_YUV420P, SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr);
    if (!e.converter)
        return fail("cannot set up the colour conversion");
    int const* const bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // Full-range RGB in, limited-range BT.709 out.
    sws_setColorspaceDetails(e.converter, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);

    m_picture.set_up(settings.size, palette);
    return {};
}

std::string FfmpegVideoEncoder::write_packets()
{
    Encoder& e = *m_encoder;
    for (;;) {
        int const code = avcodec_receive_packet(e.codec, e.packet);
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF)
            return {};
        if (code < 0)
            return fail(ffmpeg_error(code));
        av_packet_rescale_ts(e.packet, e.codec->time_base, e.stream->time_base);
        e.packet->stream_index = e.stream->index;
        int const written = av_interleaved_write_frame(e.format, e.packet);
        av_packet_unref(e.packet);
        if (written < 0)
            return fail(ffmpeg_error(written));
    }
}

std::string FfmpegVideoEncoder::add_frame(display::Raster const& pixels)
{
    if (!m_encoder)
        return m_file.failure("not open");
    Encoder& e = *m_encoder;
    std::span<std::uint32_t const> const picture = m_picture.draw(pixels);
    if (int const code = av_frame_make_writable(e.frame); code < 0)
        return fail(ffmpeg_error(code));
    auto const* source = reinterpret_cast<std::uint8_t const*>(picture.data());
    int const source_stride = m_picture.size().width * 4;
    sws_scale(e.converter, &source, &source_stride, 0, e.codec->height, e.frame->data, e.frame->linesize);
    e.frame->pts = m_frames;
    if (int const code = avcodec_send_frame(e.codec, e.frame); code < 0)
        return fail(ffmpeg_error(code));
    ++m_frames;
    return write_packets();
}

std::string FfmpegVideoEncoder::finish()
{
    if (!m_encoder)
        return m_file.failure("not open");
    Encoder& e = *m_encoder;
    if (int const code = avcodec_send_frame(e.codec, nullptr); code < 0)
        return fail(ffmpeg_error(code));
    if (std::string const error = write_packets(); !error.empty())
        return error;
    if (int const code = av_write_trailer(e.format); code < 0)
        return fail(ffmpeg_error(code));
    int const closed = avio_closep(&e.format->pb);
    if (closed < 0)
        return fail(ffmpeg_error(closed));
    if (m_webm_at_raster_size) {
        if (std::string const error = set_webm_display_size(m_file.temporary_path()); !error.empty())
            return fail(error);
    }
    m_encoder.reset();
    return m_file.commit();
}

}  // namespace hosts

extern "C" __attribute__((visibility("default"))) hosts::VideoEncoder* bbs_intro_make_video_encoder()
{
    return new hosts::FfmpegVideoEncoder;
}

extern "C" __attribute__((visibility("default"))) int bbs_intro_video_interface()
{
    return hosts::video_interface_version;
}
