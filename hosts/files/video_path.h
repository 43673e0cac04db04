// What a recording is, by the extension of its path (in any case): the one
// list of the kinds --record writes. .gif is an animated GIF, .mp4 an
// H.264 video, .webm a VP9 video, .ans animated ANSI and .cast an asciicast
// of the terminal's cell picture; any other name is refused.
#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

namespace hosts {

enum class RecordingKind { gif, h264, vp9, ansi, asciicast };
enum class VideoCodec { h264, vp9 };

struct RecordingExtension {
    std::string_view extension;
    RecordingKind kind;
};

inline constexpr std::array recording_extensions {
    RecordingExtension { ".gif", RecordingKind::gif },
    RecordingExtension { ".mp4", RecordingKind::h264 },
    RecordingExtension { ".webm", RecordingKind::vp9 },
    RecordingExtension { ".ans", RecordingKind::ansi },
    RecordingExtension { ".cast", RecordingKind::asciicast },
};

// The kind a recording at `path` is; nullopt for an extension not listed.
inline std::optional<RecordingKind> recording_kind_for_path(std::string_view path)
{
    for (RecordingExtension const& known : recording_extensions) {
        std::string_view const suffix = known.extension;
        if (path.size() >= suffix.size()
            && std::equal(suffix.begin(), suffix.end(), path.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                [](char wanted, char given) { return std::tolower(static_cast<unsigned char>(given)) == wanted; }))
            return known.kind;
    }
    return std::nullopt;
}

// The extensions, for a message: ".gif, .mp4, .webm".
inline std::string known_recording_extensions()
{
    std::string list;
    for (RecordingExtension const& known : recording_extensions)
        list += (list.empty() ? "" : ", ") + std::string(known.extension);
    return list;
}

// The codec of a video recording; nullopt for anything else.
inline std::optional<VideoCodec> video_codec_for_path(std::string_view path)
{
    switch (recording_kind_for_path(path).value_or(RecordingKind::gif)) {
    case RecordingKind::h264:
        return VideoCodec::h264;
    case RecordingKind::vp9:
        return VideoCodec::vp9;
    case RecordingKind::gif:
    case RecordingKind::ansi:
    case RecordingKind::asciicast:
        break;
    }
    return std::nullopt;
}

// Recordings of the terminal's cell picture: .ans as animated ANSI, .cast
// as an asciicast, in any case.
enum class CellRecording { ansi, asciicast };

inline std::optional<CellRecording> cell_recording_for_path(std::string_view path)
{
    switch (recording_kind_for_path(path).value_or(RecordingKind::gif)) {
    case RecordingKind::ansi:
        return CellRecording::ansi;
    case RecordingKind::asciicast:
        return CellRecording::asciicast;
    case RecordingKind::gif:
    case RecordingKind::h264:
    case RecordingKind::vp9:
        break;
    }
    return std::nullopt;
}

}  // namespace hosts
