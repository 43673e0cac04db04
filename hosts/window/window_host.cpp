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
//
// The host's parts: window_open.cpp, window_events.cpp and
// window_present.cpp, sharing the class in window_host_parts.h.
#include "hosts/window/window_host.h"

#include "hosts/window/window_host_parts.h"

#include <memory>

namespace hosts {

std::unique_ptr<Host> make_window_host(WindowSettings const& settings, MonotonicClock& clock)
{
    return std::make_unique<window::WindowHost>(settings, clock);
}

}  // namespace hosts
