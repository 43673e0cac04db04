#include "intro/star_field.h"

#include "display/fast_numeric.h"
#include "display/numeric.h"
#include "display/precondition.h"
#include "display/run_time_error.h"

#include <new>
#include <optional>

namespace intro {

namespace {

constexpr std::int16_t scatter_colour = 15;
// The stars that move, in pairs: 1 to 80 (81 only is scattered).
constexpr float moving_stars = 80.0f;
// The drift of the first sweeps, across and up, in world units per move.
constexpr float starting_drift = -25.0f;
// A new drift component is the difference of two draws, each scaled by this.
constexpr float drift_draw_scale = 20.0f;
// The random sequence: a 24-bit linear congruential generator.
constexpr std::uint64_t random_multiplier = 0xFD43FD;
constexpr std::uint64_t random_increment = 0xC39EC3;
constexpr std::uint32_t random_mask = 0xFFFFFF;
constexpr float random_range = 16777216.0f;  // 2^24

}  // namespace

std::unique_ptr<float[]> StarField::allocate_table(std::size_t count)
{
    return std::unique_ptr<float[]>(new (std::nothrow) float[count]());
}

StarField::StarField(display::GraphicsSurface& surface, TableAllocator allocator)
    : m_surface(surface)
    , m_allocator(allocator)
{
}

void StarField::create_star_tables()
{
    m_star_count = moving_stars;
    // Indices 0 to round(star_count + 1): 82 singles per table.
    auto const size = static_cast<std::size_t>(display::round_to_int16(display::Extended { m_star_count } + 1)) + 1;
    auto star_x = m_allocator(size);
    if (!star_x)
        display::fail_out_of_memory("star_field.create_star_tables");
    auto star_y = m_allocator(size);
    if (!star_y)
        display::fail_out_of_memory("star_field.create_star_tables");
    BBS_EXPECTS(size <= kept_points, "star_field.create_star_tables");
    m_star_x = std::move(star_x);
    m_star_y = std::move(star_y);
    m_table_size = size;
}

void StarField::scatter_stars()
{
    BBS_EXPECTS(m_star_x && m_star_y, "star_field.scatter_stars");
    using display::Extended;
    // The condition is tested after each pass, so the body runs at least once.
    do {
        m_star_index = m_star_index + 2.0f;
        std::size_t const f = fast();
        std::size_t const s = slow();
        m_star_x[f] = next_random() * world_width;
        m_star_y[f] = next_random() * world_height;
        m_surface.plot_point_keeping(m_star_x[f], m_star_y[f], scatter_colour, m_kept[f]);
        m_star_x[s] = next_random() * world_width;
        m_star_y[s] = next_random() * world_height;
        m_surface.plot_point_keeping(m_star_x[s], m_star_y[s], scatter_colour, m_kept[s]);
    } while (!(Extended { m_star_index } + 1 == Extended { m_star_count } + 1
        || Extended { m_star_index } == Extended { m_star_count } + 1));
    m_drift_x = starting_drift;
    m_drift_y = starting_drift;
}

StarField::IndexStep StarField::step_index_plain(float star_index, float star_count)
{
    using display::Extended;
    IndexStep step;
    step.star_index = star_index + 2.0f;
    step.restarted = step.star_index > star_count || Extended { step.star_index } + 1 > Extended { star_count };
    if (step.restarted)
        step.star_index = 1.0f;
    step.fast = static_cast<std::size_t>(display::round_to_int16(Extended { step.star_index }));
    step.slow = static_cast<std::size_t>(display::round_to_int16(Extended { step.star_index } + 1));
    return step;
}

void StarField::erase_at(float x, float y)
{
    m_surface.plot_point(x, y, erase_colour);
}

StarField::Pair StarField::pair_afresh() const
{
    return { m_star_index, fast(), slow() };
}

void StarField::reroll_drift_now()
{
    // Each draw is held as a single before the sums are formed.
    float const a = next_random() * drift_draw_scale;
    float const b = next_random() * drift_draw_scale;
    float const c = next_random() * -drift_draw_scale;
    float const d = next_random() * -drift_draw_scale;
    m_drift_y = b + c;
    m_drift_x = a + d;
    m_sweep_count = 1.0f;
}

void StarField::place_star(std::size_t index, float x, float y)
{
    BBS_EXPECTS(m_star_x && m_star_y && index < m_table_size, "star_field.place_star");
    m_star_x[index] = x;
    m_star_y[index] = y;
}

float StarField::next_random()
{
    // Only the low 24 bits of the product matter; 64-bit arithmetic keeps it exact.
    m_random_state = static_cast<std::uint32_t>(
        (std::uint64_t { m_random_state } * random_multiplier + random_increment) & random_mask);
    // Exact: the state has at most 24 significant bits.
    return static_cast<float>(m_random_state) / random_range;
}

}  // namespace intro
