/*
 * Runs the intro without a display and turns its pictures into files. The recording path decides
 * in the constructor between video, cell recording and, failing those, GIF; run_settings then sets
 * how often pictures are looked at. show_first_picture creates the recorder and gives it the first
 * picture, present feeds it the later ones that are due, and close adds the last picture,
 * completes the recording, writes the screenshot and returns the exit status. The first failure
 * stays in m_recording_error, which stops further recording and is reported by close.
 */
#include "hosts/headless/headless_host.h"

#include "hosts/common/process.h"
#include "hosts/files/png_writer.h"
#include "hosts/files/replacement_file.h"
#include "hosts/headless/ansi_animation.h"
#include "hosts/headless/asciicast.h"
#include "hosts/headless/xbin.h"
#include "hosts/messages/message_text.h"
#include "hosts/picture/share_picture.h"
#include "hosts/terminal_picture/ansi_art.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <unistd.h>

namespace hosts {

namespace {

// Without a recording, how many iterations go between looks at the
// progress line: a few microseconds of work.
constexpr std::uint64_t progress_interval = 256;

void report(std::string const& error)
{
    write_standard_error("bbs-intro: " + error + "\n");
}

// Only the path is folded to lower case, and only for A to Z, so `extension` must be given in
// lower case: "a.ANS" matches ".ans". A path that is nothing but the extension does not match.
bool has_extension(std::string_view path, std::string_view extension)
{
    if (path.size() <= extension.size())
        return false;
    std::string_view const end = path.substr(path.size() - extension.size());
    for (std::size_t i = 0; i < end.size(); ++i) {
        char const c = end[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != extension[i])
            return false;
    }
    return true;
}

std::string write_text_file(std::string const& path, std::string const& contents)
{
    ReplacementFile file;
    if (std::string const error = file.open(path); !error.empty())
        return error;
    // The size goes with the data, so zero bytes inside the contents are written like the others.
    if (!file.write(contents.data(), contents.size())) {
        file.abandon();
        return file.write_failure("write error");
    }
    return file.commit();
}

terminal::SauceFields sauce_fields(HeadlessSettings const& settings, std::uint64_t iterations)
{
    // The default title is used only when none was set; a title set to an empty string stays
    // empty.
    return { .title = settings.sauce_title.value_or("bbs-intro, " + std::to_string(iterations) + " iterations"),
        .author = settings.sauce_author,
        .group = settings.sauce_group,
        .date = settings.sauce_date };
}

std::string write_screenshot(std::string const& path, display::GraphicsSurface const& surface, std::uint64_t iterations,
    HeadlessSettings const& settings)
{
    // The row choice affects the .ans and .txt forms only. A path with none of the three
    // extensions below is written as a PNG, whatever its name.
    terminal::CellRows const rows = terminal::cell_rows(settings.rows);
    if (has_extension(path, ".ans"))
        return write_text_file(
            path, terminal::ansi_art(surface.pixels(), surface.palette(), sauce_fields(settings, iterations), rows));
    if (has_extension(path, ".txt"))
        return write_text_file(path, terminal::picture_text(surface.pixels(), surface.palette(), rows));
    if (has_extension(path, ".xb"))
        return write_text_file(path, xbin(surface.pixels(), surface.palette(), sauce_fields(settings, iterations)));
    if (settings.share_size) {
        SharePicture picture;
        picture.set_up(picture::Size { settings.share_size->first, settings.share_size->second }, surface.palette());
        // draw returns a view and not an array of its own, so `picture` is kept alive until
        // write_png has returned.
        std::span<std::uint32_t const> const pixels = picture.draw(surface.pixels());
        return write_png(path, picture.size().width, picture.size().height, pixels);
    }
    return write_png(path, surface.pixels(), surface.palette());
}

// Runs `write`, a writer of `path` that returns a reason or an empty
// string; memory that runs out on the way is one more reason (the file's
// temporary goes with the writer's objects).
template<typename Write> std::string reason_of(std::string const& path, Write&& write)
{
    try {
        return write();
    } catch (std::bad_alloc const&) {
        // Leaving the writer has already destroyed its local objects, so their memory is free
        // again when this message is built. Other exceptions pass through.
        return "cannot write " + quoted(path) + ": out of memory";
    }
}

std::optional<picture::Size> share_size_of(HeadlessSettings const& settings)
{
    if (!settings.share_size)
        return std::nullopt;
    return picture::Size { settings.share_size->first, settings.share_size->second };
}

}  // namespace

std::uint64_t video_frame_iteration(
    std::uint64_t frame, std::uint32_t frames_per_second, std::uint32_t iterations_per_second)
{
    // Multiplying before dividing keeps the rounding from adding up. At 60 frames and 250
    // iterations a second, frames 0 to 6 fall at iterations 0, 4, 8, 12, 16, 20 and 25.
    return frame * iterations_per_second / frames_per_second;
}

std::uint64_t video_frame_count(
    std::uint64_t iterations, std::uint32_t frames_per_second, std::uint32_t iterations_per_second)
{
    // Rounds up, so that a started frame counts: 1000 iterations at 60 frames a second give 240
    // frames and 1001 give 241. A run of no iterations still gets one frame.
    std::uint64_t const frames = (iterations * frames_per_second + iterations_per_second - 1) / iterations_per_second;
    return frames == 0 ? 1 : frames;
}

// The other initialisers read m_settings, since the contents of `settings` have been moved out.
// The progress line depends on standard error being a terminal, which keeps it out of redirected
// output.
HeadlessHost::HeadlessHost(HeadlessSettings settings)
    : m_settings(std::move(settings))
    , m_video_codec(video_codec_for_path(m_settings.recording_path))
    , m_cell_recording(cell_recording_for_path(m_settings.recording_path))
    , m_progress(!m_settings.quiet && isatty(STDERR_FILENO) == 1, m_settings.iterations, Clock::now(),
          progress_quiet_for(std::getenv("BBS_INTRO_PROGRESS_AFTER_MS")))
{
}

RunSettings HeadlessHost::run_settings(RunSettings const& from_command_line) const
{
    RunSettings run = from_command_line;
    // A pace from the command line is dropped. Recorded times come from iteration counts and
    // default_iterations_per_second, not from the clock, so they do not depend on how fast the run
    // goes.
    run.iterations_per_second = std::nullopt;
    run.iteration_limit = m_settings.iterations;
    // A video's frames fall 4 or 5 iterations apart at 60 per second: it
    // looks at every iteration.
    // The cell recordings look at every iteration too, for their 30 frames
    // a second.
    run.present_every = recording_video() || m_cell_recording ? 1 : recording() ? m_settings.iterations_per_frame : 0;
    // The progress line is looked at every so often.
    if (run.present_every == 0)
        run.present_every = progress_interval;
    return run;
}

bool HeadlessHost::open(std::string&)
{
    // Nothing is opened yet: the recorders need the surface's palette, which first arrives with
    // show_first_picture.
    return true;
}

bool HeadlessHost::record(display::GraphicsSurface const& surface, std::uint64_t iterations)
{
    if (!m_recorder.is_open() || !m_recording_error.empty())
        return false;
    // present measures the distance to the next GIF frame from here, and close uses it to see
    // whether the last picture is already recorded.
    m_recorded_at = iterations;
    m_recording_error = reason_of(m_settings.recording_path, [&] { return m_recorder.add_frame(surface.pixels()); });
    return m_recording_error.empty();
}

bool HeadlessHost::show_first_picture(
    display::GraphicsSurface const& surface, std::uint64_t iterations, intro::KeyQueue&)
{
    // Returning true lets a run without a recording go on, for its screenshot or progress line.
    if (!recording())
        return true;
    if (m_cell_recording == CellRecording::ansi)
        m_animation.emplace(
            surface.palette(), m_settings.baud, terminal::cell_rows(m_settings.rows), m_settings.iterations);
    if (m_cell_recording == CellRecording::asciicast)
        m_cast.emplace(surface.palette());
    // Cell recordings grow in memory and touch no file before close, so there is no write error to
    // return here.
    if (m_cell_recording) {
        record_cells(surface, iterations);
        return true;
    }
    if (recording_video()) {
        m_recording_error = reason_of(m_settings.recording_path, [&] {
            return m_video.open(m_settings.recording_path, surface.palette(),
                VideoSettings { .codec = *m_video_codec,
                    .size = share_size_of(m_settings)
                                .value_or(picture::Size { display::raster_width, display::raster_height }),
                    .frames_per_second = static_cast<int>(m_settings.frames_per_second) });
        });
        // The count comes from the planned length and limits what record_video may add.
        m_video_frames
            = video_frame_count(m_settings.iterations, m_settings.frames_per_second, default_iterations_per_second);
        // The first frame is the picture the set-up left.
        return m_recording_error.empty() && record_video(surface, iterations);
    }
    m_recording_error = reason_of(m_settings.recording_path, [&] {
        return m_recorder.open(m_settings.recording_path, surface.palette(),
            GifFrameDelays(m_settings.iterations_per_frame, default_iterations_per_second),
            gif_layout(
                share_size_of(m_settings).value_or(picture::Size { display::raster_width, display::raster_height })));
    });
    // The first frame is the picture the set-up left. A recording that
    // failed ends the run.
    return m_recording_error.empty() && record(surface, iterations);
}

bool HeadlessHost::record_video(display::GraphicsSurface const& surface, std::uint64_t iterations)
{
    // Frame n shows the picture after the iterations that a run at the
    // playback pace has done at n / frames_per_second.
    while (m_recording_error.empty() && m_video.is_open() && m_video.frame_count() < std::int64_t(m_video_frames)
        && video_frame_iteration(static_cast<std::uint64_t>(m_video.frame_count()), m_settings.frames_per_second,
               default_iterations_per_second)
            <= iterations) {
        // One call may add the same picture several times, once for each frame that has fallen
        // due. Frame 1 at 60 a second is due at iteration 4, so a call at iteration 3 adds nothing
        // after frame 0.
        m_recording_error = m_video.add_frame(surface.pixels());
        m_video_at = iterations;
    }
    return m_recording_error.empty();
}

void HeadlessHost::record_cells(display::GraphicsSurface const& surface, std::uint64_t iterations)
{
    // The frames due by now all show the picture of now.
    if (video_frame_iteration(m_cell_frames, cell_frames_per_second, default_iterations_per_second) > iterations)
        return;
    // The counter passes all frames due, but a single picture is added for them. At 30 frames a
    // second the frames fall at 0, 8, 16 and 25; a first call at 20 would add one picture and wait
    // for 25.
    while (video_frame_iteration(m_cell_frames, cell_frames_per_second, default_iterations_per_second) <= iterations)
        ++m_cell_frames;
    if (m_animation)
        m_animation->add_picture(surface.pixels(), iterations);
    if (m_cast)
        m_cast->add_picture(surface.pixels(), iterations);
}

bool HeadlessHost::present(display::GraphicsSurface const& surface, std::uint64_t iterations)
{
    // Updated ahead of the recording branches, each of which returns, so that the progress line
    // moves in all modes.
    if (std::string const line = m_progress.update(iterations, Clock::now()); !line.empty())
        write_standard_error(line);
    if (recording_video())
        return record_video(surface, iterations);
    if (m_cell_recording) {
        record_cells(surface, iterations);
        return true;
    }
    // One frame every so many iterations, whether the picture changed or not.
    if (recording() && iterations - m_recorded_at >= m_settings.iterations_per_frame)
        return record(surface, iterations);
    return true;
}

void HeadlessHost::wait_until(Clock::time_point deadline, intro::KeyQueue&)
{
    // A deadline already past returns at once. Keys are not read here.
    if (deadline > Clock::now())
        sleep_until(deadline);
}

int HeadlessHost::close(intro::IntroDriver const& driver, std::uint64_t iterations)
{
    // The progress line is finished first, so that a message reported below does not land on it.
    if (std::string const clear = m_progress.finish(); !clear.empty())
        write_standard_error(clear);
    int status = 0;
    if (m_recorder.is_open()) {
        // The last frame shows the picture the run left, however it ended;
        // the iteration that ended it counts, its erased pair is in it.
        if (iterations > m_recorded_at || m_recorder.frame_count() == 0)
            record(driver.surface(), iterations);
        // After a failed frame the recorder has already given its file up, and finishing it would
        // replace the first reason with a later one.
        if (m_recording_error.empty())
            m_recording_error = reason_of(m_settings.recording_path, [&] { return m_recorder.finish(); });
    }
    // This last frame is added directly, outside the limit in record_video. For 1000 iterations at
    // 60 a second, frame 239 falls at iteration 995, so the picture at 1000 becomes one more frame
    // after the 240 counted.
    if (m_video.is_open()) {
        // The last frame is the picture the run left (a run that ended
        // before its first frame still leaves one).
        if ((m_video.frame_count() == 0 || m_video_at < iterations) && m_recording_error.empty())
            m_recording_error = m_video.add_frame(driver.surface().pixels());
        if (m_recording_error.empty())
            m_recording_error = m_video.finish();
    }
    // Relies on show_first_picture having created one of the two cell recorders.
    if (m_cell_recording && m_recording_error.empty()) {
        display::GraphicsSurface const& surface = driver.surface();
        m_recording_error = reason_of(m_settings.recording_path, [&] {
            if (m_animation)
                return write_text_file(m_settings.recording_path,
                    m_animation->finish(surface.pixels(), iterations, sauce_fields(m_settings, iterations)));
            // If the last picture was recorded already, the writer finds no change and no second
            // event is added.
            m_cast->add_picture(surface.pixels(), iterations);
            return write_text_file(m_settings.recording_path, m_cast->contents());
        });
    }
    if (!m_recording_error.empty()) {
        report(m_recording_error);
        status = 1;
    }
    // The screenshot is tried even when the recording failed; either failure makes the status 1.
    if (!m_settings.screenshot_path.empty()) {
        std::string const error = reason_of(m_settings.screenshot_path,
            [&] { return write_screenshot(m_settings.screenshot_path, driver.surface(), iterations, m_settings); });
        if (!error.empty()) {
            report(error);
            status = 1;
        }
    }
    return status;
}

}  // namespace hosts
