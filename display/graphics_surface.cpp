/*
 * Changes the screen mode, text grid, viewport and world window, and keeps the world-to-pixel
 * mapping in step with them. A viewport or window change makes kept points stale, refits the
 * scales if a window is active, and last rebuilds the double-precision axes that the inline plots
 * read. That order matters: the scales come from the spans, and the axes copy the scales and the
 * origin. Entering the mode or changing the text grid wipes the raster and drops both viewport and
 * window.
 */
#include "display/graphics_surface.h"

#include "display/numeric.h"
#include "display/run_time_error.h"

#include <algorithm>
#include <cstdint>

namespace display {

void GraphicsSurface::set_screen_mode(std::int16_t mode)
{
    if (mode != graphics_mode_640x350)
        refuse_call("graphics_surface.set_screen_mode");
    // Selecting the mode again is not a reset: raster, palette, viewport and world window stay as
    // they are.
    if (m_screen_mode == graphics_mode_640x350)
        return;
    m_screen_mode = graphics_mode_640x350;
    // The colours are set here because reinitialise leaves them alone, so a change of text grid
    // keeps the current ones.
    m_foreground_colour = 15;
    m_background_colour = 0;
    reinitialise(tall_cell_rows);
}

void GraphicsSurface::clear_screen()
{
    // With a viewport set, the pixels outside it and the text cursor stay untouched.
    if (m_view_set) {
        fill_rectangle(m_view_left, m_view_top, m_view_right, m_view_bottom, m_background_colour);
    } else {
        m_pixels.fill(m_background_colour);
        if (m_cursor)
            *m_cursor = TextCursor { m_scroll_top, 1 };
    }
    m_last_point = viewport_centre();
    note_pixels_changed(viewport_rect());
}

void GraphicsSurface::set_text_size(std::int16_t columns, std::int16_t rows)
{
    auto const in_range = [](std::int16_t value) { return value == omitted || (value >= 0 && value <= 255); };
    if (!in_range(columns) || !in_range(rows))
        refuse_call("graphics_surface.set_text_size");
    std::int16_t const new_columns = columns == omitted ? m_text_columns : columns;
    std::int16_t const new_rows = rows == omitted ? m_text_rows : rows;
    // Asking for the present grid, or omitting both arguments, ends here and erases nothing.
    if (new_columns == m_text_columns && new_rows == m_text_rows)
        return;
    // Only the two grids of the 640x350 mode exist: 80x25 with 8x14 cells
    // and 80x43 with 8x8 cells.
    if (new_columns != text_grid_columns || (new_rows != tall_cell_rows && new_rows != short_cell_rows))
        refuse_call("graphics_surface.set_text_size");
    reinitialise(new_rows);
}

void GraphicsSurface::set_viewport(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
    std::int16_t fill_colour, std::int16_t border_colour, CoordinateMode mode)
{
    if (m_screen_mode != graphics_mode_640x350)
        refuse_call("graphics_surface.set_viewport");
    // The corners are unsigned 16-bit numbers here, so a negative coordinate
    // always fails the bound test.
    auto const ux1 = static_cast<std::uint16_t>(x1);
    auto const uy1 = static_cast<std::uint16_t>(y1);
    auto const ux2 = static_cast<std::uint16_t>(x2);
    auto const uy2 = static_cast<std::uint16_t>(y2);
    // A coordinate of -1 has become 65535 and fails against 639 or 349. Refusing equal coordinates
    // keeps both spans at 1 or more.
    if (uy1 == uy2 || std::max(uy1, uy2) > raster_height - 1 || ux1 == ux2 || std::max(ux1, ux2) > raster_width - 1)
        refuse_call("graphics_surface.set_viewport");

    // Comes after the tests, so a refused call keeps the old viewport. It also zeroes the origin,
    // which an absolute viewport leaves at 0.
    reset_viewport();
    m_view_top = static_cast<std::int16_t>(std::min(uy1, uy2));
    m_view_bottom = static_cast<std::int16_t>(std::max(uy1, uy2));
    m_view_left = static_cast<std::int16_t>(std::min(ux1, ux2));
    m_view_right = static_cast<std::int16_t>(std::max(ux1, ux2));
    m_view_absolute = mode == CoordinateMode::absolute;
    if (!m_view_absolute) {
        m_origin_x = m_view_left;
        m_origin_y = m_view_top;
    }

    if (fill_colour != omitted) {
        fill_rectangle(m_view_left, m_view_top, m_view_right, m_view_bottom, drawing_colour(fill_colour));
        note_pixels_changed(viewport_rect());
    }
    if (border_colour != omitted) {
        // The outline lies one pixel outside the viewport, clipped to the screen.
        std::uint8_t const colour = drawing_colour(border_colour);
        // These may lie off the raster: a viewport starting at column 0 gives left = -1, so the
        // top and bottom edges start at column 0 and the left edge is not drawn.
        int const left = m_view_left - 1;
        int const top = m_view_top - 1;
        int const right = m_view_right + 1;
        int const bottom = m_view_bottom + 1;
        for (int x = std::max(left, 0); x <= std::min(right, raster_width - 1); ++x) {
            if (top >= 0)
                put_pixel(x, top, colour);
            if (bottom < raster_height)
                put_pixel(x, bottom, colour);
        }
        for (int y = std::max(top, 0); y <= std::min(bottom, raster_height - 1); ++y) {
            if (left >= 0)
                put_pixel(left, y, colour);
            if (right < raster_width)
                put_pixel(right, y, colour);
        }
        note_pixels_changed({ static_cast<std::int16_t>(std::max(left, 0)), static_cast<std::int16_t>(std::max(top, 0)),
            static_cast<std::int16_t>(std::min(right, raster_width - 1)),
            static_cast<std::int16_t>(std::min(bottom, raster_height - 1)) });
    }

    m_view_set = true;
    if (m_view_absolute) {
        // An absolute viewport clips, but a world window still spans the screen.
        m_span_x = raster_width - 1;
        m_span_y = raster_height - 1;
    } else {
        m_span_x = static_cast<std::int16_t>(m_view_right - m_view_left);
        m_span_y = static_cast<std::int16_t>(m_view_bottom - m_view_top);
    }
    // Needs the spans and the absolute flag set above.
    m_last_point = viewport_centre();
    if (m_window_active)
        fit_world_window();
    refresh_fast_mapping();
}

void GraphicsSurface::set_world_window(float x1, float y1, float x2, float y2, WorldYAxis y_axis)
{
    if (m_screen_mode != graphics_mode_640x350 || x1 == x2 || y1 == y2)
        refuse_call("graphics_surface.set_world_window");
    // Sorting makes the order of the corners irrelevant and both scales positive; the direction of
    // y comes from y_axis alone.
    m_world_x_min = std::min<double>(x1, x2);
    m_world_x_max = std::max<double>(x1, x2);
    m_world_y_min = std::min<double>(y1, y2);
    m_world_y_max = std::max<double>(y1, y2);
    m_window_active = true;
    m_window_y_down = y_axis == WorldYAxis::downward;
    fit_world_window();
    refresh_fast_mapping();
}

PixelPoint GraphicsSurface::map_point_plain(float x, float y) const
{
    Extended px;
    Extended py;
    if (m_window_active) {
        // The difference and the product keep a 64-bit significand; rounding
        // the product to double first would move exact halves (world x = 320
        // lands on column 320 only this way).
        Extended const scale_x { m_scale_x };
        Extended const scale_y { m_scale_y };
        px = (Extended { x } - Extended { m_world_x_min }) * scale_x;
        py = m_window_y_down ? (Extended { y } - Extended { m_world_y_min }) * scale_y
                             : (Extended { m_world_y_max } - Extended { y }) * scale_y;
    } else {
        px = x;
        py = y;
    }
    // The origin is added after rounding, and ties go to even: 0.5 with origin 1 gives 0 + 1 = 1,
    // where rounding 1.5 would give 2.
    return { offset_by(round_to_int16(px), m_origin_x), offset_by(round_to_int16(py), m_origin_y) };
}

// When one coordinate of a new pair is unsure, both points come here, and each gets its own try at
// the double path before falling back to Extended.
PixelPoint GraphicsSurface::map_point_apart(float x, float y) const
{
    return map_point(x, y);
}

void GraphicsSurface::refuse_plot()
{
    refuse_call("graphics_surface.plot_point");
}

void GraphicsSurface::reinitialise(std::int16_t rows)
{
    m_pixels.fill(0);
    m_palette = default_palette;
    m_text_columns = text_grid_columns;
    m_text_rows = rows;
    m_cell_height = rows == short_cell_rows ? short_cell_height : tall_cell_height;
    m_scroll_top = 1;
    // Rows count from 1, so the last one stays outside the scroll region: 24 of 25, or 42 of 43.
    m_scroll_bottom = static_cast<std::int16_t>(rows - 1);
    if (m_cursor)
        *m_cursor = TextCursor { 1, 1 };
    reset_viewport();
    // Must be cleared before refresh_fast_mapping, which picks its axes by this flag.
    m_window_active = false;
    refresh_fast_mapping();
    note_pixels_changed(whole_raster);
}

// If this is left out after a change, map_point_fast goes on using the old axes and disagrees with
// map_point_plain.
void GraphicsSurface::refresh_fast_mapping()
{
    if (m_window_active) {
        m_fast_x = { m_world_x_min, m_scale_x, offset_rounder(m_origin_x) };
        // For an upward axis with maximum 10 and scale 2, y = 4 gives (4 - 10) * -2 = 12, the same
        // as (10 - 4) * 2.
        m_fast_y = m_window_y_down ? AxisMapping { m_world_y_min, m_scale_y, offset_rounder(m_origin_y) }
                                   : AxisMapping { m_world_y_max, -m_scale_y, offset_rounder(m_origin_y) };
    } else {
        m_fast_x = { 0, 1, offset_rounder(m_origin_x) };
        m_fast_y = { 0, 1, offset_rounder(m_origin_y) };
    }
    m_fast_point = point_mapping(m_fast_x, m_fast_y);
}

PixelRect GraphicsSurface::viewport_rect() const
{
    if (!m_view_set)
        return whole_raster;
    return { m_view_left, m_view_top, m_view_right, m_view_bottom };
}

// Does not rebuild the fast axes; both callers do so once their other changes are made.
void GraphicsSurface::reset_viewport()
{
    mapping_changed();
    m_view_left = 0;
    m_view_top = 0;
    m_view_right = raster_width - 1;
    m_view_bottom = raster_height - 1;
    m_view_set = false;
    m_view_absolute = false;
    m_origin_x = 0;
    m_origin_y = 0;
    m_span_x = raster_width - 1;
    m_span_y = raster_height - 1;
    m_last_point = viewport_centre();
}

void GraphicsSurface::fit_world_window()
{
    // Computed once per window or viewport change, never per point.
    mapping_changed();
    // The span is the last pixel's offset, so the world maximum lands on the far edge: span 639
    // over a world width of 1278 gives 0.5, and 1278 * 0.5 = 639. The divisor is not zero, since
    // set_world_window refuses equal coordinates.
    m_scale_x = static_cast<double>(
        static_cast<Extended>(m_span_x) / (Extended { m_world_x_max } - Extended { m_world_x_min }));
    m_scale_y = static_cast<double>(
        static_cast<Extended>(m_span_y) / (Extended { m_world_y_max } - Extended { m_world_y_min }));
}

PixelPoint GraphicsSurface::viewport_centre() const
{
    // An absolute viewport takes the centre of the screen, (320, 175), wherever its own rectangle
    // lies.
    if (m_view_absolute)
        return { (raster_width - 1 + 1) / 2, (raster_height - 1 + 1) / 2 };
    // Columns 100 to 300 have span 200, so the centre is 100 + 201 / 2 = 200 in integer division.
    return { static_cast<std::int16_t>(m_view_left + (m_span_x + 1) / 2),
        static_cast<std::int16_t>(m_view_top + (m_span_y + 1) / 2) };
}

// Both edges are inclusive, hence the + 1 on the right. Nothing is clipped or counted here:
// callers pass bounds inside the raster and report the change themselves.
void GraphicsSurface::fill_rectangle(int left, int top, int right, int bottom, std::uint8_t colour)
{
    for (int y = top; y <= bottom; ++y) {
        auto const row = m_pixels.begin() + y * raster_width;
        std::fill(row + left, row + right + 1, colour);
    }
}

}  // namespace display
