// Number handling shared by the whole core.
//
// Every variable of the intro is an IEEE single. Arithmetic is carried out
// with a 64-bit significand (x87 extended precision, `long double` on
// x86-64) and rounded to single only when a result is stored. Where a stored
// result is one operation on two singles this equals plain float
// arithmetic, so most code simply uses `float`; the few places that need
// the wider intermediate (the world-to-pixel mapping, the banner colour) use
// `Extended` explicitly.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace display {

using Extended = long double;

static_assert(std::numeric_limits<float>::is_iec559 && sizeof(float) == 4, "the intro's numbers are IEEE singles");
static_assert(
    std::numeric_limits<Extended>::digits == 64, "intermediates need a 64-bit significand (x87 extended precision)");

// Rounds to the nearest integer, ties to the even neighbour (2.5 -> 2,
// 3.5 -> 4, -0.5 -> 0), and converts to a signed 16-bit integer. The intro
// itself never passes a value outside -32768..32767; for callers that might,
// out-of-range values saturate and NaN gives -32768, so the result is always
// defined.
inline std::int16_t round_to_int16(Extended value)
{
    // Out-of-range values and NaN are settled first, so the conversion below
    // only ever sees values that fit.
    if (!(value >= -32768.5L))
        return std::numeric_limits<std::int16_t>::min();
    if (value > 32767.5L)
        return std::numeric_limits<std::int16_t>::max();
    // rint rounds in the current rounding mode, which the core never
    // changes from round-to-nearest-even; it compiles to one instruction.
    // (nearbyint would do the same but saves and restores the whole
    // floating-point environment on every call.)
    Extended const rounded = std::rint(value);
    return static_cast<std::int16_t>(std::clamp(static_cast<int>(rounded), -32768, 32767));
}

}  // namespace display
