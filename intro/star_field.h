// StarField: the two-layer drifting star field and its random source.
//
// Stars 1, 3, ..., 79 are the fast layer (colour 15), stars 2, 4, ..., 80 the
// slow one (colour 8, half the drift); star 81 is scattered once and never
// moves. One pair moves per main-loop iteration, so the field advances in
// sweeps of 40 iterations, and every 14 sweeps the drift changes to a new
// random direction and speed. All drawing goes through plot_point in world
// units.
#pragma once

#include "display/graphics_surface.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace intro {

class StarField {
public:
    // Creates a table of `count` singles, all 0.0, or gives nullptr when no
    // memory is left. Tests pass one that fails.
    using TableAllocator = std::unique_ptr<float[]> (*)(std::size_t count);
    static std::unique_ptr<float[]> allocate_table(std::size_t count);

    static constexpr std::uint32_t initial_random_state = 0x050000;

    explicit StarField(display::GraphicsSurface& surface, TableAllocator allocator = &allocate_table);

    void create_star_tables();
    void scatter_stars();
    void move_star_pair();
    void draw_star_pair();
    void reroll_drift();
    // The next value of the field's random sequence, in [0, 1).
    float next_random();

    // State, for hosts and tests.
    float star_count() const { return m_star_count; }
    std::size_t table_size() const { return m_table_size; }
    float star_x(std::size_t index) const { return m_star_x[index]; }
    float star_y(std::size_t index) const { return m_star_y[index]; }
    float star_index() const { return m_star_index; }
    float drift_x() const { return m_drift_x; }
    float drift_y() const { return m_drift_y; }
    float sweep_count() const { return m_sweep_count; }
    std::uint32_t random_state() const { return m_random_state; }

private:
    std::size_t fast() const;
    std::size_t slow() const;

    display::GraphicsSurface& m_surface;
    TableAllocator m_allocator;

    float m_star_count = 0.0f;
    std::size_t m_table_size = 0;
    std::unique_ptr<float[]> m_star_x;
    std::unique_ptr<float[]> m_star_y;
    float m_star_index = 0.0f;
    float m_drift_x = 0.0f;
    float m_drift_y = 0.0f;
    float m_sweep_count = 0.0f;
    float m_fast_saved_x = 0.0f;
    float m_fast_saved_y = 0.0f;
    float m_slow_saved_x = 0.0f;
    float m_slow_saved_y = 0.0f;
    std::uint32_t m_random_state = initial_random_state;
};

}  // namespace intro
