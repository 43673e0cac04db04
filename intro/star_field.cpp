#include "intro/star_field.h"

#include "display/fast_numeric.h"
#include "display/numeric.h"
#include "display/precondition.h"
#include "display/run_time_error.h"

#include <new>
#include <optional>

namespace intro {

namespace {

constexpr float world_width = 640.0f;
constexpr float world_height = 350.0f;
constexpr std::int16_t fast_colour = 15;
constexpr std::int16_t slow_colour = 8;
constexpr std::int16_t scatter_colour = 15;
constexpr std::int16_t erase_colour = 0;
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

void StarField::move_star_pair()
{
    BBS_EXPECTS(m_star_x && m_star_y, "star_field.move_star_pair");
    std::optional<IndexStep> const fast_step = step_index_fast(m_star_index, m_star_count);
    IndexStep const step = fast_step ? *fast_step : step_index_plain(m_star_index, m_star_count);
    m_star_index = step.star_index;
    if (step.restarted)
        m_sweep_count = m_sweep_count + 1.0f;
    std::size_t const f = step.fast;
    std::size_t const s = step.slow;
    m_moved_pair = { m_star_index, f, s };
    float* const x = m_star_x.get();
    float* const y = m_star_y.get();

    // The pair in locals while it moves: the tables are written once, at
    // the end (nothing in between reads them).
    float fast_x = x[f];
    float fast_y = y[f];
    float slow_x = x[s];
    float slow_y = y[s];

    m_surface.plot_pair(fast_x, fast_y, m_kept[f], slow_x, slow_y, m_kept[s], erase_colour);

    fast_x = fast_x + m_drift_x;
    fast_y = fast_y + m_drift_y;
    // Halving a single is exact, so each of these is still one rounding.
    slow_x = m_drift_x / 2.0f + slow_x;
    slow_y = m_drift_y / 2.0f + slow_y;

    // The eight edge tests, in this order, each exactly once. A test that
    // holds saves the star's whole position, brings the tested coordinate
    // back in and erases at the saved position; later tests see the result.
    auto const wrap_fast = [&](float& coordinate, float shift) {
        m_fast_saved_x = fast_x;
        m_fast_saved_y = fast_y;
        coordinate = coordinate + shift;
        erase_at(m_fast_saved_x, m_fast_saved_y);
    };
    auto const wrap_slow = [&](float& coordinate, float shift) {
        m_slow_saved_x = slow_x;
        m_slow_saved_y = slow_y;
        coordinate = coordinate + shift;
        erase_at(m_slow_saved_x, m_slow_saved_y);
    };
    if (fast_x > world_width)
        wrap_fast(fast_x, -world_width);
    if (fast_y > world_height)
        wrap_fast(fast_y, -world_height);
    if (slow_x > world_width)
        wrap_slow(slow_x, -world_width);
    if (slow_y > world_height)
        wrap_slow(slow_y, -world_height);
    if (fast_x < 0.0f)
        wrap_fast(fast_x, world_width);
    if (fast_y < 0.0f)
        wrap_fast(fast_y, world_height);
    if (slow_x < 0.0f)
        wrap_slow(slow_x, world_width);
    if (slow_y < 0.0f)
        wrap_slow(slow_y, world_height);

    x[f] = fast_x;
    y[f] = fast_y;
    x[s] = slow_x;
    y[s] = slow_y;
}

StarField::Pair StarField::pair_afresh() const
{
    return { m_star_index, fast(), slow() };
}

void StarField::draw_star_pair()
{
    BBS_EXPECTS(m_star_x && m_star_y, "star_field.draw_star_pair");
    // The indices the move left, unless the index has changed since.
    std::size_t f = m_moved_pair.fast;
    std::size_t s = m_moved_pair.slow;
    if (m_moved_pair.star_index != m_star_index) [[unlikely]] {
        Pair const afresh = pair_afresh();
        f = afresh.fast;
        s = afresh.slow;
    }
    m_surface.plot_pair_keeping(
        m_star_x[f], m_star_y[f], fast_colour, m_kept[f], m_star_x[s], m_star_y[s], slow_colour, m_kept[s]);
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
