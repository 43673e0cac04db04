// Fast paths for the number handling of the main loop.
//
// Each function here gives exactly what its plain counterpart in numeric.h
// gives with `Extended` (the counterpart is named with each), for every
// argument; where it cannot be sure cheaply it says so (an empty optional)
// and the caller takes the plain path. tests/fast_numeric_test.cpp holds
// each to its counterpart.
//
// They use double arithmetic in the default rounding mode (to nearest, ties
// to even), which the program never changes, with SSE arithmetic on x86 (no
// x87 double rounding); the plain paths use integers only.
#pragma once

#include "display/extended.h"
#include "display/numeric.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace display {

// The sum a + b, when double arithmetic forms it exactly; empty when the sum
// had to be rounded (or is not finite). An exact sum is also what
// Extended { a } + Extended { b } gives, since it fits 53 bits. (Knuth's
// TwoSum: the rounding error of a sum is itself a double, and zero only
// when nothing was rounded.)
inline std::optional<double> exact_sum(double a, double b)
{
    double const sum = a + b;
    double const b_part = sum - a;
    double const error = (a - (sum - b_part)) + (b - b_part);
    if (error != 0 || sum - sum != 0)
        return std::nullopt;
    return sum;
}

// round_to_int16(Extended { value }) for every double, without the
// conversion: adding and taking away 2^52 rounds a magnitude below 2^52 to
// an integer, ties to even.
inline std::int16_t round_double_to_int16(double value)
{
    if (!(value >= -32768.5))
        return -32768;  // NaN too
    if (value > 32767.5)
        return 32767;
    constexpr double two_to_52 = 4503599627370496.0;
    double const magnitude = value < 0 ? -value : value;
    double const rounded = (magnitude + two_to_52) - two_to_52;
    int const result = static_cast<int>(value < 0 ? -rounded : rounded);
    return static_cast<std::int16_t>(result > 32767 ? 32767 : result);
}

// round_to_int16((Extended { minuend } - Extended { subtrahend }) * Extended { scale }),
// the world-to-pixel mapping, rounded in one step: the difference and the
// product in double, then the nearest integer. Each double operation is off
// by at most 2^-53 of its result and the plain path's 64-bit ones by far
// less, so the two products lie within 2^-50 of the product of each other;
// unless a half lies that close, both round to the same integer. Near a
// half (exact halves among them), for values that do not fit 16 bits and
// for non-finite ones the answer is left to the plain path (empty).
inline std::optional<std::int16_t> round_scaled_difference(double minuend, double subtrahend, double scale)
{
    double const product = (minuend - subtrahend) * scale;
    if (!(std::fabs(product) < 32767.0))
        return std::nullopt;  // NaN too
    // Adding and taking away 1.5 x 2^52 rounds any magnitude below 2^51 to
    // an integer, ties to even.
    constexpr double rounder = 6755399441055744.0;
    double const nearest = (product + rounder) - rounder;
    // 2^-50 of any product below 32767 is less than 2^-35.
    constexpr double reach = 0.5 - 0x1p-35;
    if (!(std::fabs(product - nearest) < reach))
        return std::nullopt;
    return static_cast<std::int16_t>(nearest);
}

// One axis of the world-to-pixel mapping as map_axis takes it: the pixel
// is the nearest integer to (value - reference) * scale, plus an offset.
// `rounder` is offset_rounder(offset). A world window whose axis runs the
// other way (max - value) is the same mapping about max with the scale
// negated: both arithmetics round symmetrically.
struct AxisMapping {
    double reference = 0;
    double scale = 1;
    double rounder = 0;
};

// 1.5 x 2^52 plus `offset`: a double whose units are whole numbers, so that
// adding a product below 2^51 to it rounds the product to an integer and
// adds the offset at once, the result in the low bits of the sum. Offsets
// beyond 2^14 in size give NaN, with which map_axis is never sure.
constexpr double offset_rounder(std::int16_t offset)
{
    constexpr double rounder = 6755399441055744.0;
    constexpr std::int16_t largest = 16383;
    return offset >= -largest && offset <= largest ? rounder + offset : std::numeric_limits<double>::quiet_NaN();
}

// round_to_int16((Extended { value } - Extended { axis.reference }) * Extended { axis.scale })
// plus the axis's offset, in double as round_scaled_difference does it, but
// with the offset added in the same sum that rounds. Without a branch:
// where the plain path has to answer (near a half, for a product of 2^14
// or more in size, which also keeps the offset sum within 16 bits without
// saturating, or not finite) `sure` is cleared and the result means nothing.
inline std::int16_t map_axis(double value, AxisMapping const& axis, bool& sure)
{
    double const product = (value - axis.reference) * axis.scale;
    double const sum = product + axis.rounder;
    // Exact: both are whole numbers in the same binade.
    double const nearest = sum - axis.rounder;
    constexpr double reach = 0.5 - 0x1p-35;
    // As numbers, so that the tests cost no branch.
    unsigned const in_range = static_cast<unsigned>(std::fabs(product) < 16384.0);
    unsigned const off_half = static_cast<unsigned>(std::fabs(product - nearest) < reach);
    sure = (static_cast<unsigned>(sure) & in_range & off_half) != 0;
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(sum)));
}

// Two doubles side by side, and the same two lanes as bits. Arithmetic on
// them is double arithmetic lane by lane, each lane rounded on its own as a
// single operation would round it (GCC's and clang's vector extensions: two
// SSE2 lanes on x86, NEON on ARM, one lane after the other where the target
// has no such registers).
using DoublePair = double __attribute__((vector_size(16)));
using BitsPair = std::uint64_t __attribute__((vector_size(16)));

// Both axes of the mapping side by side, as map_two_points takes them:
// lane 0 the x axis, lane 1 the y axis.
struct PointMapping {
    DoublePair reference { 0, 0 };
    DoublePair scale { 1, 1 };
    DoublePair rounder { offset_rounder(0), offset_rounder(0) };
};

inline PointMapping point_mapping(AxisMapping const& x, AxisMapping const& y)
{
    PointMapping axes;
    axes.reference = DoublePair { x.reference, y.reference };
    axes.scale = DoublePair { x.scale, y.scale };
    axes.rounder = DoublePair { x.rounder, y.rounder };
    return axes;
}

// map_axis of two points, (x1, y1) and (x2, y2), each coordinate on its
// axis: the same operations, two lanes at a time, so the same pixels, and
// `sure` when all four map_axis calls would be. The two tests become
// integer ones: the bits of a magnitude order like its value, a NaN's
// above every finite value's, so |v| < limit exactly when (bits of limit)
// - 1 - (bits of |v|) keeps its sign bit clear; one sign test for all of
// them at the end.
struct TwoPixels {
    std::int16_t x1 = 0;
    std::int16_t y1 = 0;
    std::int16_t x2 = 0;
    std::int16_t y2 = 0;
    bool sure = false;
};

namespace detail {

inline constexpr std::uint64_t magnitude_bits = 0x7FFFFFFFFFFFFFFF;
inline constexpr std::uint64_t below_range = std::bit_cast<std::uint64_t>(16384.0) - 1;
inline constexpr std::uint64_t below_reach = std::bit_cast<std::uint64_t>(0.5 - 0x1p-35) - 1;

// One point's lanes: the sums whose low bits hold the pixel, and the
// tests, negative where one fails.
struct PointLanes {
    BitsPair sum;
    BitsPair tests;
};

inline PointLanes map_point_lanes(float x, float y, PointMapping const& axes)
{
    constexpr BitsPair magnitude { magnitude_bits, magnitude_bits };
    constexpr BitsPair range { below_range, below_range };
    constexpr BitsPair reach { below_reach, below_reach };
    DoublePair const value { x, y };
    DoublePair const product = (value - axes.reference) * axes.scale;
    DoublePair const sum = product + axes.rounder;
    DoublePair const nearest = sum - axes.rounder;
    BitsPair const product_size = std::bit_cast<BitsPair>(product) & magnitude;
    BitsPair const off_size = std::bit_cast<BitsPair>(product - nearest) & magnitude;
    return { std::bit_cast<BitsPair>(sum), (range - product_size) | (reach - off_size) };
}

}  // namespace detail

inline TwoPixels map_two_points(float x1, float y1, float x2, float y2, PointMapping const& axes)
{
    detail::PointLanes const first = detail::map_point_lanes(x1, y1, axes);
    detail::PointLanes const second = detail::map_point_lanes(x2, y2, axes);
    BitsPair const tests = first.tests | second.tests;
    return { static_cast<std::int16_t>(first.sum[0]), static_cast<std::int16_t>(first.sum[1]),
        static_cast<std::int16_t>(second.sum[0]), static_cast<std::int16_t>(second.sum[1]),
        ((tests[0] | tests[1]) >> 63) == 0 };
}

// static_cast<float>(wide + Extended { addend }), given `nearest`, the
// double nearest to `wide`: the sum in double, then to float. The double
// sum lies within four units of its last bit of the 64-bit one when the two
// addends do not cancel (|wide| <= |sum|), so both round to the same float
// unless a midpoint between floats lies that close; there, where the sum
// cancels, and outside the normal float range the answer is left to the
// plain path (empty).
inline std::optional<float> sum_to_float(double nearest, float addend)
{
    double const sum = nearest + addend;
    double const magnitude = sum < 0 ? -sum : sum;
    double const wide_magnitude = nearest < 0 ? -nearest : nearest;
    // Between the smallest normal float and the largest float's midpoint to infinity.
    if (!(wide_magnitude <= magnitude && magnitude >= 0x1p-126 && magnitude < 0x1.fffffep127))
        return std::nullopt;
    // The 29 bits of the double's significand that a float drops, against
    // the pattern of a midpoint.
    constexpr std::uint64_t dropped_mask = (std::uint64_t { 1 } << 29) - 1;
    constexpr std::uint64_t midpoint = std::uint64_t { 1 } << 28;
    std::uint64_t const dropped = std::bit_cast<std::uint64_t>(sum) & dropped_mask;
    std::uint64_t const distance = dropped > midpoint ? dropped - midpoint : midpoint - dropped;
    if (distance <= 8)
        return std::nullopt;
    return static_cast<float>(sum);
}

}  // namespace display
