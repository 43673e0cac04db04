// Number handling shared by the whole core.
//
// Every variable of the intro is an IEEE single. Arithmetic is carried out
// with a 64-bit significand and rounded to single only when a result is
// stored. Where a stored result is one operation on two singles this equals
// plain float arithmetic, so most code simply uses `float`; the few places
// that need the wider intermediate (the world-to-pixel mapping, the scale
// quotients, the banner colour and column, the star-index sums) use
// `Extended` explicitly.
//
// Why `Extended` is a class and not `long double`: only x87 hardware has a
// `long double` with exactly a 64-bit significand. On aarch64 and in
// WebAssembly it is a 113-bit software format and under MSVC a plain double,
// and either rounds the world-to-pixel products and the scale quotients
// differently at exact halves, so pixels would move. `Extended` does the x87
// rounding with integer arithmetic, the same code on every machine, and the
// tests hold it to the hardware bit for bit on x86-64.
#pragma once

#include "display/extended.h"

#include <cstdint>
#include <limits>

namespace display {

static_assert(std::numeric_limits<float>::is_iec559 && sizeof(float) == 4, "the intro's numbers are IEEE singles");
static_assert(std::numeric_limits<double>::is_iec559 && sizeof(double) == 8, "bounds and scales are IEEE doubles");

// Rounds to the nearest integer, ties to the even neighbour (2.5 -> 2,
// 3.5 -> 4, -0.5 -> 0), and converts to a signed 16-bit integer. The intro
// itself never passes a value outside -32768..32767; for callers that might,
// out-of-range values saturate and NaN gives -32768, so the result is always
// defined.
constexpr std::int16_t round_to_int16(Extended const& value)
{
    constexpr std::int16_t lowest = std::numeric_limits<std::int16_t>::min();
    constexpr std::int16_t highest = std::numeric_limits<std::int16_t>::max();
    if (value.is_nan())
        return lowest;
    if (value.is_zero())
        return 0;
    if (value.is_infinite() || value.exponent() >= 16)
        return value.sign_bit() ? lowest : highest;
    if (value.exponent() < -1)
        return 0;  // below one half
    // exponent is -1..15: the integer part is the top exponent + 1 bits.
    int const fraction_bits = 63 - value.exponent();
    std::uint64_t const significand = value.significand();
    std::uint64_t integer = fraction_bits == 64 ? 0 : significand >> fraction_bits;
    std::uint64_t const fraction
        = fraction_bits == 64 ? significand : significand & ((std::uint64_t { 1 } << fraction_bits) - 1);
    std::uint64_t const half = std::uint64_t { 1 } << (fraction_bits - 1);
    integer += (fraction > half ? 1 : 0) | (fraction == half ? integer & 1 : 0);
    // integer <= 65536 here; saturate rather than wrap.
    std::int64_t const result
        = value.sign_bit() ? -static_cast<std::int64_t>(integer) : static_cast<std::int64_t>(integer);
    if (result < lowest)
        return lowest;
    if (result > highest)
        return highest;
    return static_cast<std::int16_t>(result);
}

}  // namespace display
