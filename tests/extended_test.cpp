// Extended on its own, on every machine: the values the intro depends on,
// signed zeros, infinities and NaN, and what happens at the range limits.
// (The bit-for-bit comparison with the x87 lives in differential/.)
#include "display/extended.h"
#include "display/numeric.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using display::Extended;
using display::round_to_int16;

// Gives the bit pattern, for comparisons where == on floats is too weak: it takes 0.0 and -0.0 as
// equal.
std::uint32_t bits(float value)
{
    return std::bit_cast<std::uint32_t>(value);
}

// 2^exponent.
Extended power_of_two(std::int32_t exponent)
{
    // Bit 63 of the significand is the integer bit, so with it alone set the significand is worth
    // exactly 1.
    return Extended::from_parts(false, exponent, std::uint64_t { 1 } << 63);
}

// The largest significand at a given exponent: (2 - 2^-63) x 2^exponent.
Extended largest_at(std::int32_t exponent)
{
    return Extended::from_parts(false, exponent, ~std::uint64_t { 0 });
}

TEST(Extended, ScaleQuotientsAreTheNearestDoubles)
{
    // Rounded to 64 bits and then to 53, each still lands on the double
    // nearest the exact quotient, which a plain double division gives.
    struct Case {
        std::int16_t span;
        double extent;
    };
    for (Case const c : { Case { 637, 640.0 }, Case { 327, 350.0 }, Case { 328, 350.0 }, Case { 639, 640.0 },
             Case { 349, 350.0 }, Case { 1, 3.0 } }) {
        double const scale = static_cast<double>(Extended { c.span } / (Extended { c.extent } - Extended { 0.0 }));
        EXPECT_EQ(scale, c.span / c.extent) << c.span << "/" << c.extent;
    }
}

TEST(Extended, MappingProductsKeepTheirExtraBitsAtHalves)
{
    // World x = 320 and y = 175 under the intro's scales: the 64-bit product
    // lies just off the half (above 318.5, below 163.5); rounded to double
    // first, it sits on the half and goes to the even neighbour instead.
    double const scale_x = 637.0 / 640.0;
    double const scale_y = 327.0 / 350.0;
    // 320 is 5 x 2^6, so its product with a 53-bit scale needs at most 56 bits and is exact in 64.
    // What keeps it off 318.5 is the rounding error already in scale_x.
    Extended const px = (Extended { 320.0f } - Extended { 0.0 }) * Extended { scale_x };
    // 350 - y turns the axis over; y = 175 gives 175 again. That factor takes 8 bits, so this
    // product is exact too.
    Extended const py = (Extended { 350.0 } - Extended { 175.0f }) * Extended { scale_y };
    EXPECT_EQ(round_to_int16(px), 319);
    EXPECT_EQ(round_to_int16(py), 163);
    // The cast drops the low bits and leaves 318.5 and 163.5, and ties go to the even neighbour:
    // 318 and 164. Each result is off by one, in opposite directions.
    EXPECT_EQ(round_to_int16(Extended { static_cast<double>(px) }), 318);
    EXPECT_EQ(round_to_int16(Extended { static_cast<double>(py) }), 164);
    EXPECT_GT(px, Extended { 318.5 });
    EXPECT_LT(py, Extended { 163.5 });
}

TEST(Extended, BannerColourQuotientIsHeldUnroundedUntilTheStore)
{
    // 0.2 / 48 + 0 stored to single, step after step: 120 steps give
    // 0.49999970 and step 121 0.50416637.
    Extended const quotient = Extended { 0.2f } / Extended { std::int16_t { 48 } };
    float colour = 0.0f;
    for (int step = 1; step <= 121; ++step) {
        // The sum is formed in 64 bits and rounded to single once per step, and that rounded value
        // feeds the next step. The errors therefore add up, and a quotient first stored to single
        // could lead to other values.
        colour = static_cast<float>(quotient + Extended { colour });
        if (step == 120) {
            EXPECT_EQ(colour, 0.49999970f);
        }
    }
    EXPECT_EQ(colour, 0.50416637f);
    // About 0.5 is due after 120 steps, but the sum has drifted just below it and still rounds to
    // 0. Step 121 is the first to round to 1.
    EXPECT_EQ(round_to_int16(colour), 1);
}

TEST(Extended, ConversionsFromSinglesDoublesAndIntegersAreExact)
{
    for (float const value : { 0.2f, -25.0f, 451.55042f, std::numeric_limits<float>::denorm_min(),
             std::numeric_limits<float>::max(), -std::numeric_limits<float>::min() })
        EXPECT_EQ(bits(static_cast<float>(Extended { value })), bits(value)) << value;
    for (double const value :
        { 0.1, 637.0 / 640.0, std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::max() })
        EXPECT_EQ(static_cast<double>(Extended { value }), value) << value;
    // A double holds every 32-bit integer exactly, so it can serve as the reference. The lowest
    // value is written as a difference because 2147483648 does not fit an int.
    for (std::int32_t const value : { 0, 1, -1, 48, -32768, 32767, 2147483647, -2147483647 - 1 })
        EXPECT_EQ(static_cast<double>(Extended { value }), static_cast<double>(value)) << value;
    EXPECT_TRUE(Extended { std::numeric_limits<float>::infinity() }.is_infinite());
    EXPECT_TRUE(Extended { std::numeric_limits<double>::quiet_NaN() }.is_nan());
}

// A sum of zeros with opposite signs, or an exact cancellation, is +0; a product or quotient that
// is zero is negative when its operands' signs differ. Zero and sign are checked apart, because ==
// takes both zeros as equal.
TEST(Extended, SignedZerosFollowRoundToNearest)
{
    Extended const zero;
    Extended const negative_zero = -zero;
    Extended const one { 1 };
    struct Case {
        char const* what;
        Extended result;
        bool negative;
    };
    for (Case const& c : {
             Case { "0 + -0", zero + negative_zero, false },
             Case { "-0 + -0", negative_zero + negative_zero, true },
             Case { "-0 - 0", negative_zero - zero, true },
             Case { "1 - 1", one - one, false },
             Case { "-1 + 1", -one + one, false },
             Case { "-0 x 1", negative_zero * one, true },
             Case { "0 x -1", zero * -one, true },
             Case { "-0 / 1", negative_zero / one, true },
             Case { "0 / -1", zero / -one, true },
         }) {
        EXPECT_TRUE(c.result.is_zero()) << c.what;
        EXPECT_EQ(c.result.sign_bit(), c.negative) << c.what;
    }
    EXPECT_EQ(zero, negative_zero);
    EXPECT_FALSE(negative_zero < zero);
    EXPECT_EQ(bits(static_cast<float>(negative_zero)), 0x80000000u);
}

TEST(Extended, InfinitiesAndNanFollowIeeeRules)
{
    Extended const infinity = Extended::infinity();
    Extended const zero;
    Extended const one { 1 };
    EXPECT_TRUE((infinity - infinity).is_nan());
    EXPECT_TRUE((infinity * zero).is_nan());
    EXPECT_TRUE((zero / zero).is_nan());
    EXPECT_TRUE((infinity / infinity).is_nan());
    EXPECT_EQ(one / zero, infinity);
    EXPECT_EQ(-one / zero, -infinity);
    EXPECT_TRUE((one / infinity).is_zero());
    EXPECT_EQ(infinity + one, infinity);
    EXPECT_GT(infinity, largest_at(Extended::max_exponent));
    EXPECT_LT(-infinity, -largest_at(Extended::max_exponent));

    Extended const nan = Extended::quiet_nan();
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan != nan);
    // One true comparison would make the whole chain true, so all four have to be false.
    EXPECT_FALSE(nan < one || nan > one || nan <= one || nan >= one);
    EXPECT_TRUE(std::isnan(static_cast<float>(nan)));
    EXPECT_TRUE((nan + one).is_nan());
    // NaN has no nearest integer; it gives the lowest int16, the same pattern 0x8000 that the x87
    // stores for an invalid conversion.
    EXPECT_EQ(round_to_int16(nan), -32768);
}

TEST(Extended, RangeLimitsOverflowToInfinityAndUnderflowToZero)
{
    Extended const largest = largest_at(Extended::max_exponent);
    EXPECT_TRUE((largest + largest).is_infinite());
    // Exponents add: 8192 + 8192 = 16384 is past the top, while 8191 + 8192 = 16383 still fits.
    EXPECT_TRUE((power_of_two(8192) * power_of_two(8192)).is_infinite());
    EXPECT_FALSE((power_of_two(8191) * power_of_two(8192)).is_infinite());
    // At the bottom, 2^-16383 is already zero though 2^-16382 is kept: a power of two below
    // min_exponent becomes zero, not a subnormal.
    EXPECT_TRUE((power_of_two(-8192) * power_of_two(-8191)).is_zero());
    EXPECT_EQ((power_of_two(-8191) * power_of_two(-8191)).exponent(), Extended::min_exponent);
    Extended const tiny = -power_of_two(-9000) * power_of_two(-9000);
    EXPECT_TRUE(tiny.is_zero());
    EXPECT_TRUE(tiny.sign_bit());
}

TEST(Extended, StoresToSingleRoundOnceIncludingSubnormalsAndOverflow)
{
    float const max = std::numeric_limits<float>::max();
    Extended const half_ulp_of_max = power_of_two(103);  // the ulp of FLT_MAX is 2^104
    struct Case {
        char const* what;
        Extended value;
        std::uint32_t expected;
    };
    // Below 2^-126 singles lie 2^-149 apart, so 2^-150 is halfway between patterns 0 and 1 and
    // goes to the even 0, while 3 x 2^-150 is halfway between 1 and 2 and goes to 2. Next to
    // FLT_MAX, 2^64 is the last place of a 64-bit significand, so the sum with half an ulp less
    // 2^64 is exact and lies one step below the tie.
    for (Case const& c : {
             Case { "2^-149", power_of_two(-149), 0x00000001u },
             Case { "2^-150 ties to zero", power_of_two(-150), 0x00000000u },
             Case { "1.5 x 2^-150 rounds up", power_of_two(-150) + power_of_two(-151), 0x00000001u },
             Case { "3 x 2^-150 ties to 2^-148", power_of_two(-149) + power_of_two(-150), 0x00000002u },
             Case { "just below FLT_MIN rounds up to it",
                 Extended { std::numeric_limits<float>::min() } - power_of_two(-151), 0x00800000u },
             Case { "FLT_MAX + half an ulp overflows", Extended { max } + half_ulp_of_max, 0x7F800000u },
             Case { "FLT_MAX + a little less stays", Extended { max } + (half_ulp_of_max - power_of_two(64)),
                 0x7F7FFFFFu },
             Case { "2^128", power_of_two(128), 0x7F800000u },
             Case { "-2^200", -power_of_two(200), 0xFF800000u },
             Case { "1 + 2^-24 ties to 1", Extended { 1 } + power_of_two(-24), 0x3F800000u },
             Case { "1 + 3 x 2^-24 ties to 1 + 2^-22", Extended { 1 } + power_of_two(-23) + power_of_two(-24),
                 0x3F800002u },
         })
        EXPECT_EQ(bits(static_cast<float>(c.value)), c.expected) << c.what;
}

TEST(RoundToInt16, SaturatesAtAndBeyondTheEnds)
{
    struct Case {
        Extended value;
        std::int16_t expected;
    };
    // Rounding comes first and limiting after it: 32767.5 ties to the even 32768 and is then held
    // at 32767, while -32767.5 ties to -32768, which fits. 65535.5 rounds to 65536, whose low 16
    // bits are 0, so a result that wrapped would show. 2^16000 and 2^-16000 lie outside the range
    // of a double.
    for (Case const& c : {
             Case { 32767.5, 32767 },  // rounds to 32768: saturated
             Case { 32766.5, 32766 },
             Case { -32768.5, -32768 },
             Case { -32767.5, -32768 },
             Case { 65535.5, 32767 },
             Case { -65536.0, -32768 },
             Case { 0.5, 0 },
             Case { 0.5000001, 1 },
             Case { -0.0, 0 },
             Case { Extended::infinity(), 32767 },
             Case { -Extended::infinity(), -32768 },
             Case { power_of_two(-16000), 0 },
             Case { power_of_two(16000), 32767 },
         })
        EXPECT_EQ(round_to_int16(c.value), c.expected) << static_cast<double>(c.value);
}

}  // namespace
