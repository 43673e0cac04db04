// GraphicsSurface: the one display surface of the intro.
//
// A 640x350 raster of colour numbers (0..15) in plain memory, with the
// palette, the text-grid size, the viewport and the world window of the
// 640x350 16-colour graphics mode. Every pixel write lands in `pixels()` at
// once; a host shows that memory however it likes.
//
// Refused arguments throw RunTimeError 5 and leave the surface unchanged.
#pragma once

#include "display/palette.h"

#include <array>
#include <cstdint>
#include <span>

namespace display {

inline constexpr int raster_width = 640;
inline constexpr int raster_height = 350;

// The one graphics mode this layer offers: 640x350 in 16 colours.
inline constexpr std::int16_t graphics_mode_640x350 = 9;

// "Argument left out" for the optional integer arguments.
inline constexpr std::int16_t omitted = -1;

using Raster = std::array<std::uint8_t, raster_width * raster_height>;

struct PixelPoint {
    std::int16_t x = 0;
    std::int16_t y = 0;

    friend bool operator==(PixelPoint, PixelPoint) = default;
};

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

    // The world-to-pixel mapping that plot_point uses, origin included.
    PixelPoint map_point(float x, float y) const;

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
    void note_pixels_changed() { ++m_change_count; }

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

    PixelPoint m_last_point { 320, 175 };
};

// The drawing colour that plot_point and the viewport fill and border use:
// 0..15 as they are, 16..255 as 15. Other values are taken by their low
// byte first, so every value gives a colour of the palette.
std::uint8_t drawing_colour(std::int16_t colour);

}  // namespace display
