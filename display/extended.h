// Extended: a binary floating-point number with a 64-bit significand,
// computed with integer arithmetic so that every platform gets the same bits.
//
// About
//   The few intermediates of the core that must not be rounded to single or
//   double (the world-to-pixel difference and product, the scale quotients,
//   the banner colour quotient and sum, the star-index sums) are held in this
//   type. It follows the x87 extended format's rules: a 64-bit significand
//   with an explicit leading bit, and every operation rounds its exact result
//   once, to nearest with ties to even. The results are the ones an x87 FPU
//   gives with its precision control at 64 bits (the x86-64 `long double`),
//   bit for bit, on any machine, with no floating-point hardware involved.
//
// Operations
//   Construction from float, double and integers of up to 32 bits (exact);
//   +, -, *, / and unary minus (each rounded once); ==, <, >, <=, >= on the
//   exact values (NaN unordered, +0 == -0); explicit conversion to float and
//   double (rounded once, to nearest even, with subnormals and overflow to
//   infinity as IEEE prescribes). `round_to_int16` (numeric.h) works on it.
//
// Range
//   Every finite value whose magnitude lies in [2^-16382, 2^16384), the x87
//   normal range, is represented exactly as x87 would hold it. A float or a
//   double always converts into that range, and no single operation on two
//   such conversions (what the core does) can leave it, so the core never
//   comes near the limits. Outside it the behaviour is still defined:
//   - a result at or above 2^16384 after rounding becomes infinity, as on x87;
//   - a result below 2^-16382 becomes a zero of the same sign, where x87
//     would keep a denormal (this type has no denormals);
//   - infinities and NaN follow IEEE rules (inf - inf, 0 * inf, 0 / 0 and
//     inf / inf give NaN; x / 0 gives a signed infinity), and a NaN carries
//     no payload: it converts to the default quiet NaN.
//
// Speed
//   Everything is inline and constexpr: a sum is one shift, one 128-bit add
//   and one normalising shift; a product one 64x64->128 multiply; a quotient
//   one 128/64 division, which the core does only once per step.
#pragma once

#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>
#include <type_traits>

namespace display {

class Extended {
public:
    // The x87 limits: exponents of the leading bit that a finite value may have.
    static constexpr std::int32_t min_exponent = -16382;
    static constexpr std::int32_t max_exponent = 16383;

    constexpr Extended() = default;

    // Defined after the class: clang 14 cannot yet evaluate, in a constant
    // expression, a member template that the class defines further down.
    constexpr Extended(float value);
    constexpr Extended(double value);

    template<std::integral Integer>
    requires(sizeof(Integer) <= 4 && !std::same_as<Integer, bool>) constexpr Extended(Integer value)
    {
        bool negative = false;
        auto magnitude = static_cast<std::uint64_t>(value);
        if constexpr (std::is_signed_v<Integer>) {
            negative = value < 0;
            if (negative)
                magnitude = std::uint64_t { 0 } - magnitude;
        }
        *this = from_parts(negative, 63, magnitude);
    }

    // A finite value significand x 2^(exponent - 63), rounded to 64 bits if
    // the significand is not normalised; a significand of 0 gives a zero.
    // With a normalised significand (bit 63 set), `exponent` is the exponent
    // of the leading bit, as `exponent()` reports it.
    static constexpr Extended from_parts(bool negative, std::int32_t exponent, std::uint64_t significand)
    {
        return round_and_pack(negative, exponent - 63, significand);
    }
    static constexpr Extended infinity(bool negative = false) { return special(Kind::infinite, negative); }
    static constexpr Extended quiet_nan() { return special(Kind::nan, false); }

    constexpr bool is_zero() const { return kind() == Kind::zero; }
    constexpr bool is_infinite() const { return kind() == Kind::infinite; }
    constexpr bool is_nan() const { return kind() == Kind::nan; }
    constexpr bool sign_bit() const { return (m_info >> 63) != 0; }
    // For a finite non-zero value: the exponent of the leading bit and the
    // significand with that bit at position 63.
    constexpr std::int32_t exponent() const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(m_info)); }
    constexpr std::uint64_t significand() const { return m_significand; }

    explicit constexpr operator float() const
    {
        return std::bit_cast<float>(static_cast<std::uint32_t>(to_ieee<float_format>()));
    }
    explicit constexpr operator double() const { return std::bit_cast<double>(to_ieee<double_format>()); }

    constexpr Extended operator-() const { return with_sign_flipped(*this); }

    friend constexpr Extended operator+(Extended const& a, Extended const& b) { return add(a, b); }
    friend constexpr Extended operator-(Extended const& a, Extended const& b) { return add(a, with_sign_flipped(b)); }
    friend constexpr Extended operator*(Extended const& a, Extended const& b) { return multiply(a, b); }
    friend constexpr Extended operator/(Extended const& a, Extended const& b) { return divide(a, b); }

    friend constexpr bool operator==(Extended const& a, Extended const& b)
    {
        return compare(a, b) == std::partial_ordering::equivalent;
    }
    friend constexpr std::partial_ordering operator<=>(Extended const& a, Extended const& b) { return compare(a, b); }

private:
    __extension__ using Wide = unsigned __int128;

    enum class Kind : std::uint8_t { zero, finite, infinite, nan };

    // The two IEEE interchange formats the core stores into.
    struct float_format {
        using Bits = std::uint32_t;
        static constexpr int fraction_bits = 23;
        static constexpr int exponent_bias = 127;
        static constexpr int exponent_field_max = 255;
    };
    struct double_format {
        using Bits = std::uint64_t;
        static constexpr int fraction_bits = 52;
        static constexpr int exponent_bias = 1023;
        static constexpr int exponent_field_max = 2047;
    };

    // The sign, the kind and the exponent share one word, so that a value
    // is two whole 64-bit words and never assembled from partial stores.
    static constexpr std::uint64_t sign_mask = std::uint64_t { 1 } << 63;

    constexpr Kind kind() const { return static_cast<Kind>((m_info >> 32) & 3); }

    static constexpr Extended make(Kind kind, bool negative, std::int32_t exponent, std::uint64_t significand)
    {
        Extended result;
        result.m_significand = significand;
        result.m_info = (negative ? sign_mask : 0) | (static_cast<std::uint64_t>(kind) << 32)
            | static_cast<std::uint32_t>(exponent);
        return result;
    }

    static constexpr Extended special(Kind kind, bool negative) { return make(kind, negative, 0, 0); }

    static constexpr Extended finite(bool negative, std::int32_t exponent, std::uint64_t significand)
    {
        return make(Kind::finite, negative, exponent, significand);
    }

    static constexpr Extended with_sign_flipped(Extended value)
    {
        value.m_info ^= sign_mask;
        return value;
    }

    // The one rounding step: the exact value magnitude x 2^lsb_exponent,
    // rounded to a 64-bit significand, to nearest with ties to even. Callers
    // that dropped non-zero bits below the magnitude's last bit fold them
    // into that bit ("sticky" jamming); they keep at least two bits below the
    // rounding position, so the jammed bit never decides a tie.
    static constexpr Extended round_and_pack(bool negative, std::int32_t lsb_exponent, Wide magnitude)
    {
        if (magnitude == 0)
            return special(Kind::zero, negative);
        int const high = 127 - count_leading_zeros(magnitude);
        std::int32_t exponent = lsb_exponent + high;
        std::uint64_t significand;
        if (high > 63) {
            int const shift = high - 63;
            Wide const rest = magnitude & ((Wide { 1 } << shift) - 1);
            Wide const half = Wide { 1 } << (shift - 1);
            Wide kept = magnitude >> shift;
            if (rest > half || (rest == half && (kept & 1) != 0))
                ++kept;
            if (kept >> 64 != 0) {
                kept >>= 1;
                ++exponent;
            }
            significand = static_cast<std::uint64_t>(kept);
        } else {
            significand = static_cast<std::uint64_t>(magnitude) << (63 - high);
        }
        if (exponent > max_exponent)
            return special(Kind::infinite, negative);
        if (exponent < min_exponent)
            return special(Kind::zero, negative);
        return finite(negative, exponent, significand);
    }

    // The same rounding for the common case: a 64-bit significand whose
    // leading bit is already at position 63, and the next 64 bits below it
    // (exact, or with dropped bits jammed into the last one).
    static constexpr Extended round_word(
        bool negative, std::int32_t exponent, std::uint64_t significand, std::uint64_t rest)
    {
        // Whether to round up is data, not control flow: computed, then added.
        constexpr std::uint64_t half = std::uint64_t { 1 } << 63;
        std::uint64_t const round_up = (rest > half ? 1 : 0) | (rest == half ? significand & 1 : 0);
        significand += round_up;
        if (significand == 0) [[unlikely]] {
            significand = half;  // carried out of all 64 bits
            ++exponent;
        }
        if (exponent > max_exponent)
            return special(Kind::infinite, negative);
        if (exponent < min_exponent)
            return special(Kind::zero, negative);
        return finite(negative, exponent, significand);
    }

    static constexpr int count_leading_zeros(Wide value)
    {
        auto const high = static_cast<std::uint64_t>(value >> 64);
        return high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<std::uint64_t>(value));
    }

    template<class Format> static constexpr Extended from_ieee(typename Format::Bits bits)
    {
        using Bits = typename Format::Bits;
        constexpr int width = sizeof(Bits) * 8;
        bool const negative = (bits >> (width - 1)) != 0;
        auto const field = static_cast<int>((bits >> Format::fraction_bits) & Format::exponent_field_max);
        Bits const fraction = bits & ((Bits { 1 } << Format::fraction_bits) - 1);
        if (field == Format::exponent_field_max)
            return special(fraction == 0 ? Kind::infinite : Kind::nan, negative);
        if (field == 0) {
            if (fraction == 0)
                return special(Kind::zero, negative);
            // A subnormal: normalise it; the value still fits 64 bits exactly.
            int const lead = width - 1 - std::countl_zero(fraction);
            return finite(negative, 1 - Format::exponent_bias - Format::fraction_bits + lead,
                static_cast<std::uint64_t>(fraction) << (63 - lead));
        }
        std::uint64_t const significand
            = (static_cast<std::uint64_t>(fraction) | (std::uint64_t { 1 } << Format::fraction_bits))
            << (63 - Format::fraction_bits);
        return finite(negative, field - Format::exponent_bias, significand);
    }

    // Rounds to the format's precision once, to nearest even, including the
    // subnormal range, and overflows to infinity.
    template<class Format> constexpr typename Format::Bits to_ieee() const
    {
        using Bits = typename Format::Bits;
        constexpr int width = sizeof(Bits) * 8;
        Bits const sign = static_cast<Bits>(sign_bit() ? 1 : 0) << (width - 1);
        Bits const infinity_bits = static_cast<Bits>(Format::exponent_field_max) << Format::fraction_bits;
        switch (kind()) {
        case Kind::zero:
            return sign;
        case Kind::infinite:
            return sign | infinity_bits;
        case Kind::nan:
            return infinity_bits | (Bits { 1 } << (Format::fraction_bits - 1));
        case Kind::finite:
            break;
        }
        constexpr int min_normal = 1 - Format::exponent_bias;
        if (exponent() + Format::exponent_bias >= Format::exponent_field_max)
            return sign | infinity_bits;
        // Drops the low bits of the significand, rounding to nearest even.
        auto const rounded = [this](int shift) {
            std::uint64_t const rest
                = shift >= 64 ? m_significand : m_significand & ((std::uint64_t { 1 } << shift) - 1);
            std::uint64_t const kept = shift >= 64 ? 0 : m_significand >> shift;
            if (shift > 64)
                return kept;  // below half of the smallest subnormal
            std::uint64_t const half = std::uint64_t { 1 } << (shift - 1);
            return rest > half || (rest == half && (kept & 1) != 0) ? kept + 1 : kept;
        };
        // kept holds the leading bit at position fraction_bits (below it for
        // a subnormal). Adding it to the exponent field less one lets the
        // leading bit, and a carry out of the fraction, count into the field.
        Bits bits;
        if (exponent() >= min_normal) {
            auto const field = static_cast<Bits>(exponent() + Format::exponent_bias - 1);
            bits = (field << Format::fraction_bits) + static_cast<Bits>(rounded(63 - Format::fraction_bits));
        } else {
            // More bits go below the normal range; the field is 0.
            std::int32_t const shift = 63 - Format::fraction_bits + (min_normal - exponent());
            bits = static_cast<Bits>(rounded(shift > 65 ? 65 : static_cast<int>(shift)));
        }
        if ((bits >> Format::fraction_bits) >= static_cast<Bits>(Format::exponent_field_max))
            return sign | infinity_bits;
        return sign | bits;
    }

    static constexpr Extended add(Extended const& a, Extended const& b)
    {
        if (a.kind() != Kind::finite || b.kind() != Kind::finite) {
            if (a.kind() == Kind::nan || b.kind() == Kind::nan)
                return quiet_nan();
            if (a.kind() == Kind::infinite)
                return b.kind() == Kind::infinite && b.sign_bit() != a.sign_bit() ? quiet_nan() : a;
            if (b.kind() == Kind::infinite)
                return b;
            if (a.kind() == Kind::zero)
                // Two zeros sum to -0 only when both are -0.
                return b.kind() == Kind::zero ? special(Kind::zero, a.sign_bit() && b.sign_bit()) : b;
            return a;
        }
        // Order by magnitude so that the larger one sets the alignment.
        bool const b_larger
            = b.exponent() > a.exponent() || (b.exponent() == a.exponent() && b.m_significand > a.m_significand);
        Extended const large = b_larger ? b : a;
        Extended const small = b_larger ? a : b;
        std::int32_t const distance = large.exponent() - small.exponent();
        if (distance >= 64) [[unlikely]]
            return add_far_apart(large, small, distance);
        bool const negative = large.sign_bit();
        std::uint64_t const l = large.m_significand;
        // The smaller significand aligned to the larger one: the part that
        // overlaps it, and the bits below its last bit (exact: none is lost).
        std::uint64_t const s_high = small.m_significand >> distance;
        std::uint64_t const s_low = (small.m_significand << 1) << (63 - distance);
        if (large.sign_bit() == small.sign_bit()) {
            std::uint64_t const sum = l + s_high;
            // On a carry out there is one more leading bit and everything
            // moves right by one; the bit that falls off is jammed into the
            // last one. Selected rather than branched on.
            std::uint64_t const carry = sum < l ? 1 : 0;
            std::uint64_t const significand = carry != 0 ? (sum >> 1) | sign_mask : sum;
            std::uint64_t const rest = carry != 0 ? (sum << 63) | (s_low >> 1) | (s_low & 1) : s_low;
            return round_word(negative, large.exponent() + static_cast<std::int32_t>(carry), significand, rest);
        }
        std::uint64_t const high = l - s_high - (s_low != 0 ? 1 : 0);
        std::uint64_t const low = std::uint64_t { 0 } - s_low;
        if (high == 0 && low == 0)
            return Extended {};  // an exact cancellation gives +0 when rounding to nearest
        // Leading bits may have cancelled: shift left (by more than one only
        // when the exponents were at most one apart, and then exactly).
        int const shift = high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(low);
        Wide const moved = ((Wide { high } << 64) | low) << shift;
        return round_word(negative, large.exponent() - shift, static_cast<std::uint64_t>(moved >> 64),
            static_cast<std::uint64_t>(moved));
    }

    // The sum when the smaller operand lies entirely below the larger one's
    // last bit: 62 guard bits and a jammed sticky bit settle the rounding.
    static constexpr Extended add_far_apart(Extended const& large, Extended const& small, std::int32_t distance)
    {
        constexpr int guard = 62;
        Wide const big = Wide { large.m_significand } << guard;
        Wide little = 1;  // far below the rounding position: only its presence matters
        if (distance < 126) {
            Wide const shifted = Wide { small.m_significand } << guard;
            little = shifted >> distance;
            if ((shifted & ((Wide { 1 } << distance) - 1)) != 0)
                little |= 1;
        }
        std::int32_t const lsb_exponent = large.exponent() - 63 - guard;
        if (large.sign_bit() == small.sign_bit())
            return round_and_pack(large.sign_bit(), lsb_exponent, big + little);
        return round_and_pack(large.sign_bit(), lsb_exponent, big - little);
    }

    static constexpr Extended multiply(Extended const& a, Extended const& b)
    {
        bool const negative = a.sign_bit() != b.sign_bit();
        if (a.kind() != Kind::finite || b.kind() != Kind::finite) {
            if (a.kind() == Kind::nan || b.kind() == Kind::nan)
                return quiet_nan();
            if (a.kind() == Kind::infinite || b.kind() == Kind::infinite)
                return a.kind() == Kind::zero || b.kind() == Kind::zero ? quiet_nan()
                                                                        : special(Kind::infinite, negative);
            return special(Kind::zero, negative);
        }
        // The 128-bit product has its leading bit at position 127 or 126.
        Wide const product = Wide { a.m_significand } * b.m_significand;
        auto const high = static_cast<std::uint64_t>(product >> 64);
        auto const low = static_cast<std::uint64_t>(product);
        std::uint64_t const top = high >> 63;
        std::uint64_t const significand = top != 0 ? high : (high << 1) | (low >> 63);
        std::uint64_t const rest = top != 0 ? low : low << 1;
        return round_word(negative, a.exponent() + b.exponent() + static_cast<std::int32_t>(top), significand, rest);
    }

    static constexpr Extended divide(Extended const& a, Extended const& b)
    {
        bool const negative = a.sign_bit() != b.sign_bit();
        if (a.kind() != Kind::finite || b.kind() != Kind::finite) {
            if (a.kind() == Kind::nan || b.kind() == Kind::nan)
                return quiet_nan();
            if (a.kind() == Kind::infinite)
                return b.kind() == Kind::infinite ? quiet_nan() : special(Kind::infinite, negative);
            if (b.kind() == Kind::infinite)
                return special(Kind::zero, negative);
            if (b.kind() == Kind::zero)
                return a.kind() == Kind::zero ? quiet_nan() : special(Kind::infinite, negative);
            return special(Kind::zero, negative);
        }
        // a.significand x 2^64 / b.significand lies in (2^63, 2^65): 64 or 65
        // quotient bits. Two more bits come from the remainder: whether it
        // is at least half the divisor (the next bit) and whether anything
        // is left after that (sticky), which is all rounding needs.
        Wide const numerator = Wide { a.m_significand } << 64;
        Wide const quotient = numerator / b.m_significand;
        Wide const twice_remainder = (numerator - quotient * b.m_significand) << 1;
        Wide const next_bit = twice_remainder >= b.m_significand ? 1 : 0;
        Wide const sticky = twice_remainder != (next_bit != 0 ? Wide { b.m_significand } : Wide { 0 }) ? 1 : 0;
        Wide const magnitude = (quotient << 2) | (next_bit << 1) | sticky;
        return round_and_pack(negative, a.exponent() - b.exponent() - 66, magnitude);
    }

    static constexpr std::partial_ordering compare(Extended const& a, Extended const& b)
    {
        if (a.kind() == Kind::nan || b.kind() == Kind::nan)
            return std::partial_ordering::unordered;
        int const a_sign = a.signum();
        int const b_sign = b.signum();
        if (a_sign != b_sign)
            return a_sign < b_sign ? std::partial_ordering::less : std::partial_ordering::greater;
        if (a_sign == 0)
            return std::partial_ordering::equivalent;
        // Same sign, both non-zero: compare magnitudes, then flip for negatives.
        auto const magnitude = [](Extended const& value) {
            // Infinity sorts above every finite exponent.
            return value.kind() == Kind::infinite ? std::int64_t { max_exponent } + 1
                                                  : std::int64_t { value.exponent() };
        };
        std::partial_ordering order = magnitude(a) <=> magnitude(b);
        if (order == std::partial_ordering::equivalent && a.kind() == Kind::finite)
            order = a.m_significand <=> b.m_significand;
        if (a_sign < 0)
            order = 0 <=> order;
        return order;
    }

    constexpr int signum() const
    {
        if (kind() == Kind::zero)
            return 0;
        return sign_bit() ? -1 : 1;
    }

    std::uint64_t m_significand = 0;
    std::uint64_t m_info = 0;  // bit 63 the sign, bits 32-33 the kind, bits 0-31 the exponent
};

constexpr Extended::Extended(float value)
{
    *this = from_ieee<float_format>(std::bit_cast<std::uint32_t>(value));
}

constexpr Extended::Extended(double value)
{
    *this = from_ieee<double_format>(std::bit_cast<std::uint64_t>(value));
}

}  // namespace display
