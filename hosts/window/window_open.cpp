// The window host's opening and end: SDL started with the display drivers
// that show a window to a person, the window made (or the one given taken),
// the way of drawing chosen (the window's own picture, or a renderer), the
// first size fitted to the screen, and everything given back at the end.
//
// Limits: one window per process (SDL's video subsystem is started and
// quit here). Depends on SDL2, the display diagnosis and the X11 window
// watches next to it.
#include "hosts/window/window_host_parts.h"

#include "hosts/messages/message_text.h"
#include "hosts/window/display_diagnosis.h"
#include "hosts/window/x11_given_window.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace hosts::window {

namespace {

// The display drivers to try, in SDL's order of preference, unless the user
// chose some (SDL_VIDEODRIVER): every one that shows a window to a person.
// SDL falls back to its off-screen driver where nothing else works, and a
// window there would run the intro unseen until a signal ends it. The
// Wayland driver is left out where the Wayland library has nowhere to look
// for a compositor (it would say so on standard error).
std::string display_drivers_to_try()
{
    auto const set = [](char const* name) {
        char const* value = std::getenv(name);
        return value && *value ? std::string_view(value) : std::string_view();
    };
    bool const wayland_reachable = !set("XDG_RUNTIME_DIR").empty() || set("WAYLAND_DISPLAY").starts_with('/');
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        std::string_view const name = SDL_GetVideoDriver(i) ? SDL_GetVideoDriver(i) : "";
        if (name.empty() || name == "offscreen" || name == "dummy" || name == "evdev")
            continue;
        if (name == "wayland" && !wayland_reachable)
            continue;
        if (!drivers.empty())
            drivers += ',';
        drivers += name;
    }
    return drivers;
}

// `drivers` (SDL's comma-separated list of names) without the X11 driver.
std::string drivers_without_x11(std::string_view drivers)
{
    std::string rest;
    while (!drivers.empty()) {
        std::size_t const comma = std::min(drivers.find(','), drivers.size());
        std::string_view const name = drivers.substr(0, comma);
        drivers.remove_prefix(std::min(comma + 1, drivers.size()));
        if (name == "x11")
            continue;
        if (!rest.empty())
            rest += ',';
        rest += name;
    }
    return rest;
}

// The best renderer SDL has for the window: vsync and render targets where
// it can.
SDL_Renderer* create_renderer(SDL_Window* window)
{
    Uint32 const vsync = SDL_RENDERER_PRESENTVSYNC;
    Uint32 const targets = SDL_RENDERER_TARGETTEXTURE;
    for (Uint32 const flags : { vsync | targets, vsync, Uint32 { 0 } }) {
        if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, flags))
            return renderer;
    }
    return nullptr;
}

std::string sdl_failure(char const* what)
{
    return std::string(what) + ": " + SDL_GetError();
}

}  // namespace

// Whether the window's own picture (SDL's shared-memory framebuffer) has a
// layout the scaler writes: 32-bit pixels whose three colour channels are
// whole bytes among the low three (the fourth, unused or alpha, is set to
// 0xFF by every write).
bool surface_is_drawable(SDL_Surface const* surface)
{
    if (!surface || !surface->format || surface->format->BytesPerPixel != 4)
        return false;
    SDL_PixelFormat const& format = *surface->format;
    auto const channel = [](Uint32 mask) { return mask == 0xFFu || mask == 0xFF00u || mask == 0xFF0000u; };
    return channel(format.Rmask) && channel(format.Gmask) && channel(format.Bmask)
        && (format.Rmask | format.Gmask | format.Bmask) == 0xFFFFFFu;
}

bool WindowHost::open(std::string& reason)
{
    // The run's own stop signals must stay in charge.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    auto const fail = [&](std::string const& why) {
        reason = "cannot open a window: " + why;
        shut_down();
        return false;
    };
    char const* const chosen = SDL_getenv("SDL_VIDEODRIVER");
    // A window id given is an X11 one.
    std::string drivers = chosen && *chosen ? std::string(chosen)
        : given_window()                    ? std::string("x11")
                                            : display_drivers_to_try();
    // An X server that takes the connection and never answers would hold
    // the X library (and this open) for ever: it is asked first, with a
    // time limit, and left out when it does not answer.
    std::string const silent
        = drivers_without_x11(drivers) != drivers ? window::display_that_does_not_answer() : std::string();
    if (!silent.empty()) {
        // Drivers chosen in SDL_VIDEODRIVER are the user's to change.
        drivers = chosen && *chosen ? std::string() : drivers_without_x11(drivers);
        if (drivers.empty())
            return fail(silent);
    }
    if (!chosen || !*chosen) {
        if (drivers.empty())
            return fail("no display driver");
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    // The window's own picture is X11's shared memory, not a texture of an
    // OpenGL context SDL would make (and inspect) for it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    m_loss.prepare();
    // Not even the connection and the set-aside standard error: said before
    // the X library says it in words of its own.
    if (std::string const few = window::too_few_descriptors(2); !few.empty())
        return fail(few);
    window::SetAsideStandardError x_library_messages;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        // SDL names only the drivers it tried; the environment, and what
        // the X library said, tell more.
        std::string const sdl_reason = SDL_GetError();
        std::string const said = window::last_line(x_library_messages.restore());
        std::string why = chosen && *chosen ? std::string() : !silent.empty() ? silent : window::why_no_display();
        if (why.empty() && !said.empty())
            why = quoted(said);
        // SDL's reason names a driver chosen in SDL_VIDEODRIVER as it was given.
        return fail(why.empty() ? printable(sdl_reason) : why);
    }
    x_library_messages.replay();
    m_sdl_started = true;

    if (!make_window(reason))
        return fail(reason);

    // The window's own picture unless SDL's renderers were asked for
    // (SDL_RENDER_DRIVER): what changed is scaled on the processor and only
    // that goes to the screen, with no OpenGL context made at all.
    char const* const renderer_chosen = SDL_getenv("SDL_RENDER_DRIVER");
    if (!renderer_chosen || !*renderer_chosen) {
        m_use_window_surface = surface_is_drawable(SDL_GetWindowSurface(m_window));
        // A picture in another layout can still be drawn by SDL's software
        // renderer, which is the only one that may share the window with it.
        if (!m_use_window_surface && SDL_GetWindowSurface(m_window))
            m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (m_use_window_surface) {
        m_loss.watch(m_window);
        return finish_open();
    }
    if (!m_renderer)
        m_renderer = create_renderer(m_window);
    if (!m_renderer)
        return fail(sdl_failure("no renderer"));
    SDL_RendererInfo info {};
    if (SDL_GetRendererInfo(m_renderer, &info) == 0) {
        m_vsync_promised = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        m_scale_on_processor = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        m_largest_texture = { info.max_texture_width, info.max_texture_height };
    }
    m_targets_supported = SDL_RenderTargetSupported(m_renderer) == SDL_TRUE;
    // The renderer may have made the window anew; watch the one that stays.
    m_loss.watch(m_window);
    if (!create_picture_texture())
        return fail(sdl_failure("no texture"));
    return finish_open();
}

bool WindowHost::make_window(std::string& reason)
{
    if (given_window()) {
        std::optional<std::uint32_t> id;
        if (m_settings.target == WindowTarget::given) {
            id = m_settings.window_id;
        } else if (char const* const saver = SDL_getenv("XSCREENSAVER_WINDOW"); saver && *saver) {
            id = parse_window_id(saver);
            if (!id) {
                reason = "XSCREENSAVER_WINDOW is not a window id: " + quoted(saver);
                return false;
            }
        } else {
            id = window::x11_root_window(reason);
            if (!id)
                return false;
        }
        if (!window::x11_window_exists(*id, reason))
            return false;
        m_window = SDL_CreateWindowFrom(reinterpret_cast<void const*>(static_cast<std::uintptr_t>(*id)));
        if (!m_window) {
            reason = "window " + std::to_string(*id) + ": " + printable(SDL_GetError());
            return false;
        }
        return window::x11_follow_window(m_window, reason);
    }

    picture::Size size { 0, 0 };
    if (m_settings.size) {
        size = { m_settings.size->first, m_settings.size->second };
    } else {
        SDL_Rect bounds {};
        if (SDL_GetDisplayUsableBounds(0, &bounds) != 0 && SDL_GetDisplayBounds(0, &bounds) != 0)
            bounds = { 0, 0, 1400, 1050 };
        picture::Size const usable { bounds.w, bounds.h };
        size = picture::initial_window_size(usable, m_shape);
        m_usable = usable;
        m_chosen_size = size;
    }

    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    SDL_Rect place { SDL_WINDOWPOS_CENTERED_DISPLAY(0), SDL_WINDOWPOS_CENTERED_DISPLAY(0), size.width, size.height };
    if (m_settings.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        // Full screen is the window manager's doing; with none (a kiosk on
        // bare X) the window would keep its windowed place. Made where the
        // screen is and as large, it fills the screen either way; it gets
        // its windowed size when it leaves full screen.
        SDL_Rect screen {};
        if (SDL_GetDisplayBounds(0, &screen) == 0 && screen.w > 0 && screen.h > 0) {
            place = screen;
            m_windowed_size = size;
        }
    }
    m_window = SDL_CreateWindow("bbs-intro", place.x, place.y, place.w, place.h, flags);
    if (!m_window) {
        reason = SDL_GetError();
        return false;
    }

    return true;
}

bool WindowHost::finish_open()
{
    SDL_DisplayMode mode {};
    int const display_index = std::max(0, SDL_GetWindowDisplayIndex(m_window));
    if (SDL_GetDesktopDisplayMode(display_index, &mode) == 0)
        m_refresh_period = window::refresh_period_for(mode.refresh_rate);

    // Keys by position only: no text input, no input method.
    SDL_StopTextInput();
    SDL_EventState(SDL_TEXTINPUT, SDL_IGNORE);
    SDL_EventState(SDL_TEXTEDITING, SDL_IGNORE);
    SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
    if (m_settings.fullscreen)
        SDL_ShowCursor(SDL_DISABLE);
    return true;
}

void WindowHost::shut_down()
{
    destroy_textures();
    if (m_renderer)
        SDL_DestroyRenderer(m_renderer);
    m_renderer = nullptr;
    if (m_window)
        SDL_DestroyWindow(m_window);
    m_window = nullptr;
    if (m_sdl_started)
        SDL_Quit();
    m_sdl_started = false;
    m_loss.release();
}

bool WindowHost::create_picture_texture()
{
    m_picture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
        display::raster_width, display::raster_height);
    if (!m_picture)
        return false;
    SDL_SetTextureScaleMode(m_picture, SDL_ScaleModeNearest);
    // Opaque copies: no blending, which costs the software renderer dearly.
    SDL_SetTextureBlendMode(m_picture, SDL_BLENDMODE_NONE);
    m_uploaded_count.reset();
    return true;
}

void WindowHost::destroy_textures()
{
    if (m_scaled)
        SDL_DestroyTexture(m_scaled);
    m_scaled = nullptr;
    m_scaled_count.reset();
    m_scaler.set_up({}, m_settings.filter);
    m_drawn_surface = nullptr;
    m_shown_count.reset();
    if (m_prescaled)
        SDL_DestroyTexture(m_prescaled);
    m_prescaled = nullptr;
    m_prescaled_factors = {};
    m_prescaled_count.reset();
    if (m_picture)
        SDL_DestroyTexture(m_picture);
    m_picture = nullptr;
    m_uploaded_count.reset();
}

picture::Size WindowHost::output_size() const
{
    picture::Size size;
    if (!m_renderer) {
        SDL_GetWindowSizeInPixels(m_window, &size.width, &size.height);
        return size;
    }
    if (SDL_GetRendererOutputSize(m_renderer, &size.width, &size.height) != 0)
        return {};
    return size;
}

// The first size was chosen in window coordinates for the display's usable
// bounds. Where the window's pixels are not its coordinates (a scaled
// display) the whole-number fit is chosen again in real pixels, and once the
// window manager's frame is known (a moment after the window is shown), the
// window and its frame must fit (also on the way back from full screen,
// where the window started in it). A size given, or a window the user has
// resized already, is left alone. Returns whether there is nothing more to
// fit.
bool WindowHost::fit_size_to_screen()
{
    if (!m_chosen_size)
        return true;
    // Full screen, the window's own size waits for its return.
    if ((SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) != 0)
        return false;
    picture::Size window_size;
    SDL_GetWindowSize(m_window, &window_size.width, &window_size.height);
    // On the way back from full screen the size comes a moment later.
    if (window_size != *m_chosen_size)
        return !m_returning_from_fullscreen;
    m_returning_from_fullscreen = false;
    picture::Size usable = m_usable;
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    bool const frame_known = SDL_GetWindowBordersSize(m_window, &top, &left, &bottom, &right) == 0
        && (top > 0 || left > 0 || bottom > 0 || right > 0);
    if (frame_known) {
        usable.width -= std::max(0, left) + std::max(0, right);
        usable.height -= std::max(0, top) + std::max(0, bottom);
    }
    picture::Size const pixels = output_size();
    if (window_size.width <= 0 || window_size.height <= 0 || pixels.width <= 0 || pixels.height <= 0)
        return true;
    // Between window units and real pixels, as a fraction.
    auto const convert
        = [](int value, int to, int from) { return static_cast<int>(std::int64_t { value } * to / from); };
    picture::Size const usable_pixels { convert(usable.width, pixels.width, window_size.width),
        convert(usable.height, pixels.height, window_size.height) };
    picture::Size const wanted_pixels = picture::initial_window_size(usable_pixels, m_shape);
    picture::Size const wanted { convert(wanted_pixels.width, window_size.width, pixels.width),
        convert(wanted_pixels.height, window_size.height, pixels.height) };
    if (wanted != window_size && wanted.width > 0 && wanted.height > 0) {
        SDL_SetWindowSize(m_window, wanted.width, wanted.height);
        SDL_SetWindowPosition(m_window, SDL_WINDOWPOS_CENTERED_DISPLAY(0), SDL_WINDOWPOS_CENTERED_DISPLAY(0));
        m_chosen_size = wanted;
    }
    return frame_known;
}

int WindowHost::close(intro::IntroDriver const&, std::uint64_t)
{
    shut_down();
    return 0;
}

}  // namespace hosts::window
