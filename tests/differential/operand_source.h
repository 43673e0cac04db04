// Operand pairs for the Extended differential test: a fixed-seed generator
// that gives the same sequence on every machine (each draw is its own
// statement: the order in which a compiler evaluates the operands of one
// expression is unspecified and differs between targets), and the three families of
// pairs each operation is fed (the intro's own value ranges, wide ranges with
// the ends of the range among them, and hard cases built to land on or next
// to a rounding tie).
#pragma once

#include "display/extended.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string_view>

namespace differential {

using display::Extended;

// splitmix64: tiny, fast and the same on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed)
        : m_state(seed)
    {
    }
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    // Uniform in [low, high], both inclusive.
    std::int64_t between(std::int64_t low, std::int64_t high)
    {
        return low + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(high - low + 1));
    }
    bool coin() { return (next() & 1) != 0; }

private:
    std::uint64_t m_state;
};

enum class Operation {
    sum,
    difference,
    product,
    quotient,
    compare,
    to_float,
    to_double,
    to_int16,
    from_float,
    from_double,
    from_int16
};

constexpr std::string_view name_of(Operation operation)
{
    switch (operation) {
    case Operation::sum:
        return "sum";
    case Operation::difference:
        return "difference";
    case Operation::product:
        return "product";
    case Operation::quotient:
        return "quotient";
    case Operation::compare:
        return "compare";
    case Operation::to_float:
        return "to_float";
    case Operation::to_double:
        return "to_double";
    case Operation::to_int16:
        return "to_int16";
    case Operation::from_float:
        return "from_float";
    case Operation::from_double:
        return "from_double";
    case Operation::from_int16:
        return "from_int16";
    }
    return "?";
}

// Two operands, or for the conversions into Extended the bits of the float,
// double or 16-bit integer to convert.
struct Pair {
    Extended a;
    Extended b;
    std::uint64_t raw = 0;
};

inline Pair raw_float(float value)
{
    return { {}, {}, std::bit_cast<std::uint32_t>(value) };
}

inline Pair raw_double(double value)
{
    return { {}, {}, std::bit_cast<std::uint64_t>(value) };
}

inline Pair raw_int16(std::int64_t value)
{
    return { {}, {}, static_cast<std::uint16_t>(value) };
}

// The families, in the order a run cycles through them.
enum class Family { intro, wide, hard };

class OperandSource {
public:
    OperandSource(Operation operation, std::uint64_t seed)
        : m_operation(operation)
        , m_random(seed ^ (static_cast<std::uint64_t>(operation) * 0x100000001B3u))
    {
    }

    // Cycles intro, wide, intro, wide, hard: 40 % each of the ranges, 20 %
    // hard cases.
    Pair next()
    {
        switch (m_turn++ % 5) {
        case 0:
        case 2:
            return intro();
        case 1:
        case 3:
            return wide();
        default:
            return hard();
        }
    }

    Pair intro();
    Pair wide();
    Pair hard();
    Pair limits();

private:
    // A float with a random significand and a decimal-ish magnitude below
    // 2^max_exponent (and now and then a zero or a small integer).
    float random_float(int min_exponent, int max_exponent);
    double random_double(int min_exponent, int max_exponent);
    Extended random_extended(int min_exponent, int max_exponent);
    std::uint64_t random_significand();

    Operation m_operation;
    Random m_random;
    unsigned m_turn = 0;
};

inline std::uint64_t OperandSource::random_significand()
{
    std::uint64_t significand = m_random.next() | (std::uint64_t { 1 } << 63);
    // Now and then only a few significant bits, as floats and doubles have.
    switch (m_random.next() % 8) {
    case 0:
        significand &= ~((std::uint64_t { 1 } << 40) - 1);
        break;
    case 1:
        significand &= ~((std::uint64_t { 1 } << 11) - 1);
        break;
    default:
        break;
    }
    return significand;
}

inline float OperandSource::random_float(int min_exponent, int max_exponent)
{
    switch (m_random.next() % 32) {
    case 0:
        return m_random.coin() ? 0.0f : -0.0f;
    case 1:
        return static_cast<float>(m_random.between(-700, 700));
    default:
        break;
    }
    auto const exponent = static_cast<std::uint32_t>(m_random.between(min_exponent, max_exponent) + 127);
    auto const sign = static_cast<std::uint32_t>(m_random.coin());
    auto const fraction = static_cast<std::uint32_t>(m_random.next() & 0x7FFFFF);
    auto const bits = (sign << 31) | (exponent << 23) | fraction;
    return std::bit_cast<float>(bits);
}

inline double OperandSource::random_double(int min_exponent, int max_exponent)
{
    if (m_random.next() % 4 == 0)
        return random_float(min_exponent, max_exponent);
    auto const exponent = static_cast<std::uint64_t>(m_random.between(min_exponent, max_exponent) + 1023);
    auto const sign = static_cast<std::uint64_t>(m_random.coin());
    std::uint64_t const fraction = m_random.next() & 0xFFFFFFFFFFFFFu;
    auto const bits = (sign << 63) | (exponent << 52) | fraction;
    return std::bit_cast<double>(bits);
}

inline Extended OperandSource::random_extended(int min_exponent, int max_exponent)
{
    bool const negative = m_random.coin();
    auto const exponent = static_cast<std::int32_t>(m_random.between(min_exponent, max_exponent));
    return Extended::from_parts(negative, exponent, random_significand());
}

// The values the core actually combines: world coordinates (singles, a
// little beyond 0..640 and 0..350), window bounds and scales (doubles), the
// differences and products of the mapping, the viewport spans, the banner's
// 0.2 / 48 and its colour and position singles, the star index plus one.
inline Pair OperandSource::intro()
{
    auto coordinate = [&] {
        float const whole = static_cast<float>(m_random.between(-800 * 4096, 800 * 4096)) / 4096.0f;
        return whole + static_cast<float>(m_random.next() % 1000) * 1e-7f;
    };
    auto bound = [&]() -> double {
        switch (m_random.next() % 4) {
        case 0:
            return 0.0;
        case 1:
            return 640.0;
        case 2:
            return 350.0;
        default:
            return random_float(-20, 15);
        }
    };
    auto scale = [&] {
        Extended const span = static_cast<std::int16_t>(m_random.between(1, 639));
        double const high = bound();
        Extended const extent = Extended { high } - Extended { bound() };
        return static_cast<double>(extent.is_zero() ? span : span / extent);
    };
    switch (m_operation) {
    case Operation::sum:
        switch (m_random.next() % 3) {
        case 0:  // the banner colour: quotient plus a colour single
            return { Extended { 0.2f } / Extended { std::int16_t { 48 } },
                static_cast<float>(m_random.between(0, 16 << 20)) / static_cast<float>(1 << 20) };
        case 1:  // the star index plus one
            return { static_cast<float>(m_random.between(0, 90)), 1 };
        default:  // a coordinate plus a drift
            return { coordinate(), random_float(-8, 4) };
        }
    case Operation::difference:
        switch (m_random.next() % 3) {
        case 0:  // the column base minus the banner position
            return { 63.0f, random_float(-20, 6) };
        case 1:  // the window extent
            return { bound(), bound() };
        default:  // coordinate minus bound, or bound minus coordinate
            return m_random.coin() ? Pair { coordinate(), bound() } : Pair { bound(), coordinate() };
        }
    case Operation::product: {
        float const x = coordinate();
        double const low = bound();
        return { Extended { x } - Extended { low }, scale() };
    }
    case Operation::quotient:
        if (m_random.coin())
            return { 0.2f, static_cast<std::int16_t>(m_random.between(1, 32767)) };
        {
            auto const span = static_cast<std::int16_t>(m_random.between(-32768, 32767));
            double const high = bound();
            return { span, Extended { high } - Extended { bound() } };
        }
    case Operation::compare:
        if (m_random.coin()) {
            float const index = static_cast<float>(m_random.between(0, 90));
            return { Extended { index } + 1, Extended { static_cast<float>(m_random.between(78, 82)) } + 1 };
        }
        {
            float const x = coordinate();
            std::int64_t const side = m_random.between(-1, 1);
            return { x, static_cast<float>(side * (m_random.coin() ? 640 : 350)) };
        }
    case Operation::to_float:
        return { Extended { 0.2f } / Extended { std::int16_t { 48 } } + Extended { coordinate() }, {} };
    case Operation::to_double: {
        Extended const factor = scale();
        Extended const numerator = static_cast<std::int16_t>(m_random.between(1, 639));
        return { factor * numerator / Extended { static_cast<std::int16_t>(m_random.between(1, 640)) }, {} };
    }
    case Operation::to_int16: {
        float const x = coordinate();
        double const low = bound();
        return { (Extended { x } - Extended { low }) * Extended { scale() }, {} };
    }
    case Operation::from_float:
        return raw_float(coordinate());
    case Operation::from_double:
        return raw_double(bound());
    case Operation::from_int16:
        return raw_int16(m_random.between(-700, 700));
    }
    return {};
}

// Values spread over most of the x87 range. Exponents stay within +-8000 so
// that no product or quotient leaves the normal range (where the hardware
// would produce denormals, which Extended does not have); one pair in eight
// of the arithmetic ones is taken from the ends of the range instead.
inline Pair OperandSource::wide()
{
    switch (m_operation) {
    case Operation::sum:
    case Operation::difference:
    case Operation::compare:
    case Operation::product:
    case Operation::quotient:
        if (m_random.next() % 8 == 0)
            return limits();
        break;
    default:
        break;
    }
    switch (m_operation) {
    case Operation::sum:
    case Operation::difference:
    case Operation::compare: {
        Extended const a = random_extended(-8000, 8000);
        // Mostly close exponents, so that the operands overlap and cancel.
        int const gap = m_random.next() % 4 == 0 ? static_cast<int>(m_random.between(-200, 200))
                                                 : static_cast<int>(m_random.between(-66, 66));
        bool const negative = m_random.coin();
        Extended const b = Extended::from_parts(negative, a.exponent() + gap, random_significand());
        if (m_operation == Operation::compare && m_random.next() % 4 == 0)
            return { a, m_random.coin() ? a : -a };
        return { a, b };
    }
    case Operation::product:
    case Operation::quotient:
        return { random_extended(-8000, 8000), random_extended(-8000, 8000) };
    case Operation::to_float:
        // Beyond the float range at both ends: overflow, subnormals, zeros.
        return { random_extended(-160, 130), {} };
    case Operation::to_double:
        return { random_extended(-1100, 1030), {} };
    case Operation::to_int16:
        return { random_extended(-4, 17), {} };
    case Operation::from_float:
        return raw_float(std::bit_cast<float>(static_cast<std::uint32_t>(m_random.next())));
    case Operation::from_double:
        return raw_double(std::bit_cast<double>(m_random.next()));
    case Operation::from_int16:
        return raw_int16(static_cast<std::int16_t>(m_random.next()));
    }
    return {};
}

// Operands at the ends of the range: results that overflow to infinity or
// just stay below it, and results down to the smallest normal value. At
// the bottom the exact result never falls below 2^min_exponent (same-sign
// sums, products and quotients whose exponents add up to at least it),
// since the hardware would give a denormal there, where Extended gives a
// zero.
inline Pair OperandSource::limits()
{
    constexpr std::int32_t lowest = Extended::min_exponent;
    constexpr std::int32_t highest = Extended::max_exponent;
    bool const top = m_random.coin();
    bool const negative = m_random.coin();
    auto exponent_between
        = [&](std::int32_t low, std::int32_t high) { return static_cast<std::int32_t>(m_random.between(low, high)); };
    switch (m_operation) {
    case Operation::sum:
    case Operation::difference:
    case Operation::compare: {
        std::int32_t const ea = top ? exponent_between(highest - 2, highest) : exponent_between(lowest, lowest + 2);
        std::int32_t const gap = exponent_between(0, 70);
        std::int32_t const eb = top ? ea - gap : (ea - gap < lowest ? lowest : ea - gap);
        // b's sign makes the operation add magnitudes (a difference of
        // opposite signs), except for comparisons, which never round.
        bool const b_negative = m_operation == Operation::difference ? !negative
            : m_operation == Operation::sum                          ? negative
                                                                     : m_random.coin();
        Extended const a = Extended::from_parts(negative, ea, random_significand());
        Extended const b = Extended::from_parts(b_negative, eb, random_significand());
        return m_random.coin() ? Pair { a, b } : Pair { b, a };
    }
    case Operation::product:
    case Operation::quotient: {
        // A product's exponent is ea + eb or one more, a quotient's ea - eb
        // or one less: targets that straddle the top, or keep the result at
        // or above the bottom.
        bool const product = m_operation == Operation::product;
        std::int32_t const target = top ? exponent_between(highest - 1, highest + 1)
            : product                   ? exponent_between(lowest, lowest + 2)
                                        : exponent_between(lowest + 1, lowest + 3);
        // ea such that eb is in range too.
        std::int32_t const low = product ? std::max(lowest, target - highest) : std::max(lowest, target + lowest);
        std::int32_t const high = product ? std::min(highest, target - lowest) : std::min(highest, target + highest);
        std::int32_t const ea = exponent_between(low, high);
        std::int32_t const eb = product ? target - ea : ea - target;
        Extended const a = Extended::from_parts(negative, ea, random_significand());
        bool const b_negative = m_random.coin();
        Extended const b = Extended::from_parts(b_negative, eb, random_significand());
        return { a, b };
    }
    default:
        return wide();
    }
}

// Cases built to sit on a tie after rounding or within a unit of one.
inline Pair OperandSource::hard()
{
    std::int64_t const nudge = m_random.between(-2, 2);
    bool const negative = m_random.coin();
    switch (m_operation) {
    case Operation::sum:
    case Operation::difference:
    case Operation::compare: {
        // b's bits below a's last bit are exactly one half (plus a nudge).
        Extended const a = random_extended(-8000, 8000);
        int const gap = static_cast<int>(m_random.between(1, 64));
        std::uint64_t significand = m_random.next() | (std::uint64_t { 1 } << 63);
        std::uint64_t const low_mask = gap == 64 ? ~std::uint64_t { 0 } : (std::uint64_t { 1 } << gap) - 1;
        significand = (significand & ~low_mask) | (std::uint64_t { 1 } << (gap - 1));
        significand += static_cast<std::uint64_t>(nudge);  // modulo 2^64
        if ((significand >> 63) == 0)
            significand |= std::uint64_t { 1 } << 63;
        return { a, Extended::from_parts(negative, a.exponent() - gap, significand) };
    }
    case Operation::product: {
        // Choose a so that the low half of the 128-bit product is a half
        // (plus a nudge): a = (half + nudge) / b modulo 2^k, b odd.
        for (;;) {
            std::uint64_t const b = m_random.next() | (std::uint64_t { 1 } << 63) | 1;
            std::uint64_t inverse = b;  // Newton's iteration for b^-1 mod 2^64
            for (int i = 0; i < 6; ++i)
                inverse *= 2 - b * inverse;
            bool const wide_product = m_random.coin();  // product at or above 2^127: 64 dropped bits
            std::uint64_t const target
                = (std::uint64_t { 1 } << (wide_product ? 63 : 62)) + static_cast<std::uint64_t>(nudge);
            std::uint64_t a = target * inverse;
            if (!wide_product)
                a = (a & ((std::uint64_t { 1 } << 63) - 1)) | (std::uint64_t { 1 } << 63);
            if ((a >> 63) == 0)
                continue;
            __extension__ using Wide = unsigned __int128;
            Wide const product = static_cast<Wide>(a) * b;
            if (((product >> 127) != 0) != wide_product)
                continue;
            auto const ea = static_cast<std::int32_t>(m_random.between(-8000, 8000));
            auto const eb = static_cast<std::int32_t>(m_random.between(-8000, 8000));
            return { Extended::from_parts(negative, ea, a), Extended::from_parts(m_random.coin(), eb, b) };
        }
    }
    case Operation::quotient: {
        // a = m x b / 2^64 (or 2^65) with m an odd 65-bit number: a / b is
        // within a hair of the tie between two 64-bit significands.
        __extension__ using Wide = unsigned __int128;
        for (;;) {
            std::uint64_t const b = m_random.next() | (std::uint64_t { 1 } << 63);
            std::uint64_t const m_high = m_random.next() | (std::uint64_t { 1 } << 63);  // m = 2 m_high + 1
            // m x b / 2, to within one; it fits 128 bits.
            Wide const half_product = static_cast<Wide>(m_high) * b + (b >> 1);
            // A quotient in [1, 2) is m / 2^64, one in [1/2, 1) is m / 2^65.
            Wide const a_wide = half_product >> (m_random.coin() ? 63 : 64);
            if ((a_wide >> 64) != 0)
                continue;
            std::uint64_t const a = static_cast<std::uint64_t>(a_wide) + static_cast<std::uint64_t>(nudge);
            if ((a >> 63) == 0)
                continue;
            auto const ea = static_cast<std::int32_t>(m_random.between(-8000, 8000));
            auto const eb = static_cast<std::int32_t>(m_random.between(-8000, 8000));
            return { Extended::from_parts(negative, ea, a), Extended::from_parts(m_random.coin(), eb, b) };
        }
    }
    case Operation::to_float:
    case Operation::to_double: {
        // A significand that is a tie at the format's precision, normal or
        // subnormal, plus a nudge.
        bool const single = m_operation == Operation::to_float;
        int const exponent
            = single ? static_cast<int>(m_random.between(-152, 128)) : static_cast<int>(m_random.between(-1078, 1024));
        int const min_normal = single ? -126 : -1022;
        int dropped = single ? 40 : 11;
        if (exponent < min_normal)
            dropped += min_normal - exponent;
        if (dropped > 63)
            dropped = 63;
        std::uint64_t significand = m_random.next() | (std::uint64_t { 1 } << 63);
        significand
            = (significand & ~((std::uint64_t { 2 } << (dropped - 1)) - 1)) | (std::uint64_t { 1 } << (dropped - 1));
        significand += static_cast<std::uint64_t>(nudge);  // modulo 2^64
        if ((significand >> 63) == 0)
            significand |= std::uint64_t { 1 } << 63;
        return { Extended::from_parts(negative, exponent, significand), {} };
    }
    case Operation::to_int16: {
        // k + 1/2, one unit either side, across the whole 16-bit range.
        std::int64_t const k = m_random.between(-32770, 32770);
        Extended const half = Extended { static_cast<std::int32_t>(2 * k + 1) } / Extended { 2 };
        Extended const step = Extended::from_parts(m_random.coin(), half.exponent() - 63, std::uint64_t { 1 } << 63);
        return { nudge == 0 ? half : half + step, {} };
    }
    case Operation::from_float: {
        // Subnormal singles and the top of the exponent range.
        auto const bits = static_cast<std::uint32_t>(m_random.next());
        return raw_float(std::bit_cast<float>(m_random.coin() ? bits & 0x807FFFFFu : bits | 0x7F000000u));
    }
    case Operation::from_double: {
        std::uint64_t const bits = m_random.next();
        return raw_double(
            std::bit_cast<double>(m_random.coin() ? bits & 0x800FFFFFFFFFFFFFu : bits | 0x7FE0000000000000u));
    }
    case Operation::from_int16:
        // The ends of the range and the powers of two around them.
        return raw_int16(m_random.coin() ? -32768 + m_random.between(0, 8) : 32767 - m_random.between(0, 8));
    }
    return {};
}

}  // namespace differential
