// The fast number paths agree with the plain ones: every value a fast path
// gives is the one the Extended arithmetic gives, over the intro's own
// values, wide random ranges and the cases made to trip them (exact halves,
// sums that must round, the limits of the 16-bit range).
#include "display/fast_numeric.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

using display::Extended;
using display::round_to_int16;

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

std::int16_t plain_scaled_round(double minuend, double subtrahend, double scale)
{
    return round_to_int16((Extended { minuend } - Extended { subtrahend }) * Extended { scale });
}

TEST(ExactSum, GivesOnlySumsThatNeedNoRounding)
{
    struct Case {
        double a, b;
        bool exact;
    };
    for (Case const c : {
             Case { 82.0, 1.0, true },
             Case { 350.0, -175.5, true },
             Case { 1.0, 0x1p-52, true },
             Case { 1.0, 0x1p-53, false },  // the last bit would be lost
             Case { 350.0, -1e-30, false },
             Case { 1e308, 1e308, false },  // overflows
             Case { infinity, 1.0, false },
             Case { nan, 1.0, false },
             Case { -0.0, 0.0, true },
         }) {
        std::optional<double> const sum = display::exact_sum(c.a, c.b);
        EXPECT_EQ(sum.has_value(), c.exact) << c.a << " + " << c.b;
        if (sum) {
            EXPECT_TRUE(Extended { *sum } == Extended { c.a } + Extended { c.b }) << c.a << " + " << c.b;
        }
    }
}

TEST(RoundDoubleToInt16, AgreesWithThePlainRounding)
{
    for (double const value : { 0.5, 1.5, 2.5, -0.5, -1.5, -2.5, 0.49999999999999994, 32767.0, 32767.5, 32768.0,
             -32768.0, -32768.5, -32769.0, 1e300, -1e300, infinity, -infinity, nan, 5e-324, -0.0, 81.0, 63.0 - 47.9 })
        EXPECT_EQ(display::round_double_to_int16(value), round_to_int16(Extended { value })) << value;
    std::mt19937_64 random(14);
    std::uniform_real_distribution<double> near(-40000.0, 40000.0);
    std::uniform_int_distribution<std::uint64_t> any_bits;
    for (int i = 0; i < 200000; ++i) {
        double const values[] = { near(random), std::round(near(random)) + 0.5,
            static_cast<double>(static_cast<float>(near(random))), std::bit_cast<double>(any_bits(random)) };
        for (double const value : values)
            ASSERT_EQ(display::round_double_to_int16(value), round_to_int16(Extended { value })) << value;
    }
}

TEST(RoundScaledDifference, AgreesWithThePlainMappingWhereverItAnswers)
{
    double const scale_x = 637.0 / 640.0;
    double const scale_y = 327.0 / 350.0;
    auto const check = [](double minuend, double subtrahend, double scale) {
        std::optional<std::int16_t> const fast = display::round_scaled_difference(minuend, subtrahend, scale);
        if (fast) {
            EXPECT_EQ(*fast, plain_scaled_round(minuend, subtrahend, scale))
                << minuend << " - " << subtrahend << " times " << scale;
        }
        return fast.has_value();
    };
    // The intro's corners and edges are answered here; the halves that only
    // the 64-bit product rounds the right way (x = 320 to 319, y = 175 to
    // 163) lie within reach of a half in double and are left to the plain
    // path.
    for (float const x : { 0.0f, 640.0f, -0.502f, 640.502f, -25.0f, 665.0f })
        EXPECT_TRUE(check(x, 0.0, scale_x)) << x;
    for (float const y : { 0.0f, 350.0f, -0.535f, 350.535f, -25.0f, 375.0f })
        EXPECT_TRUE(check(350.0, y, scale_y)) << y;
    EXPECT_FALSE(check(320.0f, 0.0, scale_x));
    EXPECT_FALSE(check(350.0, 175.0f, scale_y));

    // Exact halves are left to the plain path (which takes the even
    // neighbour); so are results beyond the 16-bit range.
    for (double const odd : { 1.0, 3.0, 5.0, -3.0, 65535.0 })
        EXPECT_FALSE(display::round_scaled_difference(odd, 0.0, 0.5).has_value()) << odd;
    EXPECT_FALSE(display::round_scaled_difference(1e9, 0.0, scale_x).has_value());
    EXPECT_FALSE(display::round_scaled_difference(1.0, 0.0, nan).has_value());
    EXPECT_FALSE(display::round_scaled_difference(infinity, 0.0, scale_x).has_value());
    // A difference that rounds in double is still answered right.
    EXPECT_TRUE(check(350.0, 1e-30, scale_y));
    EXPECT_TRUE(check(1.0, 1.0, scale_x));
    EXPECT_TRUE(check(1e-310, 0.0, 1e-10));

    // Star coordinates in and around the window, and wide random values;
    // nearly all of them are answered here.
    std::mt19937_64 random(1400);
    std::uniform_real_distribution<float> world_x(-30.0f, 670.0f);
    std::uniform_real_distribution<float> world_y(-30.0f, 380.0f);
    std::uniform_real_distribution<double> wide(-30000.0, 30000.0);
    std::uniform_real_distribution<double> scales(0.01, 4.0);
    int answered = 0;
    int const rounds = 100000;
    for (int i = 0; i < rounds; ++i) {
        answered += check(world_x(random), 0.0, scale_x);
        answered += check(350.0, world_y(random), scale_y);
        double const scale = scales(random);
        check(wide(random) / scale, std::round(wide(random)) / 64, scale);
        check(static_cast<float>(wide(random)), -std::round(wide(random)), -scale);
    }
    EXPECT_GT(answered, 2 * rounds * 99 / 100);
}

// map_axis: the scaled difference rounded and offset in one sum, against
// the plain mapping's round_to_int16 of the 64-bit product plus the offset
// (saturated, as the surface adds it).
TEST(MapAxis, AgreesWithThePlainMappingWhereverItIsSure)
{
    auto const plain = [](double value, double reference, double scale, std::int16_t offset) {
        int const sum = plain_scaled_round(value, reference, scale) + offset;
        return static_cast<std::int16_t>(std::clamp(sum, -32768, 32767));
    };
    auto const check = [&](double value, double reference, double scale, std::int16_t offset) {
        bool sure = true;
        display::AxisMapping const axis { reference, scale, display::offset_rounder(offset) };
        std::int16_t const fast = display::map_axis(value, axis, sure);
        if (sure) {
            EXPECT_EQ(fast, plain(value, reference, scale, offset))
                << value << " - " << reference << " times " << scale << " plus " << offset;
        }
        return sure;
    };
    double const scale_x = 637.0 / 640.0;
    double const scale_y = 327.0 / 350.0;
    // The intro's corners answer; its exact halves are left to the plain path.
    for (float const x : { 0.0f, 640.0f, -0.502f, 640.502f, -25.0f, 665.0f })
        EXPECT_TRUE(check(x, 0.0, scale_x, 1)) << x;
    for (float const y : { 0.0f, 350.0f, -0.535f, 350.535f, -25.0f, 375.0f })
        EXPECT_TRUE(check(y, 350.0, -scale_y, 1)) << y;
    EXPECT_FALSE(check(320.0f, 0.0, scale_x, 1));
    EXPECT_FALSE(check(175.0f, 350.0, -scale_y, 1));
    // Halves, products of 2^14 and more, offsets past 2^14 and values that
    // are not finite: never sure. Sureness once lost stays lost.
    for (double const odd : { 1.0, 3.0, -3.0, 32767.0 })
        EXPECT_FALSE(check(odd, 0.0, 0.5, 0)) << odd;
    for (double const far : { 16384.0, -16384.0, 1e9, infinity, -infinity, nan })
        EXPECT_FALSE(check(far, 0.0, 1.0, 0)) << far;
    for (std::int16_t const offset :
        { std::int16_t { 16384 }, std::int16_t { -16384 }, std::int16_t { 32767 }, std::int16_t { -32768 } })
        EXPECT_FALSE(check(10.0, 0.0, 1.0, offset)) << offset;
    EXPECT_FALSE(check(1.0, 0.0, nan, 0));
    bool sure = false;
    display::map_axis(10.0, { 0.0, 1.0, display::offset_rounder(0) }, sure);
    EXPECT_FALSE(sure);
    // Just inside the limits, and zeros of both signs.
    EXPECT_TRUE(check(16383.0, 0.0, 1.0, 16383));
    EXPECT_TRUE(check(-16383.0, 0.0, 1.0, -16383));
    EXPECT_TRUE(check(-0.0, 0.0, 1.0, 5));
    EXPECT_TRUE(check(0.0, 0.0, -1.0, 5));

    // Star coordinates about the window, and wide random axes and offsets.
    std::mt19937_64 random(2400);
    std::uniform_real_distribution<float> world_x(-30.0f, 670.0f);
    std::uniform_real_distribution<float> world_y(-30.0f, 380.0f);
    std::uniform_real_distribution<double> wide(-16000.0, 16000.0);
    std::uniform_real_distribution<double> scales(0.01, 4.0);
    std::uniform_int_distribution<int> offsets(-16383, 16383);
    int answered = 0;
    int const rounds = 100000;
    for (int i = 0; i < rounds; ++i) {
        answered += check(world_x(random), 0.0, scale_x, 1);
        answered += check(world_y(random), 350.0, -scale_y, 1);
        double const scale = scales(random);
        auto const offset = static_cast<std::int16_t>(offsets(random));
        check(wide(random) / scale, std::round(wide(random)) / 64, scale, offset);
        check(static_cast<float>(wide(random)) / scale, -std::round(wide(random)) / 4, -scale, offset);
        check(std::round(wide(random)) + 0.5, 0.0, 1.0, offset);
    }
    EXPECT_GT(answered, 2 * rounds * 99 / 100);
}

// map_two_points: the four map_axis calls of a pair of points, two lanes at
// a time. It gives what each of them gives, and is sure exactly when all
// four are, whatever makes one of them unsure (a half, a product of 2^14
// or more, an offset past 2^14, a NaN or an infinity in any lane).
TEST(MapTwoPoints, IsFourMapAxisCallsLaneByLane)
{
    struct Axes {
        display::AxisMapping x;
        display::AxisMapping y;
    };
    auto const axis = [](double reference, double scale, std::int16_t offset) {
        return display::AxisMapping { reference, scale, display::offset_rounder(offset) };
    };
    std::vector<Axes> const axes {
        { axis(0.0, 637.0 / 640.0, 1), axis(350.0, -327.0 / 350.0, 1) },
        { axis(0.0, 1.0, 0), axis(0.0, 1.0, 0) },
        { axis(-20.0, 0.25, 300), axis(10.0, 3.0, -200) },
        { axis(0.0, 1.0, 16384), axis(0.0, 1.0, 0) },
        { axis(0.0, 1.0, 0), axis(0.0, 1.0, -16384) },
        { axis(0.0, nan, 0), axis(0.0, 1.0, 0) },
    };
    auto const f_inf = std::numeric_limits<float>::infinity();
    auto const f_nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> const odd { 0.0f, -0.0f, 320.0f, 175.0f, 0.5f, 1.5f, -2.5f, 16383.0f, 16384.0f, -16384.0f,
        16383.5f, 1e9f, f_inf, -f_inf, f_nan, 640.0f, 350.0f, 12.25f };
    auto const check = [](float x1, float y1, float x2, float y2, Axes const& a) {
        bool sure = true;
        std::int16_t const x1_pixel = display::map_axis(x1, a.x, sure);
        std::int16_t const y1_pixel = display::map_axis(y1, a.y, sure);
        std::int16_t const x2_pixel = display::map_axis(x2, a.x, sure);
        std::int16_t const y2_pixel = display::map_axis(y2, a.y, sure);
        display::TwoPixels const two = display::map_two_points(x1, y1, x2, y2, display::point_mapping(a.x, a.y));
        EXPECT_EQ(two.sure, sure) << x1 << "," << y1 << " " << x2 << "," << y2;
        if (sure && two.sure) {
            EXPECT_EQ(two.x1, x1_pixel) << x1;
            EXPECT_EQ(two.y1, y1_pixel) << y1;
            EXPECT_EQ(two.x2, x2_pixel) << x2;
            EXPECT_EQ(two.y2, y2_pixel) << y2;
        }
        return sure;
    };
    // Each odd value in each of the four places, the others ordinary.
    for (Axes const& a : axes) {
        for (float const v : odd) {
            check(v, 100.3f, 200.7f, 50.1f, a);
            check(10.2f, v, 200.7f, 50.1f, a);
            check(10.2f, 100.3f, v, 50.1f, a);
            check(10.2f, 100.3f, 200.7f, v, a);
        }
    }
    // Random points about the intro's window and far beyond it.
    std::mt19937 random(2402);
    std::uniform_real_distribution<float> near(-40.0f, 700.0f);
    std::uniform_real_distribution<float> far(-40000.0f, 40000.0f);
    int sure = 0;
    int const rounds = 50000;
    for (int i = 0; i < rounds; ++i) {
        for (Axes const& a : axes)
            check(far(random), far(random), far(random), far(random), a);
        sure += check(near(random), near(random), near(random), near(random), axes[0]);
    }
    EXPECT_GT(sure, rounds * 99 / 100);
}

TEST(SumToFloat, AgreesWithThePlainSumWhereverItAnswers)
{
    auto const check = [](Extended const& wide, float addend) {
        std::optional<float> const fast = display::sum_to_float(static_cast<double>(wide), addend);
        if (fast) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(*fast),
                std::bit_cast<std::uint32_t>(static_cast<float>(wide + Extended { addend })))
                << static_cast<double>(wide) << " + " << addend;
        }
        return fast.has_value();
    };
    // The banner colour: 0.2 / n added to the colour step after step, for
    // the lengths a banner can have, over a whole colour cycle.
    int answered = 0;
    int steps = 0;
    for (int length = 1; length <= 80; length += 13) {
        Extended const quotient = Extended { 0.2f } / Extended { length };
        float colour = 0.0f;
        for (int step = 0; step < 4000; ++step, ++steps) {
            answered += check(quotient, colour);
            colour = static_cast<float>(quotient + Extended { colour });
            if (colour > 15.0f)
                colour = 1.0f;
        }
    }
    EXPECT_GT(answered, steps * 99 / 100);
    // Midpoints between floats: 1 + 2^-24 lies halfway between 1 and the
    // next float, and the 64-bit sum decides on which side; cancelling
    // sums and tiny ones are left to the plain path.
    Extended const just_above_half_step = Extended::from_parts(false, -24, (std::uint64_t { 1 } << 63) | 1);
    EXPECT_FALSE(display::sum_to_float(static_cast<double>(just_above_half_step), 1.0f).has_value());
    EXPECT_FALSE(display::sum_to_float(0.5, -0.25f).has_value());
    EXPECT_FALSE(display::sum_to_float(1e-40, 0.0f).has_value());
    EXPECT_FALSE(display::sum_to_float(nan, 1.0f).has_value());
    EXPECT_TRUE(check(Extended { 0.25 }, 2.0f));
    // Random addends of either sign over wide ranges.
    std::mt19937_64 random(3361);
    std::uniform_real_distribution<double> wide(-1e6, 1e6);
    std::uniform_real_distribution<float> narrow(-1e6f, 1e6f);
    for (int i = 0; i < 100000; ++i) {
        Extended const a = Extended { wide(random) } / Extended { 3 };
        check(a, narrow(random));
    }
}

}  // namespace
