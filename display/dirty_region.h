// DirtyRegion: what changed in the raster since a host last showed it.
//
// A small fixed list of pixel rectangles. A new rectangle that overlaps one
// in the list, or comes within `merge_gap` pixels of it, is merged into it
// (and the grown one into any other it now reaches); when the list is full
// the region becomes the whole raster. Nothing allocates, so the surface
// can add to it on every pixel write. A host that presents only what
// changed hands one to the surface (GraphicsSurface::attach_dirty_region),
// reads it when it presents and clears it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace display {

// A rectangle of pixels, bounds included.
struct PixelRect {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = -1;
    std::int16_t bottom = -1;

    friend bool operator==(PixelRect, PixelRect) = default;
};

class DirtyRegion {
public:
    static constexpr std::size_t capacity = 32;
    static constexpr int merge_gap = 4;

    bool empty() const { return !m_everything && m_count == 0; }
    // Whether the whole raster counts as changed.
    bool everything() const { return m_everything; }
    // The changed rectangles, none overlapping another; empty when
    // everything() holds.
    std::span<PixelRect const> rectangles() const { return { m_rectangles.data(), m_count }; }

    void clear()
    {
        m_count = 0;
        m_everything = false;
    }
    void add_everything()
    {
        m_count = 0;
        m_everything = true;
    }
    void add_pixel(int x, int y) { add({ narrow(x), narrow(y), narrow(x), narrow(y) }); }
    void add(PixelRect rect)
    {
        if (m_everything || rect.right < rect.left || rect.bottom < rect.top)
            return;
        // Most writes land inside a rectangle already there (a glyph cell,
        // a star erased and drawn again).
        for (std::size_t i = 0; i < m_count; ++i) {
            if (contains(m_rectangles[i], rect))
                return;
        }
        // Grow into every rectangle the new one reaches, until it reaches no more.
        for (std::size_t i = 0; i < m_count;) {
            if (near(m_rectangles[i], rect)) {
                rect = bounding(m_rectangles[i], rect);
                m_rectangles[i] = m_rectangles[--m_count];
                i = 0;
            } else {
                ++i;
            }
        }
        if (m_count == capacity) {
            add_everything();
            return;
        }
        m_rectangles[m_count++] = rect;
    }

private:
    static std::int16_t narrow(int value) { return static_cast<std::int16_t>(value); }
    static bool contains(PixelRect outer, PixelRect inner)
    {
        return outer.left <= inner.left && inner.right <= outer.right && outer.top <= inner.top
            && inner.bottom <= outer.bottom;
    }
    static bool near(PixelRect a, PixelRect b)
    {
        return a.left <= b.right + merge_gap && b.left <= a.right + merge_gap && a.top <= b.bottom + merge_gap
            && b.top <= a.bottom + merge_gap;
    }
    static PixelRect bounding(PixelRect a, PixelRect b)
    {
        return { a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
            a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom };
    }

    std::array<PixelRect, capacity> m_rectangles {};
    std::size_t m_count = 0;
    bool m_everything = false;
};

}  // namespace display
