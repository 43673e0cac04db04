// The window host's picture: only what changed uploaded or scaled, into
// the window's own picture or through a renderer, presented at the pace
// (the refresh waited for where vsync holds, the next frame held back where
// it does not), and the picture written for Print Screen.
//
// Depends on SDL2, the picture library and the files library (the PNG
// writer and the pictures folder).
#include "hosts/window/window_host_parts.h"

#include "hosts/files/pictures_folder.h"
#include "hosts/files/png_writer.h"
#include "hosts/messages/message_text.h"
#include "hosts/picture/share_picture.h"

#include <algorithm>
#include <ctime>

namespace hosts::window {

// Compares counts only; the need to repaint an unchanged picture is carried by m_redraw instead.
bool WindowHost::picture_is_stale(display::GraphicsSurface const& surface) const
{
    return m_shown_count != surface.change_count();
}

// Brings m_picture up to the surface's change count. The texture can lag behind the shown count: a
// picture of no size is not uploaded, yet draw_and_present clears the change list. With the
// texture at 7 and the shown count at 8, the rectangles for 9 would miss what changed at 8, so the
// whole raster goes up.
void WindowHost::upload(display::GraphicsSurface const& surface)
{
    if (!m_picture || m_uploaded_count == surface.change_count())
        return;
    picture::ColourTable const colours = picture::argb_colour_table(surface.palette());
    void* pixels = nullptr;
    int pitch = 0;
    // The change list covers what changed since the last picture shown, so
    // a texture that does not hold that picture takes the whole raster.
    if (!m_uploaded_count || m_uploaded_count != m_shown_count || m_changes.everything()) {
        if (SDL_LockTexture(m_picture, nullptr, &pixels, &pitch) != 0) {
            m_uploaded_count.reset();
            return;
        }
        picture::expand_raster(surface.pixels(), colours, pixels, static_cast<std::size_t>(pitch));
        SDL_UnlockTexture(m_picture);
    } else {
        // Only the rectangles that changed.
        for (display::PixelRect const rect : m_changes.rectangles()) {
            // The edges of a PixelRect are inclusive, hence the added 1: left 10 and right 12 make
            // a width of 3. SDL does not promise the old pixels in a locked area, so all of it has
            // to be written.
            SDL_Rect const area { rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top + 1 };
            if (SDL_LockTexture(m_picture, &area, &pixels, &pitch) != 0) {
                // Some rectangles are missing: the next upload is whole.
                m_uploaded_count.reset();
                return;
            }
            picture::expand_region(surface.pixels(), colours, pixels, static_cast<std::size_t>(pitch), rect);
            SDL_UnlockTexture(m_picture);
        }
    }
    m_uploaded_count = surface.change_count();
}

// Returns the texture that present_with_renderer stretches over the picture's rectangle. For an
// inexact scale, m_picture is first enlarged by whole factors into m_prescaled, and the linear
// filter does the rest. A failure to make or select that target falls back to m_picture.
SDL_Texture* WindowHost::scaled_by_renderer(display::GraphicsSurface const& surface, picture::Rect picture)
{
    upload(surface);
    if (!m_picture)
        return nullptr;
    picture::Size const factors = picture::prescale_factors(picture, m_largest_texture);
    // The card draws no scan lines: crt is drawn sharp there.
    if (m_settings.filter == ScaleFilter::nearest || !m_targets_supported
        || picture::prescale_is_exact(picture, factors))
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
        // The target goes back to the window here because present_with_renderer copies the
        // returned texture next, and that copy must not land in m_prescaled.
        SDL_SetRenderTarget(m_renderer, nullptr);
        m_prescaled_count = m_uploaded_count;
    }
    return m_prescaled;
}

// Scales the whole raster to exactly the picture's size, without using the change list. The size
// of m_scaler stands for the size of m_scaled as well, so both are changed together. After a
// failed creation m_scaled is null, and the next call tries again.
SDL_Texture* WindowHost::scaled_on_processor(display::GraphicsSurface const& surface, picture::Rect picture)
{
    picture::Size const size { picture.width, picture.height };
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
            surface.pixels(), picture::argb_colour_table(surface.palette()), pixels, static_cast<std::size_t>(pitch));
        SDL_UnlockTexture(m_scaled);
        m_scaled_count = surface.change_count();
    }
    return m_scaled;
}

// The change list and the shown count are brought up to date only after drawing, since upload
// needs both as the previous picture left them. This happens after a failed draw too, so a failure
// has to leave its own mark, such as m_redraw or an empty m_uploaded_count.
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
    picture::Size const output { target->w, target->h };
    picture::Rect const picture = picture::picture_rect(output, m_shape);
    picture::Size const size { picture.width, picture.height };
    // Worked out before m_redraw is cleared and the scaler is set up, because it reads the old
    // state of both. Rectangles are enough only on the surface that holds the last picture at this
    // size.
    bool const whole = m_redraw || m_changes.everything() || target != m_drawn_surface || m_scaler.size() != size;
    m_redraw = false;
    if (target != m_drawn_surface) {
        for (std::size_t i = 0; i < m_surface_colours.size(); ++i) {
            display::Rgb const rgb = surface.palette()[i];
            // SDL_MapRGB leaves the top byte 0 in a 32-bit format without alpha, so it is filled
            // here: pure red in RGB888 maps to 0x00FF0000 and is kept as 0xFFFF0000.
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
    // Address of the picture's top left pixel: with a pitch of 2560 bytes and the picture at x 4,
    // y 10, it lies 10 * 2560 + 4 * 4 = 25616 bytes in. Negative offsets count as 0.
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
            // The area comes back relative to the picture and is moved to window coordinates: 10,
            // 5 in a picture at 0, 40 becomes 10, 45. Empty areas are left out. m_update_rects
            // needs a place for each rectangle of the change list.
            picture::Rect const drawn = m_scaler.draw_region(surface.pixels(), m_surface_colours, origin, pitch, rect);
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

// Without a texture, or with a picture of no size, the frame is still presented, just without the
// picture. The render target is set to the window before clearing, so that the clearing and the
// copy both go there.
void WindowHost::present_with_renderer(display::GraphicsSurface const& surface)
{
    m_redraw = false;
    picture::Size const output = output_size();
    picture::Rect const picture = picture::picture_rect(output, m_shape);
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

// Has to run before present and flat_out_slice, which use m_vsync without testing for it. A given
// window is neither shown nor sized here. If the first draw or the events handled after it leave
// m_redraw set, a visible window is drawn a second time.
bool WindowHost::show_first_picture(display::GraphicsSurface const& surface, std::uint64_t, intro::KeyQueue& keys)
{
    if (!given_window()) {
        SDL_ShowWindow(m_window);
        m_fit_until = m_clock.now() + frame_wait;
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

// Draws the raster anew at a fixed size, so the window's size and filter play no part in the file.
// A failed write is only reported, and the run goes on. Without a local time the name starts from
// the word picture.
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

// A wanted file is written first, so an unchanged or held picture can be saved too. A held frame
// leaves the change list alone, and its changes go out with the next frame drawn. If presenting
// ends at 100 ms and the wait is 7 ms, a call at 103 ms is held and one at 107 ms draws.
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
    m_frame_held = m_hold_until && m_clock.now() < *m_hold_until;
    if (m_frame_held)
        return true;
    draw_and_present(surface);
    Clock::time_point const now = m_clock.now();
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

// Takes a share of the refresh period where trusted() holds, else the whole: at a share of 80, 16
// ms would give 12.8 ms.
Nanoseconds WindowHost::flat_out_slice() const
{
    Nanoseconds const period = m_vsync->refresh_period();
    return m_vsync->trusted() ? period * flat_out_share_percent / 100 : period;
}

}  // namespace hosts::window
