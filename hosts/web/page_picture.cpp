/*
 * Turns the raster into two RGBA pictures, one at raster size and one scaled, and redraws only
 * what differs from the previous call. An update compares the raster with the kept copy tile by
 * tile, joins changed neighbours in a tile row into runs, draws each run into both pictures and
 * records its rectangles. The rectangle lists describe the latest update only, so they must be
 * read before the next one.
 */
#include "hosts/web/page_picture.h"

#include <algorithm>
#include <cstring>

namespace hosts::web {

ColourTable rgba_colour_table(display::Palette const& palette)
{
    ColourTable table {};
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Red lands in the lowest byte and alpha is always opaque: red 0xFF, green 0x80, blue 0
        // gives 0xFF0080FF.
        table[i] = 0xFF00'0000u | std::uint32_t { palette[i].blue } << 16 | std::uint32_t { palette[i].green } << 8
            | std::uint32_t { palette[i].red };
    }
    return table;
}

PagePicture::PagePicture()
    : m_raster_rgba(static_cast<std::size_t>(display::raster_width) * display::raster_height)
{
    // One rectangle per tile is the upper bound, so the lists never reallocate during an update.
    m_raster_rects.reserve(static_cast<std::size_t>(tile_columns) * tile_rows);
    m_screen_rects.reserve(static_cast<std::size_t>(tile_columns) * tile_rows);
}

void PagePicture::set_size(Size size, Size largest, ScaleFilter filter)
{
    m_size = { std::max(size.width, 0), std::max(size.height, 0) };
    // The window's sharp filter (or its crt look), prescale bound and all.
    m_scaler.set_up(m_size, filter, largest);
    m_screen_rgba.assign(static_cast<std::size_t>(m_size.width) * static_cast<std::size_t>(m_size.height), 0);
    // The buffer is blank now, and tiles equal to the kept raster would otherwise stay blank.
    invalidate();
}

void PagePicture::update(display::Raster const& raster, ColourTable const& colours)
{
    m_raster_rects.clear();
    m_screen_rects.clear();
    // An empty optional differs from every table, which is how invalidation works. A palette
    // change alters pixels whose raster bytes stay equal, so it also redraws everything.
    bool const everything = m_last_colours != colours;
    std::size_t const pitch = static_cast<std::size_t>(m_size.width) * sizeof(std::uint32_t);
    // Everything at once; the tiles then only name the rectangles.
    if (everything)
        m_scaler.draw(raster, colours, m_screen_rgba.data(), pitch);
    for (int tile_row = 0; tile_row < tile_rows; ++tile_row) {
        int const y = tile_row * tile_size;
        // The last row may be cut short: with 350 lines, row 21 starts at 336 and is 14 high.
        int const height = std::min(tile_size, display::raster_height - y);
        // Which tiles of this row changed.
        bool changed[tile_columns] = {};
        for (int line = y; line < y + height; ++line) {
            std::size_t const row = static_cast<std::size_t>(line) * display::raster_width;
            for (int tile = 0; tile < tile_columns; ++tile) {
                int const x = tile * tile_size;
                auto const bytes = static_cast<std::size_t>(std::min(tile_size, display::raster_width - x));
                std::size_t const at = row + static_cast<std::size_t>(x);
                changed[tile] = changed[tile] || everything || std::memcmp(&raster[at], &m_last[at], bytes) != 0;
            }
        }
        // Runs of changed tiles, one rectangle each.
        for (int tile = 0; tile < tile_columns;) {
            if (!changed[tile]) {
                ++tile;
                continue;
            }
            int end = tile;
            while (end < tile_columns && changed[end])
                ++end;
            int const x = tile * tile_size;
            Rect const raster_rect { x, y, std::min(end * tile_size, display::raster_width) - x, height };
            m_raster_rects.push_back(raster_rect);
            // The corners are inclusive: changed tiles 2 to 4 give x 32, width 48 and right edge
            // 79.
            display::PixelRect const changed_pixels { static_cast<std::int16_t>(raster_rect.x),
                static_cast<std::int16_t>(raster_rect.y),
                static_cast<std::int16_t>(raster_rect.x + raster_rect.width - 1),
                static_cast<std::int16_t>(raster_rect.y + raster_rect.height - 1) };
            picture::expand_region(raster, colours,
                m_raster_rgba.data() + static_cast<std::size_t>(y) * display::raster_width
                    + static_cast<std::size_t>(x),
                display::raster_width * sizeof(std::uint32_t), changed_pixels);
            Rect const screen_rect = everything
                ? m_scaler.reach(changed_pixels)
                : m_scaler.draw_region(raster, colours, m_screen_rgba.data(), pitch, changed_pixels);
            // Empty rectangles are dropped, so entries of the two lists need not pair up by index.
            if (screen_rect.width > 0 && screen_rect.height > 0)
                m_screen_rects.push_back(screen_rect);
            tile = end;
        }
    }
    // Copied only after the loops, which still compare against the old raster.
    m_last = raster;
    m_last_colours = colours;
}

}  // namespace hosts::web
