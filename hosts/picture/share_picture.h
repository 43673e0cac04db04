// SharePicture: the raster as the headless outputs write it, in 32-bit
// colour, either as it is (640x350, one pixel per raster pixel) or scaled
// to a share size such as 1400x1050 with the window's sharp filter (whole
// factors with nearest neighbour, then one smooth step), so that a picture
// or a clip shows the 4:3 shape wherever it is posted. A share size of
// another shape (1920x1080) holds the largest 4:3 picture, centred on
// black, as a window of that size shows it. Header only; it borrows the
// window's scaler, which needs no SDL.
#pragma once

#include "display/graphics_surface.h"
#include "display/palette.h"
#include "hosts/picture/picture_scaler.h"

#include <cstdint>
#include <span>
#include <vector>

namespace hosts {

// The 4:3 share size (--scale 4:3): three lines per raster line, so only
// the width is smoothed.
inline constexpr picture::Size four_by_three_share_size { 1400, 1050 };

class SharePicture {
public:
    // Prepares for pictures of `size` (raster size: no scaling). Allocates.
    void set_up(picture::Size size, display::Palette const& palette)
    {
        m_size = size;
        m_colours = picture::argb_colour_table(palette);
        m_pixels.assign(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height), opaque_black);
        m_scaled = !(size == picture::Size { display::raster_width, display::raster_height });
        m_picture = { 0, 0, size.width, size.height };
        if (m_scaled) {
            m_picture = picture::picture_rect(size, picture::picture_shape(AspectMode::four_by_three));
            m_scaler.set_up({ m_picture.width, m_picture.height }, ScaleFilter::sharp);
        }
    }

    picture::Size size() const { return m_size; }
    // Where the raster's picture lies in it; the rest stays black.
    picture::Rect picture() const { return m_picture; }

    // The picture of `raster`: size().height rows of size().width
    // 0xAARRGGBB words.
    std::span<std::uint32_t const> draw(display::Raster const& raster)
    {
        std::size_t const pitch = static_cast<std::size_t>(m_size.width) * sizeof(std::uint32_t);
        if (m_scaled) {
            std::size_t const start = static_cast<std::size_t>(m_picture.y) * static_cast<std::size_t>(m_size.width)
                + static_cast<std::size_t>(m_picture.x);
            m_scaler.draw(raster, m_colours, m_pixels.data() + start, pitch);
        } else
            picture::expand_raster(raster, m_colours, m_pixels.data(), pitch);
        return m_pixels;
    }

private:
    static constexpr std::uint32_t opaque_black = 0xFF00'0000u;

    picture::Size m_size {};
    picture::Rect m_picture {};
    picture::ColourTable m_colours {};
    bool m_scaled = false;
    picture::PictureScaler m_scaler;
    std::vector<std::uint32_t> m_pixels;
};

}  // namespace hosts
