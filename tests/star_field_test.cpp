// The star field: the random sequence, the scatter, the pair moves with
// their edge tests and the drift changes, checked against worked values down
// to the bit patterns of the singles (a build that changes the float
// semantics fails here).
#include "display/numeric.h"
#include "display/run_time_error.h"
#include "intro/star_field.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

using test_support::bits_of;

namespace {

struct StarFieldFixture : testing::Test {
    std::unique_ptr<display::GraphicsSurface> surface = test_support::intro_surface();
    intro::StarField field { *surface };

    void scatter()
    {
        field.create_star_tables();
        field.scatter_stars();
    }

    // One main-loop iteration of the field alone (no key, no banner).
    void iterate()
    {
        field.move_star_pair();
        field.draw_star_pair();
        field.reroll_drift();
    }
};

TEST(SlowIndex, IsTheIndexPlusOneRoundedAsThePlainSumRoundsIt)
{
    // The intro's whole indices, and the others: halves (where the sum's
    // tie goes to the even neighbour), tiny and negative ones, the top of
    // the 16-bit range.
    for (float const index : { 0.0f, -0.0f, 1.0f, 2.0f, 79.0f, 80.0f, 81.0f, 0.5f, 1.5f, 2.5f, 1e-30f, -1.0f, -0.5f,
             -3.5f, 32766.0f, 32767.0f, 32767.5f, 40000.0f }) {
        auto const fast = static_cast<std::size_t>(display::round_to_int16(display::Extended { index }));
        EXPECT_EQ(intro::StarField::slow_index(index, fast),
            static_cast<std::size_t>(display::round_to_int16(display::Extended { index } + 1)))
            << index;
    }
}

// The star index's step: the fast one answers for the intro's whole
// indices and gives exactly the plain step; anything else is left to the
// plain one.
TEST(StepIndex, TheFastStepIsThePlainStepWhereItAnswers)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        float index;
        float count;
        bool answered;
    };
    std::vector<Case> cases = {
        { 0.5f, 80.0f, false },
        { 1.5f, 80.0f, false },
        { -1.0f, 80.0f, true },
        { -3.0f, 80.0f, false },
        { -2.5f, 80.0f, false },
        { 1e-30f, 80.0f, true },
        { 32763.0f, 40000.0f, true },
        { 32764.0f, 40000.0f, false },
        { 40000.0f, 80.0f, false },
        { nan, 80.0f, false },
        { infinity, 80.0f, false },
        { -infinity, 80.0f, false },
        { 77.0f, nan, true },
        { 77.0f, 80.5f, true },
        { 78.0f, 80.5f, true },
        { 79.0f, 80.5f, true },
        { 0.0f, 0.0f, true },
        { -0.0f, 1.0f, true },
    };
    // Every index of the intro's sweeps and the scatter, and past them.
    for (int index = 0; index <= 90; ++index)
        cases.push_back({ static_cast<float>(index), 80.0f, true });
    for (Case const& c : cases) {
        std::optional<intro::StarField::IndexStep> const fast = intro::StarField::step_index_fast(c.index, c.count);
        EXPECT_EQ(fast.has_value(), c.answered) << c.index << " of " << c.count;
        if (fast) {
            intro::StarField::IndexStep const plain = intro::StarField::step_index_plain(c.index, c.count);
            EXPECT_EQ(bits_of(fast->star_index), bits_of(plain.star_index)) << c.index << " of " << c.count;
            EXPECT_EQ(*fast, plain) << c.index << " of " << c.count;
        }
    }
}

TEST(NextRandom, FirstValuesAndStates)
{
    auto surface = test_support::intro_surface();
    intro::StarField field { *surface };
    struct Expected {
        std::uint32_t state;
        float value;
    };
    std::vector<Expected> const expected = {
        { 11837123, 0.70554751f },
        { 8949370, 0.53342402f },
        { 9722709, 0.57951862f },
        { 4858052, 0.28956246f },
        { 5065847, 0.30194801f },
        { 12997982, 0.77474010f },
    };
    for (std::size_t call = 0; call < expected.size(); ++call) {
        float const value = field.next_random();
        EXPECT_EQ(field.random_state(), expected[call].state) << "call " << call + 1;
        // Each value is state / 2^24 exactly.
        EXPECT_EQ(value, static_cast<float>(expected[call].state) / 16777216.0f) << "call " << call + 1;
        EXPECT_FLOAT_EQ(value, expected[call].value) << "call " << call + 1;
    }
}

TEST(NextRandom, StaysBelowOneAndBelowTwoToThe24)
{
    auto surface = test_support::intro_surface();
    intro::StarField field { *surface };
    for (int i = 0; i < 100'000; ++i) {
        float const value = field.next_random();
        ASSERT_GE(value, 0.0f);
        ASSERT_LT(value, 1.0f);
        ASSERT_LT(field.random_state(), 1u << 24);
    }
}

TEST_F(StarFieldFixture, TablesHold82ZeroedSingles)
{
    field.create_star_tables();
    EXPECT_EQ(field.star_count(), 80.0f);
    ASSERT_EQ(field.table_size(), 82u);
    for (std::size_t i = 0; i < 82; ++i) {
        EXPECT_EQ(field.star_x(i), 0.0f);
        EXPECT_EQ(field.star_y(i), 0.0f);
    }
}

TEST(StarTables, OutOfMemoryIsRunTimeError7)
{
    auto surface = test_support::intro_surface();
    static int calls = 0;
    calls = 0;
    // The second table is the one that fails: the first must not leak or stay half-made.
    intro::StarField field { *surface, [](std::size_t count) -> std::unique_ptr<float[]> {
                                if (++calls == 2)
                                    return nullptr;
                                return intro::StarField::allocate_table(count);
                            } };
    try {
        field.create_star_tables();
        FAIL() << "expected run-time error 7";
    } catch (display::RunTimeError const& error) {
        EXPECT_EQ(error.number(), display::RunTimeErrorNumber::out_of_memory);
        EXPECT_STREQ(error.message(), "Speicherkapazit\xC3\xA4t reicht nicht aus");
    }
    EXPECT_EQ(field.table_size(), 0u);
}

TEST_F(StarFieldFixture, ScatterWorkedValues)
{
    scatter();
    struct Star {
        std::size_t index;
        float x;
        float y;
    };
    // Bit patterns pin the exact singles; the rest to the printed digits.
    EXPECT_EQ(bits_of(field.star_x(2)), 0x43E1C674u);
    EXPECT_EQ(bits_of(field.star_y(2)), 0x433AB2CBu);
    EXPECT_EQ(bits_of(field.star_x(3)), 0x43B9722Au);
    EXPECT_EQ(bits_of(field.star_y(3)), 0x42CAB198u);
    EXPECT_EQ(bits_of(field.star_x(81)), 0x419E7794u);
    EXPECT_EQ(bits_of(field.star_y(81)), 0x42E1E702u);
    for (Star const star : { Star { 4, 193.24673f, 271.15903f }, Star { 5, 8.9712906f, 266.25327f },
             Star { 80, 164.24252f, 31.463797f } }) {
        EXPECT_FLOAT_EQ(field.star_x(star.index), star.x) << "star " << star.index;
        EXPECT_FLOAT_EQ(field.star_y(star.index), star.y) << "star " << star.index;
    }
    EXPECT_EQ(field.random_state(), 5414304u);
    EXPECT_EQ(field.star_index(), 80.0f);
    EXPECT_EQ(field.drift_x(), -25.0f);
    EXPECT_EQ(field.drift_y(), -25.0f);
    // Star 1 and the unused index 0 are not scattered.
    EXPECT_EQ(field.star_x(1), 0.0f);
    EXPECT_EQ(field.star_y(1), 0.0f);
    EXPECT_EQ(field.star_x(0), 0.0f);
}

TEST_F(StarFieldFixture, ScatterDrawsEightyStarsInWhite)
{
    scatter();
    int white = 0;
    for (std::uint8_t const pixel : surface->pixels()) {
        EXPECT_TRUE(pixel == 0 || pixel == 15);
        white += pixel == 15;
    }
    // Two stars could share a pixel, but with these coordinates none do.
    EXPECT_EQ(white, 80);
    for (std::size_t i = 2; i <= 81; ++i) {
        display::PixelPoint const p = surface->map_point(field.star_x(i), field.star_y(i));
        EXPECT_EQ(surface->pixel(p.x, p.y), 15) << "star " << i;
    }
}

TEST_F(StarFieldFixture, FirstIterationWrapsStarOneIntoTheTopRight)
{
    scatter();
    display::PixelPoint const old_two = surface->map_point(field.star_x(2), field.star_y(2));
    field.move_star_pair();
    EXPECT_EQ(field.star_index(), 1.0f);
    EXPECT_EQ(field.sweep_count(), 1.0f);
    // Star 1 went to (-25, -25), then x and y were each brought back in.
    EXPECT_EQ(field.star_x(1), 615.0f);
    EXPECT_EQ(field.star_y(1), 325.0f);
    EXPECT_FLOAT_EQ(field.star_x(2), 439.05042f);
    EXPECT_FLOAT_EQ(field.star_y(2), 174.19841f);
    // The old star 2 is erased; the last erasing plot was at (615, -25).
    EXPECT_EQ(surface->pixel(old_two.x, old_two.y), 0);
    EXPECT_EQ(surface->last_point(), surface->map_point(615.0f, -25.0f));

    field.draw_star_pair();
    display::PixelPoint const one = surface->map_point(615.0f, 325.0f);
    display::PixelPoint const two = surface->map_point(field.star_x(2), field.star_y(2));
    EXPECT_EQ(surface->pixel(one.x, one.y), 15);
    EXPECT_EQ(surface->pixel(two.x, two.y), 8);
}

TEST_F(StarFieldFixture, SweepsAndTheFirstDriftChange)
{
    scatter();
    std::uint32_t const state_after_scatter = field.random_state();
    for (int iteration = 1; iteration <= 560; ++iteration) {
        iterate();
        // No random draws before the 15th sweep.
        ASSERT_EQ(field.random_state(), state_after_scatter) << "iteration " << iteration;
        ASSERT_EQ(field.drift_x(), -25.0f);
    }
    EXPECT_EQ(field.sweep_count(), 14.0f);
    iterate();  // iteration 561: pair (1, 2) moves with the old drift, then the change
    EXPECT_EQ(field.sweep_count(), 1.0f);
    EXPECT_EQ(bits_of(field.drift_x()), 0x40C62DBEu);
    EXPECT_EQ(bits_of(field.drift_y()), 0x3F9EA874u);
    EXPECT_FLOAT_EQ(field.drift_x(), 6.1930838f);
    EXPECT_FLOAT_EQ(field.drift_y(), 1.2395158f);

    // The next change comes 560 iterations later, in iteration 1121.
    float const first_x = field.drift_x();
    for (int iteration = 562; iteration <= 1120; ++iteration)
        iterate();
    EXPECT_EQ(field.drift_x(), first_x);
    iterate();
    EXPECT_NE(field.drift_x(), first_x);
}

TEST_F(StarFieldFixture, IndexWrapsEveryFortyIterations)
{
    scatter();
    for (int iteration = 1; iteration <= 200; ++iteration) {
        field.move_star_pair();
        float const expected = static_cast<float>(2 * ((iteration - 1) % 40) + 1);
        ASSERT_EQ(field.star_index(), expected) << "iteration " << iteration;
        ASSERT_EQ(field.sweep_count(), static_cast<float>((iteration - 1) / 40 + 1));
        field.draw_star_pair();
        field.reroll_drift();
    }
}

TEST_F(StarFieldFixture, StarEightyOneIsNeverTouchedByTheLoop)
{
    scatter();
    float const x = field.star_x(81);
    float const y = field.star_y(81);
    for (int i = 0; i < 3000; ++i) {
        iterate();
        ASSERT_EQ(field.star_x(81), x);
        ASSERT_EQ(field.star_y(81), y);
        ASSERT_EQ(field.star_x(0), 0.0f);
    }
}

TEST_F(StarFieldFixture, CoordinatesStayInsideTheWindowAfterEveryMove)
{
    scatter();
    for (int i = 0; i < 40 * 14 * 12; ++i) {
        field.move_star_pair();
        auto const f = static_cast<std::size_t>(field.star_index());
        for (std::size_t const index : { f, f + 1 }) {
            ASSERT_GE(field.star_x(index), 0.0f);
            ASSERT_LE(field.star_x(index), 640.0f);
            ASSERT_GE(field.star_y(index), 0.0f);
            ASSERT_LE(field.star_y(index), 350.0f);
        }
        field.draw_star_pair();
        field.reroll_drift();
        // After the first change each component is a difference of two draws times 20.
        if (i >= 560) {
            ASSERT_LT(std::abs(field.drift_x()), 20.0f);
            ASSERT_LT(std::abs(field.drift_y()), 20.0f);
        }
    }
}

// The driver's step: move, its poll, and the draw only when the poll lets
// the run go on. Over several drift changes and index restarts it leaves
// the pixels, tables and state that the two steps called one by one leave,
// and after a refused poll the state a move alone leaves.
TEST(MoveAndDraw, LeavesWhatTheMoveAndTheDrawLeave)
{
    auto together_surface = test_support::intro_surface();
    auto apart_surface = test_support::intro_surface();
    intro::StarField together { *together_surface };
    intro::StarField apart { *apart_surface };
    for (intro::StarField* const field : { &together, &apart }) {
        field->create_star_tables();
        field->scatter_stars();
    }
    auto const same = [&](int iteration) {
        ASSERT_TRUE(together_surface->pixels() == apart_surface->pixels()) << iteration;
        ASSERT_EQ(together_surface->last_point(), apart_surface->last_point()) << iteration;
        ASSERT_EQ(together_surface->change_count(), apart_surface->change_count()) << iteration;
        for (std::size_t i = 0; i < together.table_size(); ++i) {
            ASSERT_EQ(bits_of(together.star_x(i)), bits_of(apart.star_x(i))) << iteration << " star " << i;
            ASSERT_EQ(bits_of(together.star_y(i)), bits_of(apart.star_y(i))) << iteration << " star " << i;
        }
        ASSERT_EQ(bits_of(together.star_index()), bits_of(apart.star_index())) << iteration;
        ASSERT_EQ(bits_of(together.drift_x()), bits_of(apart.drift_x())) << iteration;
        ASSERT_EQ(together.sweep_count(), apart.sweep_count()) << iteration;
    };
    for (int i = 0; i < 40 * 14 * 3 + 7; ++i) {
        // Every 97th poll refuses: that pair is moved but not drawn.
        bool const go_on = i % 97 != 50;
        int polls = 0;
        bool const drew = together.move_and_draw_star_pair([&] {
            ++polls;
            // The poll comes after the move: the index has already stepped.
            EXPECT_NE(bits_of(together.star_index()), bits_of(apart.star_index()));
            return go_on;
        });
        EXPECT_EQ(drew, go_on);
        EXPECT_EQ(polls, 1);
        apart.move_star_pair();
        if (go_on)
            apart.draw_star_pair();
        together.reroll_drift();
        apart.reroll_drift();
        same(i);
    }
}

// The edge tests are strict: a star that lands exactly on 0 or on the far
// edge (640 across, 350 up) stays there; only one past it is brought back
// in. The first iteration after the scatter moves pair (1, 2) by the drift
// (-25, -25), the slow star by half of it.
TEST_F(StarFieldFixture, StarsOnTheEdgesStayAndStarsPastThemWrap)
{
    struct Case {
        char const* name;
        float fast_x, fast_y;  // where star 1 is placed
        float slow_x, slow_y;  // where star 2 is placed
        float fast_x_after, fast_y_after;
        float slow_x_after, slow_y_after;
    };
    Case const cases[] = {
        { "on the far edges", 665.0f, 375.0f, 652.5f, 362.5f, 640.0f, 350.0f, 640.0f, 350.0f },
        { "on zero", 25.0f, 25.0f, 12.5f, 12.5f, 0.0f, 0.0f, 0.0f, 0.0f },
        { "past the far edges", 665.5f, 375.5f, 653.0f, 363.0f, 0.5f, 0.5f, 0.5f, 0.5f },
        { "below zero", 24.5f, 24.5f, 12.0f, 12.0f, 639.5f, 349.5f, 639.5f, 349.5f },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        surface = test_support::intro_surface();
        intro::StarField stars { *surface };
        stars.create_star_tables();
        stars.scatter_stars();
        stars.place_star(1, c.fast_x, c.fast_y);
        stars.place_star(2, c.slow_x, c.slow_y);
        stars.move_star_pair();
        ASSERT_EQ(stars.star_index(), 1.0f);
        EXPECT_EQ(stars.star_x(1), c.fast_x_after);
        EXPECT_EQ(stars.star_y(1), c.fast_y_after);
        EXPECT_EQ(stars.star_x(2), c.slow_x_after);
        EXPECT_EQ(stars.star_y(2), c.slow_y_after);
    }
}

TEST_F(StarFieldFixture, PlacingAStarNeedsTheTables)
{
    test_support::expect_refused([&] { field.place_star(1, 0.0f, 0.0f); }, "star_field.place_star");
    field.create_star_tables();
    test_support::expect_refused([&] { field.place_star(field.table_size(), 0.0f, 0.0f); }, "star_field.place_star");
    field.place_star(field.table_size() - 1, 3.0f, 4.0f);
    EXPECT_EQ(field.star_x(field.table_size() - 1), 3.0f);
}

}  // namespace
