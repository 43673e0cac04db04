// The web host's entry points: what the page's script (page.js) calls.
//
// The page owns the browser side (the canvases, the animation frames, the
// events, full screen); this file only passes those to the WebSession and
// hands back the pictures as RGBA bytes for the canvases, with the
// rectangles that changed, and where to put them. Strings come in through
// one buffer of the module's memory; nothing here allocates per frame.
//
// Built with Emscripten only (the web preset).
#include "hosts/picture/geometry.h"
#include "hosts/picture/picture_scaler.h"
#include "hosts/web/page_parameters.h"
#include "hosts/web/page_picture.h"
#include "hosts/web/web_session.h"

#include <emscripten/emscripten.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace {

using hosts::web::PageState;
using hosts::web::WebSession;

// The largest canvas a browser makes; the whole-number prescale stays within it.
constexpr hosts::picture::Size largest_canvas { 16384, 16384 };

struct Page {
    std::unique_ptr<WebSession> session;
    std::string parameter_message;
    std::vector<char> text_in;
    hosts::web::PagePicture picture;
    std::array<int, 4> layout {};
    // Print Screen's picture, made when asked for.
    hosts::picture::PictureScaler share_scaler;
    std::vector<std::uint32_t> share_pixels;
};

Page& page()
{
    static Page the_page;
    return the_page;
}

double page_clock()
{
    return emscripten_get_now();
}

std::string_view text_in(int length)
{
    std::vector<char> const& text = page().text_in;
    std::size_t const size = length > 0 ? std::min(static_cast<std::size_t>(length), text.size()) : 0;
    return { text.data(), size };
}

}  // namespace

extern "C" {

// A buffer of at least `size` bytes for the next string handed in.
EMSCRIPTEN_KEEPALIVE char* web_text_buffer(int size)
{
    page().text_in.resize(static_cast<std::size_t>(std::max(size, 1)));
    return page().text_in.data();
}

// Reads the address's query (the first `length` bytes of the text buffer)
// and starts the run.
EMSCRIPTEN_KEEPALIVE void web_start(int length)
{
    hosts::web::PageParameters parameters = hosts::web::parse_page_parameters(text_in(length));
    page().parameter_message = std::move(parameters.message);
    page().session = std::make_unique<WebSession>(parameters.settings, &page_clock);
    page().session->start();
}

// The line to show about the address's parameters, or empty; the report of
// a run-time error takes its place once the run has ended with one.
EMSCRIPTEN_KEEPALIVE char const* web_message()
{
    WebSession const* session = page().session.get();
    if (session && !session->error_line().empty())
        return session->error_line().c_str();
    return page().parameter_message.c_str();
}

// How far a long start-at batch has come, or empty.
EMSCRIPTEN_KEEPALIVE char const* web_progress()
{
    WebSession const* session = page().session.get();
    return session ? session->progress_line().c_str() : "";
}

EMSCRIPTEN_KEEPALIVE void web_frame(double timestamp)
{
    if (WebSession* session = page().session.get())
        session->frame(timestamp);
}

// 0 running, 1 ended.
EMSCRIPTEN_KEEPALIVE int web_state()
{
    WebSession const* session = page().session.get();
    return session && session->state() == PageState::running ? 0 : 1;
}

EMSCRIPTEN_KEEPALIVE int web_wants_frames()
{
    WebSession const* session = page().session.get();
    return session && session->wants_frames() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int web_picture_ready()
{
    WebSession const* session = page().session.get();
    return session && session->picture_ready() ? 1 : 0;
}

// The surface's change count, to skip unchanged pictures; a double holds
// any count a page lives to see exactly.
EMSCRIPTEN_KEEPALIVE double web_picture_version()
{
    WebSession const* session = page().session.get();
    display::GraphicsSurface const* surface = session ? session->surface() : nullptr;
    return surface ? static_cast<double>(surface->change_count()) : -1;
}

EMSCRIPTEN_KEEPALIVE double web_iterations()
{
    WebSession const* session = page().session.get();
    return session ? static_cast<double>(session->completed_iterations()) : 0;
}

// Brings the page's pictures up to date with the surface, drawing only the
// tiles that changed; nothing to do before the run has a picture.
EMSCRIPTEN_KEEPALIVE void web_update_picture()
{
    WebSession const* session = page().session.get();
    if (!session || !session->picture_ready())
        return;
    display::GraphicsSurface const& surface = *session->surface();
    page().picture.update(surface.pixels(), hosts::web::rgba_colour_table(surface.palette()));
}

// The canvases were cleared: the next update draws everything.
EMSCRIPTEN_KEEPALIVE void web_invalidate_picture()
{
    page().picture.invalidate();
}

// The pictures as RGBA pixels, for the canvases' ImageData: the raster
// (640x350) and the screen picture (the size web_layout gave).
EMSCRIPTEN_KEEPALIVE std::uint32_t const* web_raster_pixels()
{
    return page().picture.raster_pixels().data();
}

EMSCRIPTEN_KEEPALIVE std::uint32_t const* web_screen_pixels()
{
    return page().picture.screen_pixels().data();
}

// What the last update drew: rectangles of four ints (x, y, width,
// height), in raster and in screen pixels.
EMSCRIPTEN_KEEPALIVE int web_raster_rect_count()
{
    return static_cast<int>(page().picture.changed_raster_rects().size());
}

EMSCRIPTEN_KEEPALIVE hosts::picture::Rect const* web_raster_rects()
{
    return page().picture.changed_raster_rects().data();
}

EMSCRIPTEN_KEEPALIVE int web_screen_rect_count()
{
    return static_cast<int>(page().picture.changed_screen_rects().size());
}

EMSCRIPTEN_KEEPALIVE hosts::picture::Rect const* web_screen_rects()
{
    return page().picture.changed_screen_rects().data();
}

// A key press: its KeyboardEvent code (the first `length` bytes of the text
// buffer), modifier bits and timestamp. 0: not ours, 1: taken, 2: toggle
// full screen.
EMSCRIPTEN_KEEPALIVE int web_key_down(int length, int bits, double timestamp)
{
    WebSession* session = page().session.get();
    if (!session)
        return 0;
    switch (session->key_down(hosts::web::key_press_from_page(text_in(length), bits, timestamp))) {
    case hosts::web::KeyAction::pass:
        return 0;
    case hosts::web::KeyAction::take:
        return 1;
    case hosts::web::KeyAction::toggle_fullscreen:
        return 2;
    case hosts::web::KeyAction::picture:
        return 3;
    }
    return 0;
}

EMSCRIPTEN_KEEPALIVE void web_tap(double timestamp)
{
    if (WebSession* session = page().session.get())
        session->tap(timestamp);
}

// Whether the picture is held (Pause, or reduced motion at the start), and
// the page's play control's way to hold it or let it go.
EMSCRIPTEN_KEEPALIVE int web_held()
{
    WebSession const* session = page().session.get();
    return session && session->held() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void web_set_held(int held)
{
    if (WebSession* session = page().session.get())
        session->set_held(held != 0);
}

// What the address asked for: 1 where it is so.
EMSCRIPTEN_KEEPALIVE int web_speed_given()
{
    WebSession const* session = page().session.get();
    return session && session->settings().speed_given ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int web_embedded()
{
    WebSession const* session = page().session.get();
    return session && session->settings().embed ? 1 : 0;
}

// Print Screen's picture of the surface as it is: the 4:3 share size
// (1400x1050, as --scale 4:3 writes it), RGBA pixels; null before the run
// has a picture.
EMSCRIPTEN_KEEPALIVE std::uint32_t const* web_share_picture()
{
    WebSession const* session = page().session.get();
    if (!session || !session->picture_ready())
        return nullptr;
    constexpr hosts::picture::Size size { 1400, 1050 };
    Page& the_page = page();
    if (the_page.share_scaler.size() != size) {
        the_page.share_scaler.set_up(size, hosts::ScaleFilter::sharp);
        the_page.share_pixels.resize(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height));
    }
    display::GraphicsSurface const& surface = *session->surface();
    the_page.share_scaler.draw(surface.pixels(), hosts::web::rgba_colour_table(surface.palette()),
        the_page.share_pixels.data(), static_cast<std::size_t>(size.width) * sizeof(std::uint32_t));
    return the_page.share_pixels.data();
}

EMSCRIPTEN_KEEPALIVE void web_click(double timestamp)
{
    if (WebSession* session = page().session.get())
        session->click(timestamp);
}

// Where the picture goes in an area of `width` x `height` device pixels, as
// in the window: x, y, width and height of the 4:3 picture, centred. The
// screen picture takes that size and is drawn whole at the next update.
EMSCRIPTEN_KEEPALIVE int const* web_layout(int width, int height)
{
    using namespace hosts::picture;
    Rect const placed = picture_rect({ width, height }, picture_shape(hosts::AspectMode::four_by_three));
    WebSession const* session = page().session.get();
    bool const crt = session && session->settings().crt;
    page().picture.set_size(
        { placed.width, placed.height }, largest_canvas, crt ? hosts::ScaleFilter::crt : hosts::ScaleFilter::sharp);
    page().layout = { placed.x, placed.y, placed.width, placed.height };
    return page().layout.data();
}

}  // extern "C"
