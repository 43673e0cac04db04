// StarField: the two-layer drifting star field and its random source.
//
// Stars 1, 3, ..., 79 are the fast layer (colour 15), stars 2, 4, ..., 80 the
// slow one (colour 8, half the drift); star 81 is scattered once and never
// moves. One pair moves per main-loop iteration, so the field advances in
// sweeps of 40 iterations, and every 14 sweeps the drift changes to a new
// random direction and speed. All drawing goes through plot_point in world
// units.
#pragma once

#include "display/fast_numeric.h"
#include "display/graphics_surface.h"
#include "display/precondition.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace intro {

class StarField {
public:
    // Creates a table of `count` singles, all 0.0, or gives nullptr when no
    // memory is left. Tests pass one that fails.
    using TableAllocator = std::unique_ptr<float[]> (*)(std::size_t count);
    static std::unique_ptr<float[]> allocate_table(std::size_t count);

    static constexpr std::uint32_t initial_random_state = 0x050000;
    // The tables' length: indices 0 to 81.
    static constexpr std::size_t kept_points = 82;
    // The sweep count at which the drift changes (and the count restarts at 1).
    static constexpr float sweeps_per_drift = 15.0f;

    explicit StarField(display::GraphicsSurface& surface, TableAllocator allocator = &allocate_table);

    void create_star_tables();
    // These need the tables (run-time error 5 without them).
    void scatter_stars();
    void move_star_pair();
    void draw_star_pair();
    // move_star_pair, then draw_star_pair when `go_on()` gives true (the
    // driver polls the keyboard between the two), the moved pair kept at
    // hand for the draw instead of read back from the tables: the same
    // pixels and state. Gives what go_on gave.
    template<class GoOn> bool move_and_draw_star_pair(GoOn const& go_on);
    void reroll_drift();
    // The next value of the field's random sequence, in [0, 1).
    float next_random();
    // Puts star `index` at (x, y), for tests that need a star on an exact
    // edge. Needs the tables (run-time error 5 without them or for an index
    // past their end).
    void place_star(std::size_t index, float x, float y);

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

    // round_to_int16(Extended { star_index } + 1), the slow star's index,
    // given `fast`, round_to_int16(star_index) as a table index: for a
    // whole index simply the next number, otherwise by the plain sum.
    static std::size_t slow_index(float star_index, std::size_t fast);

    // The star index's step in a move: two on, back to 1 when it passes the
    // last pair (`restarted`), and the pair's table indices.
    struct IndexStep {
        float star_index = 0.0f;
        bool restarted = false;
        std::size_t fast = 0;
        std::size_t slow = 0;

        friend bool operator==(IndexStep const&, IndexStep const&) = default;
    };
    // The step by the 64-bit sums and roundings.
    static IndexStep step_index_plain(float star_index, float star_count);
    // The same for a whole index below 32766, the intro's, where every sum
    // and rounding is exact in single precision; none for any other.
    static std::optional<IndexStep> step_index_fast(float star_index, float star_count);

private:
    static constexpr float world_width = 640.0f;
    static constexpr float world_height = 350.0f;
    static constexpr std::int16_t fast_colour = 15;
    static constexpr std::int16_t slow_colour = 8;
    static constexpr std::int16_t erase_colour = 0;

    std::size_t fast() const;
    std::size_t slow() const;
    // The pair's indices as move_star_pair worked them out, for
    // draw_star_pair, as long as the star index is still the one they came from.
    struct Pair {
        float star_index = -1.0f;
        std::size_t fast = 0;
        std::size_t slow = 0;
    };
    // What a move leaves for the draw: the pair's indices and places.
    struct Moved {
        std::size_t fast = 0;
        std::size_t slow = 0;
        float fast_x = 0.0f;
        float fast_y = 0.0f;
        float slow_x = 0.0f;
        float slow_y = 0.0f;
    };
    Moved move_pair();
    // The draw of a pair the move has just left.
    void draw_moved(Moved const& moved);
    // The pair worked out afresh, when the index is no longer the one the
    // move left.
    Pair pair_afresh() const;
    // The erase of a star that has just left the window; not inline, as it
    // is seldom needed.
    [[gnu::noinline]] void erase_at(float x, float y);
    // The drift change itself, once its sweep has come.
    void reroll_drift_now();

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
    Pair m_moved_pair;
    // Each star's pixel as it was last plotted, so that erasing it where it
    // was drawn needs no second mapping. Indexed like the tables.
    std::array<display::MappedPoint, kept_points> m_kept {};
};

// Called every iteration, and changes the drift once in 14 sweeps: the
// test inline.
inline void StarField::reroll_drift()
{
    if (m_sweep_count == sweeps_per_drift)
        reroll_drift_now();
}

// The pair's indices: used twice an iteration, so inline.
inline std::size_t StarField::fast() const
{
    return static_cast<std::size_t>(display::round_double_to_int16(m_star_index));
}

inline std::size_t StarField::slow() const
{
    return slow_index(m_star_index, fast());
}

inline std::optional<StarField::IndexStep> StarField::step_index_fast(float star_index, float star_count)
{
    float const index = star_index + 2.0f;
    if (!(index >= 0.0f && index < 32766.0f))
        return std::nullopt;
    // Through 32 bits: in this range the conversion cannot overflow, and
    // it costs fewer instructions than one straight to std::size_t.
    auto const whole = static_cast<std::size_t>(static_cast<std::int32_t>(index));
    if (static_cast<float>(static_cast<std::int32_t>(whole)) != index)
        return std::nullopt;
    // index + 1 is exact, and so is every comparison with a single.
    if (index > star_count || index + 1.0f > star_count)
        return IndexStep { 1.0f, true, 1, 2 };
    return IndexStep { index, false, whole, whole + 1 };
}

inline std::size_t StarField::slow_index(float star_index, std::size_t fast)
{
    // A whole index plus one is the next whole number; below 32767 that is
    // what the 64-bit sum rounds to. Any other index takes the plain sum.
    if (static_cast<float>(fast) == star_index && fast < 32767)
        return fast + 1;
    return static_cast<std::size_t>(display::round_to_int16(display::Extended { star_index } + 1));
}

// The main loop's two star steps are inline, so that the driver's
// iteration makes no calls on its usual way.

[[gnu::always_inline]] inline void StarField::move_star_pair()
{
    move_pair();
}

[[gnu::always_inline]] inline StarField::Moved StarField::move_pair()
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
    // The two indices always differ (the slow star's is the fast one's
    // plus one, and both stay within the tables), so these are what the
    // tables now hold.
    return { f, s, fast_x, fast_y, slow_x, slow_y };
}

inline void StarField::draw_star_pair()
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
    draw_moved({ f, s, m_star_x[f], m_star_y[f], m_star_x[s], m_star_y[s] });
}

inline void StarField::draw_moved(Moved const& moved)
{
    m_surface.plot_pair_keeping(moved.fast_x, moved.fast_y, fast_colour, m_kept[moved.fast], moved.slow_x, moved.slow_y,
        slow_colour, m_kept[moved.slow]);
}

template<class GoOn> [[gnu::always_inline]] inline bool StarField::move_and_draw_star_pair(GoOn const& go_on)
{
    Moved const moved = move_pair();
    if (!go_on())
        return false;
    draw_moved(moved);
    return true;
}

}  // namespace intro
