/*
 * Passes video recording on to an encoder that is either linked in or loaded from a separate
 * module at the first open. VideoRecorder::open obtains a factory from load_encoder, makes one
 * encoder and keeps it for later calls; add_frame and finish hand over to that encoder and answer
 * with an error text when there is none yet. The module's interface version is checked before its
 * factory is looked up.
 */
#include "hosts/headless/video_recorder.h"

#include "hosts/common/installed_file.h"
#include "hosts/messages/message_text.h"

#include <dlfcn.h>

// Defined where the encoder is linked in (the unit tests); otherwise the
// module is loaded.
extern "C" hosts::VideoEncoder* bbs_intro_make_video_encoder() __attribute__((weak));

namespace hosts {

namespace {

constexpr char const* module_name = "bbs-intro-video.so";

// Loads the module once; it stays loaded until the process ends.
MakeVideoEncoder load_encoder(std::string& reason)
{
#if defined(BBS_VIDEO) && !BBS_VIDEO
    reason = "this build of bbs-intro records no video (it was built without FFmpeg)";
    return nullptr;
#endif
    // A weak function that nothing defines has a null address, so this test tells whether the
    // encoder was linked in.
    if (bbs_intro_make_video_encoder)
        return &bbs_intro_make_video_encoder;
    // Remembers a successful load only; after a failure the next call searches again.
    static MakeVideoEncoder loaded = nullptr;
    if (loaded)
        return loaded;
    std::error_code error;
    auto const candidates = installed_file_candidates(module_name, error);
    if (!candidates) {
        reason = "cannot find this program (" + error.message() + ")";
        return nullptr;
    }
    // Set before the search, this reason stands if no candidate exists. The first candidate that
    // does exist settles the matter: when it cannot be used, the search ends with its own reason
    // instead of trying the next.
    reason = std::string(module_name) + " is not installed (it comes with the package " + video_package + ")";
    for (std::filesystem::path const& candidate : *candidates) {
        if (!std::filesystem::exists(candidate, error))
            continue;
        // Anything but a regular file (a FIFO would hold dlopen for ever) is
        // not a module.
        if (!std::filesystem::is_regular_file(candidate, error)) {
            reason = hosts::quoted(candidate.string()) + " is not a regular file";
            return nullptr;
        }
        // RTLD_NOW resolves the module's functions at once, so a missing one fails here with a
        // reason and not in the middle of a recording. RTLD_LOCAL keeps its symbols from serving
        // libraries loaded later.
        void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            // dlerror clears the error it reports, so it is called once and its result kept.
            char const* why = dlerror();
            reason = why ? why : "cannot load " + hosts::quoted(candidate.string());
            return nullptr;
        }
        auto const version = reinterpret_cast<VideoInterfaceVersion>(dlsym(module, video_interface_entry));
        if (!version) {
            reason = hosts::quoted(candidate.string()) + " reports no interface version; this program needs version "
                + std::to_string(video_interface_version);
            return nullptr;
        }
        // The factory's type and the encoder's virtual calls are taken on trust after the cast, so
        // a module built for any other version, older or newer, is refused.
        if (int const given = version(); given != video_interface_version) {
            reason = hosts::quoted(candidate.string()) + " is of interface version " + std::to_string(given)
                + "; this program needs version " + std::to_string(video_interface_version);
            return nullptr;
        }
        loaded = reinterpret_cast<MakeVideoEncoder>(dlsym(module, video_encoder_entry));
        if (!loaded)
            reason = hosts::quoted(candidate.string()) + " has no " + video_encoder_entry;
        // Null when the entry is missing, with the reason set just above.
        return loaded;
    }
    return nullptr;
}

}  // namespace

std::string VideoRecorder::open(std::string const& path, display::Palette const& palette, VideoSettings const& settings)
{
    // An encoder from an earlier open is used again, even if that open failed.
    if (!m_encoder) {
        std::string reason;
        MakeVideoEncoder const make = load_encoder(reason);
        if (!make)
            return "cannot record " + hosts::quoted(path) + ": " + reason;
        m_encoder.reset(make());
        if (!m_encoder)
            return "cannot record " + hosts::quoted(path) + ": the video module made no encoder";
    }
    return m_encoder->open(path, palette, settings);
}

std::string VideoRecorder::add_frame(display::Raster const& pixels)
{
    // Without an earlier open that made an encoder there is nothing to call, so the caller gets a
    // text and no null pointer is followed.
    if (!m_encoder)
        return "the video recording is not open";
    return m_encoder->add_frame(pixels);
}

std::string VideoRecorder::finish()
{
    if (!m_encoder)
        return "the video recording is not open";
    return m_encoder->finish();
}

}  // namespace hosts
