// GraphicsSurface: the one display surface of the intro.
//
// A 640x350 raster of colour numbers (0..15) in plain memory, with the
// palette, the text-grid size, the viewport and the world window of the
// 640x350 16-colour graphics mode. Every pixel write lands in `pixels()` at
// once; a host shows that memory however it likes.
//
// Refused arguments throw RunTimeError 5 and leave the surface unchanged.
#pragma once

#include "display/dirty_region.h"
#include "display/extended.h"
#include "display/fast_numeric.h"
#include "display/palette.h"

#include <array>
#include <bit>
#include <cstdint>
#include <optional>

namespace display {

inline constexpr int raster_width = 640;
inline constexpr int raster_height = 350;

// The one graphics mode this layer offers: 640x350 in 16 colours.
inline constexpr std::int16_t graphics_mode_640x350 = 9;

// The two text grids of the mode: 80 columns of cells 8 pixels wide, and
// 25 rows of cells 14 pixels tall or 43 rows of cells 8 pixels tall.
inline constexpr std::int16_t text_grid_columns = 80;
inline constexpr std::int16_t text_cell_width = 8;
inline constexpr std::int16_t tall_cell_rows = 25;
inline constexpr std::int16_t tall_cell_height = 14;
inline constexpr std::int16_t short_cell_rows = 43;
inline constexpr std::int16_t short_cell_height = 8;

// "Argument left out" for the optional integer arguments.
inline constexpr std::int16_t omitted = -1;

using Raster = std::array<std::uint8_t, raster_width * raster_height>;

inline constexpr PixelRect whole_raster { 0, 0, raster_width - 1, raster_height - 1 };

struct PixelPoint {
    std::int16_t x = 0;
    std::int16_t y = 0;

    friend bool operator==(PixelPoint, PixelPoint) = default;
};

// A world point as plot_point mapped it, kept by a caller that plots the
// same point again (a star erased where it was drawn): the next plot of that
// very point (the same bits) takes the pixel from here, as long as the world
// window and the viewport are still the ones it was mapped under.
struct MappedPoint {
    std::uint32_t x_bits = 0;
    std::uint32_t y_bits = 0;
    PixelPoint pixel;
    // Where the pixel lies in the raster (y * raster_width + x) when it is
    // inside the viewport, or outside_view: the viewport is part of the
    // mapping, so this holds as long as the mapping does.
    std::int32_t raster_offset = outside_view;
    // The surface's mapping it was made under; 0: nothing kept yet.
    std::uint64_t mapping = 0;

    static constexpr std::int32_t outside_view = -1;
};

// A point's two coordinates' bits in one number, x in the low half, and
// the same of a kept mapping: the kept point is the same point exactly when
// the two are equal, so one comparison tests both coordinates.
inline std::uint64_t point_bits(float x, float y)
{
    return std::uint64_t { std::bit_cast<std::uint32_t>(x) } | std::uint64_t { std::bit_cast<std::uint32_t>(y) } << 32;
}
inline std::uint64_t point_bits(MappedPoint const& kept)
{
    return std::uint64_t { kept.x_bits } | std::uint64_t { kept.y_bits } << 32;
}

// The text cursor. It belongs to the text console; the surface moves it when
// it resets the text grid or clears the whole screen.
struct TextCursor {
    std::int16_t row = 1;
    std::int16_t column = 1;

    friend bool operator==(TextCursor, TextCursor) = default;
};

enum class CoordinateMode : bool { relative, absolute };
enum class WorldYAxis : bool { upward, downward };

class GraphicsSurface {
public:
    GraphicsSurface() = default;
    GraphicsSurface(GraphicsSurface const&) = delete;
    GraphicsSurface& operator=(GraphicsSurface const&) = delete;

    // Operations.
    void set_screen_mode(std::int16_t mode);
    void clear_screen();
    void set_text_size(std::int16_t columns, std::int16_t rows);
    void set_viewport(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
        std::int16_t fill_colour = omitted, std::int16_t border_colour = omitted,
        CoordinateMode mode = CoordinateMode::relative);
    void set_world_window(float x1, float y1, float x2, float y2, WorldYAxis y_axis = WorldYAxis::upward);
    void plot_point(float x, float y, std::int16_t colour);
    // plot_point, and `kept` holds the point's mapping afterwards.
    void plot_point_keeping(float x, float y, std::int16_t colour, MappedPoint& kept);
    // plot_point, taking the pixel from `kept` when it holds this point's
    // mapping under the present world window and viewport.
    void plot_point(float x, float y, std::int16_t colour, MappedPoint const& kept);

    // Two plot_point_keeping calls in a row, the first point first, as the
    // star field draws its pairs: the same pixels, last point, counts and
    // kept mappings, with both points mapped before either pixel is
    // written.
    void plot_pair_keeping(float x1, float y1, std::int16_t colour1, MappedPoint& kept1, float x2, float y2,
        std::int16_t colour2, MappedPoint& kept2);
    // Two plot_point calls with kept mappings in a row, in one colour, as
    // the star field erases its pairs; the same way.
    void plot_pair(float x1, float y1, MappedPoint const& kept1, float x2, float y2, MappedPoint const& kept2,
        std::int16_t colour);

    // The world-to-pixel mapping that plot_point uses, origin included.
    PixelPoint map_point(float x, float y) const;
    // The same mapping by the Extended arithmetic alone; map_point takes
    // map_point_fast where that is sure to agree.
    PixelPoint map_point_plain(float x, float y) const;
    // The mapping in double (map_axis of fast_numeric.h on each axis, the
    // axes as the present world window and viewport give them), or none
    // where that is not sure to agree with map_point_plain.
    std::optional<PixelPoint> map_point_fast(float x, float y) const;

    // The text console registers its cursor here so that the surface can
    // move it; without one, cursor moves are simply not done.
    void attach_text_cursor(TextCursor* cursor) { m_cursor = cursor; }
    void set_foreground_colour(std::uint8_t colour) { m_foreground_colour = colour; }

    // The raster: pixel (x, y) is pixels()[y * raster_width + x].
    Raster const& pixels() const { return m_pixels; }
    std::uint8_t pixel(int x, int y) const { return m_pixels[static_cast<std::size_t>(y * raster_width + x)]; }
    // Raw access for the text console, which paints cells straight into the raster.
    Raster& raster_for_text() { return m_pixels; }

    // A counter that changes whenever any pixel may have changed; hosts use it
    // to skip uploading an unchanged picture.
    std::uint64_t change_count() const { return m_change_count; }
    // Counts a change of the pixels in `rect` (the raster's bounds included),
    // for the change count and the attached dirty region.
    void note_pixels_changed(PixelRect rect)
    {
        ++m_change_count;
        if (m_dirty)
            m_dirty->add(rect);
    }
    // Every pixel write from now on adds its pixels to `region` (none: no
    // record is kept). The region stays the caller's.
    void attach_dirty_region(DirtyRegion* region)
    {
        m_dirty = region;
        if (m_dirty)
            m_dirty->add_everything();
    }

    // Fields.
    std::int16_t screen_mode() const { return m_screen_mode; }
    Palette const& palette() const { return m_palette; }
    std::int16_t text_columns() const { return m_text_columns; }
    std::int16_t text_rows() const { return m_text_rows; }
    std::int16_t cell_height() const { return m_cell_height; }
    std::int16_t scroll_top() const { return m_scroll_top; }
    std::int16_t scroll_bottom() const { return m_scroll_bottom; }
    std::uint8_t foreground_colour() const { return m_foreground_colour; }
    std::uint8_t background_colour() const { return m_background_colour; }
    std::int16_t view_left() const { return m_view_left; }
    std::int16_t view_top() const { return m_view_top; }
    std::int16_t view_right() const { return m_view_right; }
    std::int16_t view_bottom() const { return m_view_bottom; }
    bool view_set() const { return m_view_set; }
    bool view_absolute() const { return m_view_absolute; }
    std::int16_t origin_x() const { return m_origin_x; }
    std::int16_t origin_y() const { return m_origin_y; }
    std::int16_t span_x() const { return m_span_x; }
    std::int16_t span_y() const { return m_span_y; }
    bool window_active() const { return m_window_active; }
    bool window_y_down() const { return m_window_y_down; }
    double world_x_min() const { return m_world_x_min; }
    double world_x_max() const { return m_world_x_max; }
    double world_y_min() const { return m_world_y_min; }
    double world_y_max() const { return m_world_y_max; }
    double scale_x() const { return m_scale_x; }
    double scale_y() const { return m_scale_y; }
    PixelPoint last_point() const { return m_last_point; }

private:
    [[noreturn]] static void refuse_plot();
    // plot_point once the point is mapped.
    void plot_pixel(PixelPoint point, std::int16_t colour);
    bool in_view(PixelPoint point) const
    {
        return point.x >= m_view_left && point.x <= m_view_right && point.y >= m_view_top && point.y <= m_view_bottom;
    }
    // The point's raster offset, or MappedPoint::outside_view: what a kept
    // mapping holds.
    std::int32_t view_offset(PixelPoint point) const
    {
        return in_view(point) ? point.y * raster_width + point.x : MappedPoint::outside_view;
    }
    // plot_pixel of `first`, then of `second`, given their view_offset.
    void plot_offsets(PixelPoint first, std::int32_t first_offset, std::int16_t first_colour, PixelPoint second,
        std::int32_t second_offset, std::int16_t second_colour);
    // Any change to what map_point reads (the viewport's origin, the world
    // window) makes every MappedPoint kept so far stale.
    void mapping_changed() { ++m_mapping_generation; }
    // map_point, not inline: the rare way of the pair plots.
    PixelPoint map_point_apart(float x, float y) const;
    // Works out the axes map_point_fast uses; after every change to the
    // origin or the world window.
    void refresh_fast_mapping();
    // The offset is added in 32 bits and the result saturated, so a point
    // far outside the window can never wrap around into the viewport.
    static std::int16_t offset_by(std::int16_t value, std::int16_t origin)
    {
        int const sum = value + origin;
        return static_cast<std::int16_t>(sum < -32768 ? -32768 : sum > 32767 ? 32767 : sum);
    }
    // What clear_screen and the viewport fill change.
    PixelRect viewport_rect() const;
    void reinitialise(std::int16_t rows);
    void reset_viewport();
    void fit_world_window();
    PixelPoint viewport_centre() const;
    void fill_rectangle(int left, int top, int right, int bottom, std::uint8_t colour);
    void put_pixel(int x, int y, std::uint8_t colour)
    {
        m_pixels[static_cast<std::size_t>(y * raster_width + x)] = colour;
    }

    Raster m_pixels {};
    Palette m_palette = default_palette;
    TextCursor* m_cursor = nullptr;
    DirtyRegion* m_dirty = nullptr;
    std::uint64_t m_change_count = 0;

    // The start-up text screen: mode 0, 80x25.
    std::int16_t m_screen_mode = 0;
    std::int16_t m_text_columns = 80;
    std::int16_t m_text_rows = 25;
    std::int16_t m_cell_height = 14;
    std::int16_t m_scroll_top = 1;
    std::int16_t m_scroll_bottom = 24;
    std::uint8_t m_foreground_colour = 15;
    std::uint8_t m_background_colour = 0;

    std::int16_t m_view_left = 0;
    std::int16_t m_view_top = 0;
    std::int16_t m_view_right = raster_width - 1;
    std::int16_t m_view_bottom = raster_height - 1;
    bool m_view_set = false;
    bool m_view_absolute = false;
    std::int16_t m_origin_x = 0;
    std::int16_t m_origin_y = 0;
    std::int16_t m_span_x = raster_width - 1;
    std::int16_t m_span_y = raster_height - 1;

    bool m_window_active = false;
    bool m_window_y_down = false;
    double m_world_x_min = 0;
    double m_world_x_max = 0;
    double m_world_y_min = 0;
    double m_world_y_max = 0;
    double m_scale_x = 0;
    double m_scale_y = 0;
    std::uint64_t m_mapping_generation = 1;
    // No world window, no origin: the pixel is the nearest integer.
    AxisMapping m_fast_x { 0, 1, offset_rounder(0) };
    AxisMapping m_fast_y { 0, 1, offset_rounder(0) };
    // The two side by side, for the pair plots.
    PointMapping m_fast_point;

    PixelPoint m_last_point { 320, 175 };
};

// The drawing colour that plot_point and the viewport fill and border use:
// 0..15 as they are, 16..255 as 15. Other values are taken by their low
// byte first, so every value gives a colour of the palette.
inline std::uint8_t drawing_colour(std::int16_t colour)
{
    auto const low_byte = static_cast<std::uint8_t>(static_cast<std::uint16_t>(colour) & 0xFF);
    return low_byte > 15 ? std::uint8_t { 15 } : low_byte;
}

// The operations of the main loop are inline: the star field plots a pair
// twice per iteration, and a single point where a star leaves the window.

inline std::optional<PixelPoint> GraphicsSurface::map_point_fast(float x, float y) const
{
    bool sure = true;
    std::int16_t const px = map_axis(x, m_fast_x, sure);
    std::int16_t const py = map_axis(y, m_fast_y, sure);
    if (!sure)
        return std::nullopt;
    return PixelPoint { px, py };
}

inline PixelPoint GraphicsSurface::map_point(float x, float y) const
{
    std::optional<PixelPoint> const fast = map_point_fast(x, y);
    return fast ? *fast : map_point_plain(x, y);
}

inline void GraphicsSurface::plot_point(float x, float y, std::int16_t colour)
{
    if (m_screen_mode != graphics_mode_640x350)
        refuse_plot();
    plot_pixel(map_point(x, y), colour);
}

inline void GraphicsSurface::plot_point_keeping(float x, float y, std::int16_t colour, MappedPoint& kept)
{
    if (m_screen_mode != graphics_mode_640x350)
        refuse_plot();
    PixelPoint const point = map_point(x, y);
    kept = { std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(y), point, view_offset(point),
        m_mapping_generation };
    plot_pixel(point, colour);
}

inline void GraphicsSurface::plot_point(float x, float y, std::int16_t colour, MappedPoint const& kept)
{
    if (m_screen_mode != graphics_mode_640x350)
        refuse_plot();
    bool const same = kept.mapping == m_mapping_generation && kept.x_bits == std::bit_cast<std::uint32_t>(x)
        && kept.y_bits == std::bit_cast<std::uint32_t>(y);
    plot_pixel(same ? kept.pixel : map_point(x, y), colour);
}

inline void GraphicsSurface::plot_pair_keeping(float x1, float y1, std::int16_t colour1, MappedPoint& kept1, float x2,
    float y2, std::int16_t colour2, MappedPoint& kept2)
{
    if (m_screen_mode != graphics_mode_640x350)
        refuse_plot();
    TwoPixels const mapped = map_two_points(x1, y1, x2, y2, m_fast_point);
    PixelPoint first { mapped.x1, mapped.y1 };
    PixelPoint second { mapped.x2, mapped.y2 };
    if (!mapped.sure) [[unlikely]] {
        first = map_point_apart(x1, y1);
        second = map_point_apart(x2, y2);
    }
    std::int32_t const first_offset = view_offset(first);
    std::int32_t const second_offset = view_offset(second);
    kept1 = { std::bit_cast<std::uint32_t>(x1), std::bit_cast<std::uint32_t>(y1), first, first_offset,
        m_mapping_generation };
    kept2 = { std::bit_cast<std::uint32_t>(x2), std::bit_cast<std::uint32_t>(y2), second, second_offset,
        m_mapping_generation };
    plot_offsets(first, first_offset, colour1, second, second_offset, colour2);
}

inline void GraphicsSurface::plot_pair(
    float x1, float y1, MappedPoint const& kept1, float x2, float y2, MappedPoint const& kept2, std::int16_t colour)
{
    if (m_screen_mode != graphics_mode_640x350)
        refuse_plot();
    // Each test as a number, so that the four of them cost one branch.
    auto const holds = [this](MappedPoint const& kept, float x, float y) {
        return static_cast<unsigned>(kept.mapping == m_mapping_generation)
            & static_cast<unsigned>(point_bits(kept) == point_bits(x, y));
    };
    PixelPoint first = kept1.pixel;
    PixelPoint second = kept2.pixel;
    std::int32_t first_offset = kept1.raster_offset;
    std::int32_t second_offset = kept2.raster_offset;
    if ((holds(kept1, x1, y1) & holds(kept2, x2, y2)) == 0) [[unlikely]] {
        if (holds(kept1, x1, y1) == 0) {
            first = map_point_apart(x1, y1);
            first_offset = view_offset(first);
        }
        if (holds(kept2, x2, y2) == 0) {
            second = map_point_apart(x2, y2);
            second_offset = view_offset(second);
        }
    }
    plot_offsets(first, first_offset, colour, second, second_offset, colour);
}

inline void GraphicsSurface::plot_offsets(PixelPoint first, std::int32_t first_offset, std::int16_t first_colour,
    PixelPoint second, std::int32_t second_offset, std::int16_t second_colour)
{
    // All bookkeeping before the two byte writes, which may alias any member.
    m_last_point = second;
    bool const first_in = first_offset >= 0;
    bool const second_in = second_offset >= 0;
    m_change_count += static_cast<unsigned>(first_in) + static_cast<unsigned>(second_in);
    if (m_dirty) {
        if (first_in)
            m_dirty->add_pixel(first.x, first.y);
        if (second_in)
            m_dirty->add_pixel(second.x, second.y);
    }
    std::uint8_t* const pixels = m_pixels.data();
    if (first_in)
        pixels[first_offset] = drawing_colour(first_colour);
    if (second_in)
        pixels[second_offset] = drawing_colour(second_colour);
}

inline void GraphicsSurface::plot_pixel(PixelPoint point, std::int16_t colour)
{
    m_last_point = point;
    if (in_view(point)) {
        // The bookkeeping first: a byte written into the raster may alias
        // any member, so what follows the write would have to wait for it.
        ++m_change_count;
        if (m_dirty)
            m_dirty->add_pixel(point.x, point.y);
        put_pixel(point.x, point.y, drawing_colour(colour));
    }
}

}  // namespace display
