#include "hosts/headless/headless_host.h"

#include "hosts/common/process.h"
#include "hosts/headless/png_writer.h"

namespace hosts {

namespace {

void report(std::string const& error)
{
    write_standard_error("bbs-intro: " + error + "\n");
}

}  // namespace

HeadlessHost::HeadlessHost(HeadlessSettings settings)
    : m_settings(std::move(settings))
{
}

bool HeadlessHost::open(std::string&)
{
    return true;
}

bool HeadlessHost::record(display::Raster const& pixels)
{
    m_iterations_since_frame = 0;
    m_recording_error = m_recorder.add_frame(pixels);
    return m_recording_error.empty();
}

void HeadlessHost::run(intro::IntroDriver& driver, intro::KeyQueue&)
{
    bool const recording = !m_settings.recording_path.empty();
    if (recording) {
        m_recording_error = m_recorder.open(m_settings.recording_path, driver.surface().palette(),
            gif_frame_delay(m_settings.iterations_per_frame, m_settings.playback_iterations_per_second));
        // The first frame is the picture the set-up left.
        if (!m_recording_error.empty() || !record(driver.surface().pixels()))
            return;
    }
    for (std::uint64_t i = 0; i < m_settings.iterations && !stop_requested(); ++i) {
        intro::RunState const state = driver.run_iteration();
        // Counted also when it ended the run: its erased pair is in the last frame.
        ++m_iterations_since_frame;
        if (state == intro::RunState::ended)
            return;
        if (recording && m_iterations_since_frame == m_settings.iterations_per_frame
            && !record(driver.surface().pixels()))
            return;
    }
}

int HeadlessHost::close(intro::IntroDriver const& driver)
{
    int status = 0;
    if (m_recorder.is_open()) {
        // The last frame shows the picture the run left, however it ended.
        if (m_iterations_since_frame > 0 || m_recorder.frame_count() == 0)
            record(driver.surface().pixels());
        if (m_recording_error.empty())
            m_recording_error = m_recorder.finish();
    }
    if (!m_recording_error.empty()) {
        report(m_recording_error);
        status = 1;
    }
    if (!m_settings.screenshot_path.empty()) {
        std::string const error
            = write_png(m_settings.screenshot_path, driver.surface().pixels(), driver.surface().palette());
        if (!error.empty()) {
            report(error);
            status = 1;
        }
    }
    return status;
}

}  // namespace hosts
