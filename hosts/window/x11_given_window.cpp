/*
 * Looks up Xlib functions by name at run time and uses them to find the root window, to test
 * whether a window id exists, and to select events on a window SDL already draws into. The first
 * two open a display connection for the one question and close it again; the last works on SDL's
 * own connection, so the SDL window has to exist first. On failure each returns nothing or false
 * and puts the cause in reason. Without X11 the same three functions only give that cause.
 */
#include "hosts/window/x11_given_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11) && !defined(BBS_WINDOW_WITHOUT_X11)
#define BBS_GIVEN_X11_WINDOW 1
#include <X11/Xlib.h>
#else
#define BBS_GIVEN_X11_WINDOW 0
#endif

namespace hosts::window {

#if BBS_GIVEN_X11_WINDOW

namespace {

// libX11, loaded once and kept: SDL has it loaded as well.
void* x_library(std::string& reason)
{
    // The static is set on the first call only, so a failed load is remembered as well and not
    // tried again.
    static void* const library = SDL_LoadObject("libX11.so.6");
    if (!library)
        reason = std::string("cannot load the X library: ") + SDL_GetError();
    return library;
}

// Function is a plain function type, such as int(Display*). The cast cannot check it, so each
// caller must spell out the exact Xlib signature.
template<typename Function> Function* x_function(char const* name, std::string& reason)
{
    void* const library = x_library(reason);
    if (!library)
        return nullptr;
    auto* const function = reinterpret_cast<Function*>(SDL_LoadFunction(library, name));
    if (!function)
        reason = std::string("the X library has no ") + name;
    return function;
}

}  // namespace

std::optional<std::uint32_t> x11_root_window(std::string& reason)
{
    auto* const open_display = x_function<Display*(char const*)>("XOpenDisplay", reason);
    auto* const default_root = x_function<Window(Display*)>("XDefaultRootWindow", reason);
    auto* const close_display = x_function<int(Display*)>("XCloseDisplay", reason);
    if (!open_display || !default_root || !close_display)
        return std::nullopt;
    Display* const display = open_display(nullptr);
    if (!display) {
        reason = "cannot reach the X display to find its root window";
        return std::nullopt;
    }
    Window const root = default_root(display);
    close_display(display);
    // X resource ids use at most 29 bits, so narrowing the unsigned long loses nothing.
    return static_cast<std::uint32_t>(root);
}

namespace {

// An X error handler gets no context of the caller's, so the answer has to pass through a global.
bool g_missing = false;

int note_missing(Display*, XErrorEvent*)
{
    g_missing = true;
    return 0;
}

}  // namespace

bool x11_window_exists(std::uint32_t id, std::string& reason)
{
    using ErrorHandler = int (*)(Display*, XErrorEvent*);
    auto* const open_display = x_function<Display*(char const*)>("XOpenDisplay", reason);
    auto* const close_display = x_function<int(Display*)>("XCloseDisplay", reason);
    auto* const set_handler = x_function<ErrorHandler(ErrorHandler)>("XSetErrorHandler", reason);
    auto* const attributes_of
        = x_function<Status(Display*, Window, XWindowAttributes*)>("XGetWindowAttributes", reason);
    if (!open_display || !close_display || !set_handler || !attributes_of)
        return false;
    Display* const display = open_display(nullptr);
    if (!display) {
        reason = "cannot reach the X display";
        return false;
    }
    g_missing = false;
    ErrorHandler const previous = set_handler(note_missing);
    XWindowAttributes attributes {};
    // XGetWindowAttributes waits for the server's reply, so an error for a missing window has
    // reached note_missing before g_missing is read. The handler is process-wide and is put back
    // straight afterwards.
    bool const found = attributes_of(display, id, &attributes) != 0 && !g_missing;
    set_handler(previous);
    close_display(display);
    if (!found)
        reason = "there is no window " + std::to_string(id) + " on the display";
    return found;
}

bool x11_follow_window(SDL_Window* window, std::string& reason)
{
    SDL_SysWMinfo info;
    // SDL checks this version before filling the structure, so it must be set before the call.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        reason = "drawing into a given window needs the X11 display driver";
        return false;
    }
    auto* const attributes_of
        = x_function<Status(Display*, Window, XWindowAttributes*)>("XGetWindowAttributes", reason);
    auto* const select_input = x_function<int(Display*, Window, long)>("XSelectInput", reason);
    auto* const flush = x_function<int(Display*)>("XFlush", reason);
    if (!attributes_of || !select_input || !flush)
        return false;
    Display* const display = info.info.x11.display;
    Window const target = info.info.x11.window;
    XWindowAttributes attributes {};
    if (attributes_of(display, target, &attributes) == 0) {
        reason = "cannot read the window's attributes";
        return false;
    }
    // Added to what this connection asked for already; never the keys, which
    // belong to whoever gave the window (the screen saver's daemon).
    long const wanted = StructureNotifyMask | ExposureMask;
    // XSelectInput replaces this connection's whole mask for the window, so the old bits are read
    // first and kept. A mask of KeyPressMask and PointerMotionMask ends as PointerMotionMask,
    // StructureNotifyMask and ExposureMask.
    select_input(display, target, (attributes.your_event_mask & ~(KeyPressMask | KeyReleaseMask)) | wanted);
    // Sends the buffered request without waiting for an answer.
    flush(display);
    return true;
}

#else

std::optional<std::uint32_t> x11_root_window(std::string& reason)
{
    reason = "drawing into the root window needs X11, which this build leaves out";
    return std::nullopt;
}

bool x11_window_exists(std::uint32_t, std::string& reason)
{
    reason = "drawing into a given window needs X11, which this build leaves out";
    return false;
}

bool x11_follow_window(SDL_Window*, std::string& reason)
{
    reason = "drawing into a given window needs X11, which this build leaves out";
    return false;
}

#endif

}  // namespace hosts::window
