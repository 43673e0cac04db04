#include "hosts/web/web_session.h"

#include "hosts/keyboard/dom_key_codes.h"
#include "intro/error_report.h"

#include <cmath>
#include <string>

namespace hosts::web {

namespace {

// A page timestamp as a point on the loop's clock. Only differences count.
Clock::time_point time_point_of(Milliseconds timestamp)
{
    return Clock::time_point(Nanoseconds(std::llround(timestamp * 1e6)));
}

// The report of a run-time error without its line ends.
std::string one_line(display::RunTimeError const& error)
{
    std::string line = intro::format_error_report(error);
    std::erase_if(line, [](char c) { return c == '\r' || c == '\n'; });
    return line;
}

// The keys a browser keeps for itself: it acts on them before the page or
// instead of it (Chromium never lets a page have the tab and window keys).
// The page leaves them to it wherever they arrive, so that they do the same
// in every browser: never the intro's, never an end.
bool browser_keeps(keyboard::PhysicalKey key, keyboard::Modifiers modifiers)
{
    using keyboard::PhysicalKey;
    switch (key) {
    case PhysicalKey::f11:  // the browser's own full screen
        return !modifiers.ctrl && !modifiers.alt;
    case PhysicalKey::f4:  // close the window (Alt), the tab (Ctrl)
        return modifiers.alt || modifiers.ctrl;
    case PhysicalKey::tab:  // next and previous tab
    case PhysicalKey::page_up:
    case PhysicalKey::page_down:
        return modifiers.ctrl && !modifiers.alt;
    case PhysicalKey::n:  // new window, new private window
    case PhysicalKey::t:  // new tab, reopen the closed one
    case PhysicalKey::w:  // close the tab, the window
        return modifiers.ctrl && !modifiers.alt;
    case PhysicalKey::q:  // quit the browser
        return modifiers.ctrl && modifiers.shift && !modifiers.alt;
    default:
        return false;
    }
}

}  // namespace

Clock::time_point WebSession::PageClock::now()
{
    return time_point_of(m_now());
}

WebSession::WebSession(PageSettings settings, Milliseconds (*now)())
    : m_settings(settings)
    , m_now(now)
    , m_clock(now)
{
}

Nanoseconds WebSession::flat_out_slice() const
{
    return Nanoseconds(std::llround(flat_out_budget * 1e6));
}

void WebSession::start()
{
    m_loop.reset();
    m_keys.clear();
    m_error_line.clear();
    m_batch_left = m_settings.start_at;
    m_batch_started_at.reset();
    m_progress_line.clear();
    m_state = PageState::running;
    // The raster is large; the driver lives on the heap, made once per run.
    m_driver = std::make_unique<intro::IntroDriver>(intro::KeyboardInput { &m_keys, nullptr }, m_settings.texts);
    try {
        m_driver->set_up();
    } catch (display::RunTimeError const& error) {
        m_error_line = one_line(error);
        end(m_now());
    }
}

bool WebSession::wants_frames() const
{
    if (m_state != PageState::running)
        return false;
    bool const holding = m_loop && m_settings.iterations_per_second == 0u;
    return !holding || !m_keys.empty();
}

std::uint64_t WebSession::completed_iterations() const
{
    return m_driver ? m_driver->completed_iterations() : 0;
}

display::GraphicsSurface const* WebSession::surface() const
{
    return m_driver ? &m_driver->surface() : nullptr;
}

void WebSession::end(Milliseconds timestamp)
{
    m_state = PageState::ended;
    m_loop.reset();
    m_ended_at = timestamp;
    m_progress_line.clear();
}

void WebSession::show_progress(Milliseconds timestamp)
{
    if (timestamp - *m_batch_started_at < progress_after)
        return;
    std::uint64_t const total = m_settings.start_at;
    std::uint64_t const done = total - m_batch_left;
    // Whole per cent, rounded down (the batch is at most 10^9, so the
    // product fits); the line goes once the batch is done.
    std::uint64_t const percent = done * 100 / total;
    m_progress_line = "Starting at iteration " + std::to_string(total) + ": " + std::to_string(percent) + "%";
}

void WebSession::run_batch(Milliseconds deadline)
{
    std::uint64_t done = 0;
    while (m_batch_left > 0) {
        --m_batch_left;
        if (m_driver->run_iteration() == intro::RunState::ended) {
            m_batch_left = 0;
            m_state = PageState::ended;
            return;
        }
        if (++done % iterations_per_clock_read == 0 && m_now() >= deadline)
            return;
    }
}

void WebSession::frame(Milliseconds timestamp)
{
    if (m_state != PageState::running)
        return;
    try {
        if (m_batch_left > 0) {
            if (!m_batch_started_at)
                m_batch_started_at = timestamp;
            run_batch(m_now() + batch_budget);
            if (m_state != PageState::running)
                return end(timestamp);
            if (m_batch_left > 0) {
                show_progress(timestamp);
                return;
            }
            m_progress_line.clear();
        }
        if (!m_loop) {
            // The loop's first round shows the first picture; the pace
            // counts from there.
            RunSettings run;
            run.iterations_per_second = m_settings.iterations_per_second;
            run.duration = m_settings.duration;
            Host& host = *this;
            m_loop = std::make_unique<RunLoop>(
                host, *m_driver, m_keys, intro::KeyboardInput { &m_keys, nullptr }, run, m_clock);
        }
        if (!m_loop->step(time_point_of(timestamp)))
            end(timestamp);
    } catch (display::RunTimeError const& error) {
        m_error_line = one_line(error);
        end(timestamp);
    }
}

KeyAction WebSession::key_down(KeyPress const& press)
{
    if (press.meta)
        return KeyAction::pass;
    auto const key = keyboard::physical_key_for_dom_code(press.code);
    if (!key)
        return KeyAction::pass;
    if (press.modifiers.alt && *key == keyboard::PhysicalKey::enter) {
        // The window's one hot key, never the intro's. Held down, it
        // toggles once.
        return press.repeat ? KeyAction::take : KeyAction::toggle_fullscreen;
    }
    if (browser_keeps(*key, press.modifiers))
        return KeyAction::pass;
    auto const keystroke = keyboard::translate_key(*key, press.modifiers);
    if (!keystroke)
        return KeyAction::pass;
    if (m_state == PageState::running) {
        // A held key repeats into the queue, as on the PC; a full queue
        // drops it, as the PC's does.
        m_keys.push(*keystroke);
        return KeyAction::take;
    }
    bool const would_end = !intro::key_string_for(*keystroke).empty();
    if (would_end && !press.repeat && press.timestamp >= m_ended_at + restart_pause)
        start();
    return KeyAction::take;
}

void WebSession::click(Milliseconds timestamp)
{
    if (m_state == PageState::ended && timestamp >= m_ended_at + restart_pause)
        start();
}

KeyPress key_press_from_page(std::string_view code, int bits, Milliseconds timestamp)
{
    return KeyPress {
        .code = code,
        .modifiers = {
            .shift = (bits & shift_bit) != 0,
            .ctrl = (bits & ctrl_bit) != 0,
            .alt = (bits & alt_bit) != 0,
            .num_lock = (bits & num_lock_bit) != 0,
            .caps_lock = (bits & caps_lock_bit) != 0,
        },
        .meta = (bits & meta_bit) != 0,
        .repeat = (bits & repeat_bit) != 0,
        .timestamp = timestamp,
    };
}

}  // namespace hosts::web
