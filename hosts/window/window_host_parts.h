// The window host's class, shared by its parts: window_host.cpp (the
// host made), window_open.cpp (SDL started, the window made or taken, its
// size fitted to the screen, everything given back), window_events.cpp
// (events, keys, full screen, the waits) and window_present.cpp (the
// picture drawn and presented at the pace, Print Screen). Private to
// the window host: nothing outside hosts/window/ includes it.
//
// Depends on SDL2, the picture library and the keyboard library.
#pragma once

#include "hosts/common/host.h"
#include "hosts/common/process.h"
#include "hosts/common/run_loop.h"
#include "hosts/keyboard/pause_and_print.h"
#include "hosts/picture/geometry.h"
#include "hosts/picture/picture_scaler.h"
#include "hosts/picture/pixel_expand.h"
#include "hosts/window/pacing.h"
#include "hosts/window/window_settings.h"
#include "hosts/window/x11_window_loss.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace hosts::window {

// The longest the host waits for events at a time, so that a stop signal
// (which does not wake SDL's wait) is seen soon.
inline constexpr Nanoseconds longest_wait = std::chrono::milliseconds(40);
// How long after showing the window (or its return from full screen) its
// frame may become known.
inline constexpr Nanoseconds frame_wait = std::chrono::seconds(2);
// With no pace, the share of each frame given to iterations where
// presenting waits for the refresh.
inline constexpr int flat_out_share_percent = 75;

// Whether the window's own picture (SDL's shared-memory framebuffer) has a
// layout the scaler writes (see window_open.cpp).
bool surface_is_drawable(SDL_Surface const* surface);

class WindowHost final : public Host {
public:
    WindowHost(WindowSettings const& settings, MonotonicClock& clock)
        : m_clock(clock)
        , m_settings(settings)
        , m_shape(picture::picture_shape(settings.aspect))
    {
        // A window given to draw into keeps the size and state it has.
        if (given_window()) {
            m_settings.fullscreen = false;
            m_settings.size = std::nullopt;
        }
    }

    ~WindowHost() override { shut_down(); }

    bool open(std::string& reason) override;
    bool show_first_picture(
        display::GraphicsSurface const& surface, std::uint64_t iterations, intro::KeyQueue& keys) override;
    bool present(display::GraphicsSurface const& surface, std::uint64_t iterations) override;
    bool poll(intro::KeyQueue& keys) override;
    // Waits for events (handling them) until `deadline` or the first of
    // them, in slices no longer than longest_wait, and returns early on a
    // quit or stop.
    void wait_until(Clock::time_point deadline, intro::KeyQueue& keys) override;
    std::optional<Clock::time_point> wake_time() const override;
    Nanoseconds flat_out_slice() const override;
    bool showing() const override { return !hidden(); }
    bool has_keyboard() const override { return !given_window(); }
    bool held() const override { return m_pause_and_print.held(); }
    display::DirtyRegion* dirty_region() override { return &m_changes; }
    int close(intro::IntroDriver const& driver, std::uint64_t iterations) override;
    void abandon() override { shut_down(); }

private:
    bool given_window() const { return m_settings.target != WindowTarget::own; }
    // Makes the window, or takes the one given; false with the reason.
    bool make_window(std::string& reason);
    // Writes the picture of `surface` for Print Screen and says where.
    void write_screen_picture(display::GraphicsSurface const& surface) const;
    // What open() does once the window draws, whichever way.
    bool finish_open();
    void shut_down();
    bool create_picture_texture();
    void destroy_textures();
    picture::Size output_size() const;
    bool fit_size_to_screen();
    bool hidden() const;

    void handle_event(SDL_Event const& event, intro::KeyQueue& keys);
    void handle_key(SDL_KeyboardEvent const& event, intro::KeyQueue& keys);
    void toggle_fullscreen();
    void handle_pending_events(intro::KeyQueue& keys);
    bool should_stop() const { return m_quit || m_loss.lost() || stop_requested(); }

    bool picture_is_stale(display::GraphicsSurface const& surface) const;
    void upload(display::GraphicsSurface const& surface);
    // The picture scaled to `picture`'s size or ready to be, with the
    // renderer's scaling, or on the processor.
    SDL_Texture* scaled_by_renderer(display::GraphicsSurface const& surface, picture::Rect picture);
    SDL_Texture* scaled_on_processor(display::GraphicsSurface const& surface, picture::Rect picture);
    void draw_and_present(display::GraphicsSurface const& surface);
    void present_with_renderer(display::GraphicsSurface const& surface);
    // Scales what changed (everything, when the window needs it) straight
    // into the window's own picture and hands SDL only those rectangles.
    void present_on_window_surface(display::GraphicsSurface const& surface);

    MonotonicClock& m_clock;
    WindowSettings m_settings;
    picture::PictureShape m_shape;
    // What the surface changed since the last present.
    display::DirtyRegion m_changes;
    // Drawing into the window's own picture, with no renderer at all.
    bool m_use_window_surface = false;
    SDL_Surface* m_drawn_surface = nullptr;
    picture::ColourTable m_surface_colours {};
    std::array<SDL_Rect, display::DirtyRegion::capacity> m_update_rects {};
    bool m_sdl_started = false;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    // The raster, 640x350, scaled with nearest neighbour.
    SDL_Texture* m_picture = nullptr;
    // The whole-number prescale of the sharp filter, scaled with linear filtering.
    SDL_Texture* m_prescaled = nullptr;
    picture::Size m_prescaled_factors {};
    // With a software renderer: the picture scaled on the processor, at
    // its size on the screen.
    bool m_scale_on_processor = false;
    SDL_Texture* m_scaled = nullptr;
    picture::PictureScaler m_scaler;
    picture::Size m_largest_texture {};
    bool m_targets_supported = false;
    bool m_vsync_promised = false;
    Nanoseconds m_refresh_period = window::refresh_period_for(0);
    std::optional<window::VsyncWatch> m_vsync;
    // Where the host waits out the refresh itself: the next frame is held
    // back until then.
    std::optional<Clock::time_point> m_hold_until;
    bool m_frame_held = false;
    // The display's usable bounds, and the size chosen for them (none when
    // the size was given).
    picture::Size m_usable {};
    std::optional<picture::Size> m_chosen_size;
    // Until when the first size may still have to be fitted to the screen.
    std::optional<Clock::time_point> m_fit_until;
    bool m_returning_from_fullscreen = false;
    // The size out of full screen of a window made as large as the screen.
    std::optional<picture::Size> m_windowed_size;

    // The surface change count of what the textures hold.
    std::optional<std::uint64_t> m_uploaded_count;
    std::optional<std::uint64_t> m_prescaled_count;
    std::optional<std::uint64_t> m_scaled_count;
    // The surface change count of the picture last shown.
    std::optional<std::uint64_t> m_shown_count;
    // The window needs drawing again even though the picture is the same.
    bool m_redraw = true;
    bool m_quit = false;
    window::X11WindowLoss m_loss;
    keyboard::PauseAndPrint m_pause_and_print;
    // Print Screen came: the next present writes the picture.
    bool m_picture_wanted = false;
};

}  // namespace hosts::window
