// Which recordings are videos: the codec a recording path asks for by its
// extension (.mp4 for H.264, .webm for VP9, in any case), and which are of
// the cell picture (below). Anything else is recorded as a GIF.
#pragma once

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

namespace hosts {

enum class VideoCodec { h264, vp9 };

inline std::optional<VideoCodec> video_codec_for_path(std::string_view path)
{
    auto const ends_with = [&](std::string_view suffix) {
        return path.size() >= suffix.size()
            && std::equal(suffix.begin(), suffix.end(), path.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                [](char wanted, char given) { return std::tolower(static_cast<unsigned char>(given)) == wanted; });
    };
    if (ends_with(".mp4"))
        return VideoCodec::h264;
    if (ends_with(".webm"))
        return VideoCodec::vp9;
    return std::nullopt;
}

// Recordings of the terminal's cell picture: .ans as animated ANSI, .cast
// as an asciicast, in any case.
enum class CellRecording { ansi, asciicast };

inline std::optional<CellRecording> cell_recording_for_path(std::string_view path)
{
    auto const ends_with = [&](std::string_view suffix) {
        return path.size() > suffix.size()
            && std::equal(suffix.begin(), suffix.end(), path.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                [](char wanted, char given) { return std::tolower(static_cast<unsigned char>(given)) == wanted; });
    };
    if (ends_with(".ans"))
        return CellRecording::ansi;
    if (ends_with(".cast"))
        return CellRecording::asciicast;
    return std::nullopt;
}

}  // namespace hosts
