// The window host: the raster in an SDL2 window, the keyboard by key
// position, the main loop at a steady pace.
//
// The picture: letterboxed on black at 4:3 or with square pixels, all
// geometry in real pixels, drawn again only where the surface changed
// (the DirtyRegion it fills for the host) or where the window needs it.
// By default the host draws into the window's own picture (SDL's
// framebuffer, X11 shared memory) with no renderer and no OpenGL: the
// scaler scales only the changed rectangles on the processor (sharp: whole
// factors with nearest neighbour, then linearly; nearest: nearest
// neighbour) and SDL_UpdateWindowSurfaceRects sends only those to the
// screen. With SDL_RENDER_DRIVER set, SDL's renderer of that name draws
// instead: the changed rectangles go into a streaming texture through a
// 16-entry colour table, and the card scales it (sharp: whole factors into
// an intermediate target, then linear filtering for the last step). A
// window picture in a layout the scaler does not write is drawn through
// SDL's software renderer.
//
// The pace is the run loop's. Presenting waits for the refresh where vsync
// holds; where it does not, the host holds the next frame back until the
// refresh period is over. Flat out, iterations run for most of each frame.
// Frames that show nothing new are not drawn. A hidden or minimised window
// draws nothing.
//
// The end: a key the poll takes, the window closed (or destroyed from
// outside, on X11), or a stop signal.
//
// Pause holds the picture until the next key, which goes nowhere; Print
// Screen writes the picture at the 4:3 share size into the pictures folder
// and says where on standard error. Neither ends the run.
//
// Given a window to draw into (--root, --window-id: a screen saver's), the
// host makes none of its own: it draws into that one and follows its size,
// reads no keys (the keyboard belongs to whoever gave the window), and ends
// only on a stop signal or the window's destruction.
#include "hosts/window/window_host.h"

#include "hosts/common/process.h"
#include "hosts/files/pictures_folder.h"
#include "hosts/files/png_writer.h"
#include "hosts/keyboard/hid_keys.h"
#include "hosts/keyboard/pause_and_print.h"
#include "hosts/keyboard/pc_keyboard.h"
#include "hosts/messages/message_text.h"
#include "hosts/picture/geometry.h"
#include "hosts/picture/picture_scaler.h"
#include "hosts/picture/pixel_expand.h"
#include "hosts/picture/share_picture.h"
#include "hosts/window/display_diagnosis.h"
#include "hosts/window/pacing.h"
#include "hosts/window/x11_given_window.h"
#include "hosts/window/x11_window_loss.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace hosts {

namespace {

using window::Clock;
using window::Nanoseconds;
using window::Rect;
using window::Size;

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
static_assert(window::hid_usage_count == SDL_SCANCODE_RGUI + 1);

// The longest the host waits for events at a time, so that a stop signal
// (which does not wake SDL's wait) is seen soon.
constexpr Nanoseconds longest_wait = std::chrono::milliseconds(40);
// How long after showing the window (or its return from full screen) its
// frame may become known.
constexpr Nanoseconds frame_wait = std::chrono::seconds(2);
// With no pace, the share of each frame given to iterations where
// presenting waits for the refresh.
constexpr int flat_out_share_percent = 75;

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

std::string sdl_failure(char const* what)
{
    return std::string(what) + ": " + SDL_GetError();
}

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

class WindowHost final : public Host {
public:
    explicit WindowHost(WindowSettings const& settings)
        : m_settings(settings)
        , m_shape(window::picture_shape(settings.aspect))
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
    Size output_size() const;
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
    SDL_Texture* scaled_by_renderer(display::GraphicsSurface const& surface, Rect picture);
    SDL_Texture* scaled_on_processor(display::GraphicsSurface const& surface, Rect picture);
    void draw_and_present(display::GraphicsSurface const& surface);
    void present_with_renderer(display::GraphicsSurface const& surface);
    // Scales what changed (everything, when the window needs it) straight
    // into the window's own picture and hands SDL only those rectangles.
    void present_on_window_surface(display::GraphicsSurface const& surface);

    WindowSettings m_settings;
    window::PictureShape m_shape;
    // What the surface changed since the last present.
    display::DirtyRegion m_changes;
    // Drawing into the window's own picture, with no renderer at all.
    bool m_use_window_surface = false;
    SDL_Surface* m_drawn_surface = nullptr;
    window::ColourTable m_surface_colours {};
    std::array<SDL_Rect, display::DirtyRegion::capacity> m_update_rects {};
    bool m_sdl_started = false;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    // The raster, 640x350, scaled with nearest neighbour.
    SDL_Texture* m_picture = nullptr;
    // The whole-number prescale of the sharp filter, scaled with linear filtering.
    SDL_Texture* m_prescaled = nullptr;
    Size m_prescaled_factors {};
    // With a software renderer: the picture scaled on the processor, at
    // its size on the screen.
    bool m_scale_on_processor = false;
    SDL_Texture* m_scaled = nullptr;
    window::PictureScaler m_scaler;
    Size m_largest_texture {};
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
    Size m_usable {};
    std::optional<Size> m_chosen_size;
    // Until when the first size may still have to be fitted to the screen.
    std::optional<Clock::time_point> m_fit_until;
    bool m_returning_from_fullscreen = false;
    // The size out of full screen of a window made as large as the screen.
    std::optional<Size> m_windowed_size;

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

    Size size { 0, 0 };
    if (m_settings.size) {
        size = { m_settings.size->first, m_settings.size->second };
    } else {
        SDL_Rect bounds {};
        if (SDL_GetDisplayUsableBounds(0, &bounds) != 0 && SDL_GetDisplayBounds(0, &bounds) != 0)
            bounds = { 0, 0, 1400, 1050 };
        Size const usable { bounds.w, bounds.h };
        size = window::initial_window_size(usable, m_shape);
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

Size WindowHost::output_size() const
{
    Size size;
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
    Size window_size;
    SDL_GetWindowSize(m_window, &window_size.width, &window_size.height);
    // On the way back from full screen the size comes a moment later.
    if (window_size != *m_chosen_size)
        return !m_returning_from_fullscreen;
    m_returning_from_fullscreen = false;
    Size usable = m_usable;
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
    Size const pixels = output_size();
    if (window_size.width <= 0 || window_size.height <= 0 || pixels.width <= 0 || pixels.height <= 0)
        return true;
    // Between window units and real pixels, as a fraction.
    auto const convert
        = [](int value, int to, int from) { return static_cast<int>(std::int64_t { value } * to / from); };
    Size const usable_pixels { convert(usable.width, pixels.width, window_size.width),
        convert(usable.height, pixels.height, window_size.height) };
    Size const wanted_pixels = window::initial_window_size(usable_pixels, m_shape);
    Size const wanted { convert(wanted_pixels.width, window_size.width, pixels.width),
        convert(wanted_pixels.height, window_size.height, pixels.height) };
    if (wanted != window_size && wanted.width > 0 && wanted.height > 0) {
        SDL_SetWindowSize(m_window, wanted.width, wanted.height);
        SDL_SetWindowPosition(m_window, SDL_WINDOWPOS_CENTERED_DISPLAY(0), SDL_WINDOWPOS_CENTERED_DISPLAY(0));
        m_chosen_size = wanted;
    }
    return frame_known;
}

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
        Size windowed;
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
        m_fit_until = Clock::now() + frame_wait;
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
    auto const key = window::physical_key_for_hid_usage(static_cast<int>(event.keysym.scancode));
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
        auto const left = deadline - Clock::now();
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

bool WindowHost::picture_is_stale(display::GraphicsSurface const& surface) const
{
    return m_shown_count != surface.change_count();
}

void WindowHost::upload(display::GraphicsSurface const& surface)
{
    if (!m_picture || m_uploaded_count == surface.change_count())
        return;
    window::ColourTable const colours = window::argb_colour_table(surface.palette());
    void* pixels = nullptr;
    int pitch = 0;
    // The change list covers what changed since the last picture shown, so
    // a texture that does not hold that picture takes the whole raster.
    if (!m_uploaded_count || m_uploaded_count != m_shown_count || m_changes.everything()) {
        if (SDL_LockTexture(m_picture, nullptr, &pixels, &pitch) != 0) {
            m_uploaded_count.reset();
            return;
        }
        window::expand_raster(surface.pixels(), colours, pixels, static_cast<std::size_t>(pitch));
        SDL_UnlockTexture(m_picture);
    } else {
        // Only the rectangles that changed.
        for (display::PixelRect const rect : m_changes.rectangles()) {
            SDL_Rect const area { rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1 };
            if (SDL_LockTexture(m_picture, &area, &pixels, &pitch) != 0) {
                // Some rectangles are missing: the next upload is whole.
                m_uploaded_count.reset();
                return;
            }
            window::expand_region(surface.pixels(), colours, pixels, static_cast<std::size_t>(pitch), rect);
            SDL_UnlockTexture(m_picture);
        }
    }
    m_uploaded_count = surface.change_count();
}

SDL_Texture* WindowHost::scaled_by_renderer(display::GraphicsSurface const& surface, Rect picture)
{
    upload(surface);
    if (!m_picture)
        return nullptr;
    Size const factors = window::prescale_factors(picture, m_largest_texture);
    // The card draws no scan lines: crt is drawn sharp there.
    if (m_settings.filter == ScaleFilter::nearest || !m_targets_supported
        || window::prescale_is_exact(picture, factors))
        return m_picture;
    if (m_prescaled && factors != m_prescaled_factors) {
        SDL_DestroyTexture(m_prescaled);
        m_prescaled = nullptr;
    }
    if (!m_prescaled) {
        m_prescaled = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
            factors.width * display::raster_width, factors.height * display::raster_height);
        m_prescaled_factors = factors;
        m_prescaled_count.reset();
        if (!m_prescaled)
            return m_picture;  // the nearest filter stands in
        SDL_SetTextureScaleMode(m_prescaled, SDL_ScaleModeLinear);
        SDL_SetTextureBlendMode(m_prescaled, SDL_BLENDMODE_NONE);
    }
    if (m_prescaled_count != m_uploaded_count) {
        if (SDL_SetRenderTarget(m_renderer, m_prescaled) != 0)
            return m_picture;
        SDL_RenderCopy(m_renderer, m_picture, nullptr, nullptr);
        SDL_SetRenderTarget(m_renderer, nullptr);
        m_prescaled_count = m_uploaded_count;
    }
    return m_prescaled;
}

SDL_Texture* WindowHost::scaled_on_processor(display::GraphicsSurface const& surface, Rect picture)
{
    Size const size { picture.width, picture.height };
    if (!m_scaled || m_scaler.size() != size) {
        if (m_scaled)
            SDL_DestroyTexture(m_scaled);
        m_scaled_count.reset();
        // The window's own layout where it is one of the two 32-bit ones
        // the colour table fits, so that the copy to the window is plain.
        Uint32 format = SDL_GetWindowPixelFormat(m_window);
        if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888)
            format = SDL_PIXELFORMAT_ARGB8888;
        m_scaled = SDL_CreateTexture(m_renderer, format, SDL_TEXTUREACCESS_STREAMING, size.width, size.height);
        if (!m_scaled)
            return nullptr;
        SDL_SetTextureBlendMode(m_scaled, SDL_BLENDMODE_NONE);
        m_scaler.set_up(size, m_settings.filter, m_largest_texture);
    }
    if (m_scaled_count != surface.change_count()) {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(m_scaled, nullptr, &pixels, &pitch) != 0)
            return nullptr;
        m_scaler.draw(
            surface.pixels(), window::argb_colour_table(surface.palette()), pixels, static_cast<std::size_t>(pitch));
        SDL_UnlockTexture(m_scaled);
        m_scaled_count = surface.change_count();
    }
    return m_scaled;
}

void WindowHost::draw_and_present(display::GraphicsSurface const& surface)
{
    if (m_loss.lost())
        return;
    if (m_use_window_surface)
        present_on_window_surface(surface);
    else
        present_with_renderer(surface);
    m_changes.clear();
    m_shown_count = surface.change_count();
}

void WindowHost::present_on_window_surface(display::GraphicsSurface const& surface)
{
    SDL_Surface* const target = SDL_GetWindowSurface(m_window);
    // A picture not drawn now is drawn whole next time: the change list is
    // cleared once this returns.
    if (!surface_is_drawable(target)) {
        m_redraw = true;
        return;
    }
    Size const output { target->w, target->h };
    Rect const picture = window::picture_rect(output, m_shape);
    Size const size { picture.width, picture.height };
    bool const whole = m_redraw || m_changes.everything() || target != m_drawn_surface || m_scaler.size() != size;
    m_redraw = false;
    if (target != m_drawn_surface) {
        for (std::size_t i = 0; i < m_surface_colours.size(); ++i) {
            display::Rgb const rgb = surface.palette()[i];
            m_surface_colours[i] = 0xFF00'0000u | SDL_MapRGB(target->format, rgb.red, rgb.green, rgb.blue);
        }
    }
    if (m_scaler.size() != size)
        m_scaler.set_up(size, m_settings.filter);
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) {
        m_redraw = true;
        return;
    }
    auto const pitch = static_cast<std::size_t>(target->pitch);
    unsigned char* const origin = static_cast<unsigned char*>(target->pixels)
        + static_cast<std::size_t>(std::max(0, picture.y)) * pitch
        + static_cast<std::size_t>(std::max(0, picture.x)) * sizeof(std::uint32_t);
    int count = 0;
    if (whole) {
        if (size != output)
            SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
        if (size.width > 0 && size.height > 0)
            m_scaler.draw(surface.pixels(), m_surface_colours, origin, pitch);
    } else {
        for (display::PixelRect const rect : m_changes.rectangles()) {
            Rect const drawn = m_scaler.draw_region(surface.pixels(), m_surface_colours, origin, pitch, rect);
            if (drawn.width > 0 && drawn.height > 0)
                m_update_rects[static_cast<std::size_t>(count++)]
                    = { picture.x + drawn.x, picture.y + drawn.y, drawn.width, drawn.height };
        }
    }
    if (SDL_MUSTLOCK(target))
        SDL_UnlockSurface(target);
    m_drawn_surface = target;
    if (whole)
        SDL_UpdateWindowSurface(m_window);
    else if (count > 0)
        SDL_UpdateWindowSurfaceRects(m_window, m_update_rects.data(), count);
}

void WindowHost::present_with_renderer(display::GraphicsSurface const& surface)
{
    m_redraw = false;
    Size const output = output_size();
    Rect const picture = window::picture_rect(output, m_shape);
    SDL_SetRenderTarget(m_renderer, nullptr);
    // Drawn on the processor, a picture that fills the window needs no
    // clearing first.
    if (!m_scale_on_processor || picture.width != output.width || picture.height != output.height) {
        SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
        SDL_RenderClear(m_renderer);
    }
    if (picture.width > 0 && picture.height > 0) {
        SDL_Rect const destination { picture.x, picture.y, picture.width, picture.height };
        SDL_Texture* const source
            = m_scale_on_processor ? scaled_on_processor(surface, picture) : scaled_by_renderer(surface, picture);
        if (source)
            SDL_RenderCopy(m_renderer, source, nullptr, &destination);
    }
    SDL_RenderPresent(m_renderer);
}

bool WindowHost::show_first_picture(display::GraphicsSurface const& surface, std::uint64_t, intro::KeyQueue& keys)
{
    if (!given_window()) {
        SDL_ShowWindow(m_window);
        m_fit_until = Clock::now() + frame_wait;
        if (fit_size_to_screen())
            m_fit_until.reset();
    }
    draw_and_present(surface);
    handle_pending_events(keys);
    if (m_redraw && !hidden())
        draw_and_present(surface);
    m_vsync.emplace(m_refresh_period, m_vsync_promised);
    return true;
}

bool WindowHost::poll(intro::KeyQueue& keys)
{
    handle_pending_events(keys);
    if (m_fit_until && (fit_size_to_screen() || Clock::now() > *m_fit_until))
        m_fit_until.reset();
    return !m_quit && !m_loss.lost();
}

void WindowHost::write_screen_picture(display::GraphicsSurface const& surface) const
{
    SharePicture picture;
    picture.set_up(four_by_three_share_size, surface.palette());
    std::time_t const now = std::time(nullptr);
    std::tm local {};
    char stamp[32] = "picture";
    if (localtime_r(&now, &local))
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string const path = free_picture_path(pictures_folder(), stamp);
    std::string const failure
        = write_png(path, picture.size().width, picture.size().height, picture.draw(surface.pixels()));
    if (failure.empty())
        write_standard_error("bbs-intro: the picture is in " + quoted(path) + "\n");
    else
        write_standard_error("bbs-intro: cannot write the picture: " + failure + "\n");
}

bool WindowHost::present(display::GraphicsSurface const& surface, std::uint64_t)
{
    if (m_picture_wanted) {
        m_picture_wanted = false;
        write_screen_picture(surface);
    }
    if (!picture_is_stale(surface) && !m_redraw) {
        m_frame_held = false;
        return true;
    }
    m_frame_held = m_hold_until && Clock::now() < *m_hold_until;
    if (m_frame_held)
        return true;
    draw_and_present(surface);
    Clock::time_point const now = Clock::now();
    Nanoseconds const wait = m_vsync->after_present(now);
    m_hold_until.reset();
    if (wait > Nanoseconds(0))
        m_hold_until = now + wait;
    return true;
}

std::optional<Clock::time_point> WindowHost::wake_time() const
{
    // A frame held back is wanted only while the window shows.
    if (m_frame_held && !hidden())
        return m_hold_until;
    return std::nullopt;
}

Nanoseconds WindowHost::flat_out_slice() const
{
    Nanoseconds const period = m_vsync->refresh_period();
    return m_vsync->trusted() ? period * flat_out_share_percent / 100 : period;
}

int WindowHost::close(intro::IntroDriver const&, std::uint64_t)
{
    shut_down();
    return 0;
}

}  // namespace

std::unique_ptr<Host> make_window_host(WindowSettings const& settings)
{
    return std::make_unique<WindowHost>(settings);
}

}  // namespace hosts
