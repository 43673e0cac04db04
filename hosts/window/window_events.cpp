// The window host's events: the window's own (closed, shown, resized,
// exposed), the keys by position (SDL's scancodes are the USB HID usages
// that hid_keys.h maps) with Pause, Print Screen and Alt+Enter for full
// screen, and the waits between the run loop's rounds.
//
// Limits: a stop signal does not wake SDL's wait, so the waits come round
// at least every longest_wait. Depends on SDL2 and the keyboard library.
#include "hosts/window/window_host_parts.h"

#include "hosts/keyboard/hid_keys.h"
#include "hosts/keyboard/pc_keyboard.h"

#include <algorithm>

namespace hosts::window {

namespace {

// SDL's scancodes are the USB HID keyboard usages that hid_keys.h maps.
static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_Z == 29);
static_assert(SDL_SCANCODE_1 == 30 && SDL_SCANCODE_0 == 39);
static_assert(SDL_SCANCODE_RETURN == 40 && SDL_SCANCODE_SLASH == 56 && SDL_SCANCODE_NONUSHASH == 50);
static_assert(SDL_SCANCODE_NONUSBACKSLASH == 100);
static_assert(SDL_SCANCODE_F1 == 58 && SDL_SCANCODE_F12 == 69);
static_assert(SDL_SCANCODE_PRINTSCREEN == 70 && SDL_SCANCODE_UP == 82 && SDL_SCANCODE_NUMLOCKCLEAR == 83);
static_assert(SDL_SCANCODE_KP_ENTER == 88 && SDL_SCANCODE_KP_1 == 89 && SDL_SCANCODE_KP_0 == 98);
static_assert(SDL_SCANCODE_KP_PERIOD == 99 && SDL_SCANCODE_APPLICATION == 101);
static_assert(SDL_SCANCODE_LCTRL == 224 && SDL_SCANCODE_RGUI == 231);
static_assert(keyboard::hid_usage_count == SDL_SCANCODE_RGUI + 1);

keyboard::Modifiers modifiers_of(std::uint16_t mod)
{
    return keyboard::Modifiers {
        .shift = (mod & KMOD_SHIFT) != 0,
        .ctrl = (mod & KMOD_CTRL) != 0,
        .alt = (mod & KMOD_ALT) != 0,
        .num_lock = (mod & KMOD_NUM) != 0,
        .caps_lock = (mod & KMOD_CAPS) != 0,
    };
}

}  // namespace

bool WindowHost::hidden() const
{
    return (SDL_GetWindowFlags(m_window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
}

void WindowHost::toggle_fullscreen()
{
    bool const was_fullscreen = (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_Rect screen {};
    if (!was_fullscreen && SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(m_window)), &screen) == 0
        && screen.w > 0 && screen.h > 0) {
        // As at the start: made as large as the screen, where the screen
        // is, for want of a window manager that would.
        picture::Size windowed;
        SDL_GetWindowSize(m_window, &windowed.width, &windowed.height);
        m_windowed_size = windowed;
        SDL_SetWindowPosition(m_window, screen.x, screen.y);
        SDL_SetWindowSize(m_window, screen.w, screen.h);
    }
    if (SDL_SetWindowFullscreen(m_window, was_fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        if (!was_fullscreen && m_windowed_size) {
            SDL_SetWindowSize(m_window, m_windowed_size->width, m_windowed_size->height);
            SDL_SetWindowPosition(m_window, SDL_WINDOWPOS_CENTERED_DISPLAY(0), SDL_WINDOWPOS_CENTERED_DISPLAY(0));
            m_windowed_size.reset();
        }
        return;
    }
    // A full screen of intro has no mouse pointer in it.
    SDL_ShowCursor(was_fullscreen ? SDL_ENABLE : SDL_DISABLE);
    m_redraw = true;
    if (was_fullscreen && m_windowed_size) {
        SDL_SetWindowSize(m_window, m_windowed_size->width, m_windowed_size->height);
        SDL_SetWindowPosition(m_window, SDL_WINDOWPOS_CENTERED_DISPLAY(0), SDL_WINDOWPOS_CENTERED_DISPLAY(0));
        m_windowed_size.reset();
    }
    if (was_fullscreen && m_chosen_size) {
        m_fit_until = m_clock.now() + frame_wait;
        m_returning_from_fullscreen = true;
    }
}

void WindowHost::handle_key(SDL_KeyboardEvent const& event, intro::KeyQueue& keys)
{
    // The modifiers as they were when this key went down (what
    // SDL_GetModState said then), not when the event is read.
    std::uint16_t const mod = event.keysym.mod;
    if (given_window())
        return;
    if (event.keysym.scancode == SDL_SCANCODE_RETURN && (mod & KMOD_ALT) != 0) {
        // The one hot key; it never reaches the intro, and holding it
        // down toggles only once.
        if (event.repeat == 0)
            toggle_fullscreen();
        return;
    }
    auto const key = keyboard::physical_key_for_hid_usage(static_cast<int>(event.keysym.scancode));
    if (!key)
        return;
    // Pause and Print Screen act once however long they are held.
    bool const acts_once = *key == keyboard::PhysicalKey::pause || *key == keyboard::PhysicalKey::print_screen;
    if (event.repeat != 0 && acts_once)
        return;
    switch (m_pause_and_print.press(*key, modifiers_of(mod))) {
    case keyboard::KeyAction::pass:
        break;
    case keyboard::KeyAction::taken:
        return;
    case keyboard::KeyAction::picture:
        m_picture_wanted = true;
        return;
    }
    // A held key repeats into the queue, as on the PC.
    if (auto const keystroke = keyboard::translate_key(*key, modifiers_of(mod)))
        keys.push(*keystroke);
}

void WindowHost::handle_event(SDL_Event const& event, intro::KeyQueue& keys)
{
    switch (event.type) {
    case SDL_SYSWMEVENT:
        m_loss.notice(event);
        break;
    case SDL_QUIT:
        m_quit = true;
        break;
    case SDL_KEYDOWN:
        handle_key(event.key, keys);
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            m_quit = true;
        else
            m_redraw = true;
        break;
    case SDL_RENDER_TARGETS_RESET:
        m_prescaled_count.reset();
        m_redraw = true;
        break;
    case SDL_RENDER_DEVICE_RESET:
        destroy_textures();
        create_picture_texture();
        m_redraw = true;
        break;
    default:
        break;
    }
}

void WindowHost::handle_pending_events(intro::KeyQueue& keys)
{
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1)
        handle_event(event, keys);
}

void WindowHost::wait_until(Clock::time_point deadline, intro::KeyQueue& keys)
{
    for (;;) {
        if (should_stop())
            return;
        auto const left = deadline - m_clock.now();
        if (left <= Nanoseconds(0))
            return;
        auto const slice = std::min<Nanoseconds>(left, longest_wait);
        // Whole milliseconds, rounded up so as not to wake early and spin.
        auto const milliseconds = std::chrono::ceil<std::chrono::milliseconds>(slice).count();
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, static_cast<int>(milliseconds)) == 1) {
            handle_event(event, keys);
            handle_pending_events(keys);
            return;
        }
    }
}

bool WindowHost::poll(intro::KeyQueue& keys)
{
    handle_pending_events(keys);
    if (m_fit_until && (fit_size_to_screen() || m_clock.now() > *m_fit_until))
        m_fit_until.reset();
    return !m_quit && !m_loss.lost();
}

}  // namespace hosts::window
