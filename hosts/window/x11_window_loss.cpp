#include "hosts/window/x11_window_loss.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>

// The watch needs SDL's X11 video driver. BBS_WINDOW_WITHOUT_X11 (the CMake
// option of the same name) builds it as if SDL had none, which is how the
// build without X11 is kept working on a machine whose SDL has it.
#if defined(SDL_VIDEO_DRIVER_X11) && !defined(BBS_WINDOW_WITHOUT_X11)
#define BBS_WATCH_X11_WINDOW 1
#else
#define BBS_WATCH_X11_WINDOW 0
#endif

#if BBS_WATCH_X11_WINDOW
#include "hosts/common/process.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#endif

namespace hosts::window {

#if BBS_WATCH_X11_WINDOW

namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
using IoErrorHandler = int (*)(Display*);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);

// Xlib's error handler is one per process and takes no context.
std::atomic<unsigned long> g_watched_window { 0 };
std::atomic<bool> g_lost { false };
ErrorHandler g_previous_handler = nullptr;
bool g_handler_installed = false;

int on_x_error(Display* display, XErrorEvent* error)
{
    unsigned long const watched = g_watched_window.load();
    bool const about_the_window = watched != 0 && error->resourceid == watched;
    // Errors that name the gone window are what drawing into it or
    // destroying it again gives (BadWindow, BadDrawable, and an extension's
    // own codes for the same, such as GLX's bad drawable).
    if (about_the_window || (g_lost.load() && error->error_code == BadWindow)) {
        g_lost.store(true);
        return 0;
    }
    if (g_previous_handler)
        return g_previous_handler(display, error);
    return 0;
}

// The connection to the X server is gone (the server was killed or shut
// down): Xlib cannot go on and would exit with a line of its own that does
// not say which program it was. One line of ours instead, and the status
// of a run-time error (or of the stop signal that came first). Nothing of
// the display can be given back, and nothing that might touch it runs.
[[noreturn]] int on_x_connection_lost(Display*)
{
    char const* const name = std::getenv("DISPLAY");
    std::string const line = "bbs-intro: lost the connection to the X server"
        + (name && *name ? " at DISPLAY '" + std::string(name) + "'" : std::string()) + " (killed or shut down)\n";
    hosts::write_standard_error(line);
    _exit(hosts::exit_status_after_stop(1));
}

}  // namespace

X11WindowLoss::~X11WindowLoss()
{
    release();
}

void X11WindowLoss::prepare()
{
    if (g_handler_installed)
        return;
    if (!m_library)
        m_library = SDL_LoadObject("libX11.so.6");
    if (!m_library) {
        SDL_ClearError();
        return;
    }
    auto const set_handler = reinterpret_cast<SetErrorHandler>(SDL_LoadFunction(m_library, "XSetErrorHandler"));
    if (!set_handler)
        return;
    g_previous_handler = set_handler(on_x_error);
    g_handler_installed = true;
    if (auto const set_io_handler
        = reinterpret_cast<SetIoErrorHandler>(SDL_LoadFunction(m_library, "XSetIOErrorHandler")))
        set_io_handler(on_x_connection_lost);
}

void X11WindowLoss::watch(SDL_Window* window)
{
    if (!g_handler_installed)
        return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return;
    g_lost.store(false);
    g_watched_window.store(info.info.x11.window);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void X11WindowLoss::notice(SDL_Event const& event)
{
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return;
    XEvent const& x_event = event.syswm.msg->msg.x11.event;
    unsigned long const watched = g_watched_window.load();
    if (x_event.type == DestroyNotify && watched != 0 && x_event.xdestroywindow.window == watched)
        g_lost.store(true);
}

bool X11WindowLoss::lost() const
{
    return g_lost.load();
}

void X11WindowLoss::release()
{
    // The handler itself stays: it lives in this program, and puts every
    // error not about the window through to the handler before it.
    g_watched_window.store(0);
    g_lost.store(false);
    // The library stays loaded: the handler in place passes other errors
    // on to the one that was there before, which lives in it.
}

#else

// Without X11 nothing can destroy the window behind SDL's back: every part
// of the watch does nothing.
X11WindowLoss::~X11WindowLoss() = default;
void X11WindowLoss::prepare()
{
}
void X11WindowLoss::watch(SDL_Window*)
{
}
void X11WindowLoss::notice(SDL_Event const&)
{
}
bool X11WindowLoss::lost() const
{
    return false;
}
void X11WindowLoss::release()
{
}

#endif

}  // namespace hosts::window
