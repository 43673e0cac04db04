// Holds Extended to the x87 FPU bit for bit.
//
// On x86-64 every operation is run on BBS_DIFFERENTIAL_PAIRS operand pairs
// (default 10^7) from the intro's value ranges, wide ranges and hard cases
// (ties after rounding and values within a unit of one), and each result is
// compared with the hardware's `long double` result. On every machine,
// x86-64 or not, the first pairs of the same fixed-seed sequence are checked
// against the results stored in expected_results.txt, which this program
// writes from the hardware:
//   bbs_extended_differential --write-expected tests/differential/expected_results.txt
#include "display/extended.h"
#include "display/numeric.h"
#include "tests/differential/operand_source.h"

#include <gtest/gtest.h>

#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#if (defined(__x86_64__) || defined(__i386__))
#define BBS_HAVE_X87 1
#else
#define BBS_HAVE_X87 0
#endif

namespace differential {
namespace {

constexpr std::uint64_t seed = 0x42425349'4E54524Fu;
constexpr std::size_t stored_pairs = 100'000;  // per operation, in the stored digests
constexpr std::size_t stored_listed = 24;  // per operation, written out one by one

constexpr std::array all_operations = { Operation::sum, Operation::difference, Operation::product, Operation::quotient,
    Operation::compare, Operation::to_float, Operation::to_double, Operation::to_int16, Operation::from_float,
    Operation::from_double, Operation::from_int16 };

constexpr bool takes_two(Operation operation)
{
    return operation == Operation::sum || operation == Operation::difference || operation == Operation::product
        || operation == Operation::quotient || operation == Operation::compare;
}

// A result in a canonical form that both sides can produce: an Extended as
// (significand, kind/sign/exponent), a float or double as its bits (any NaN
// as one pattern), an integer or an ordering as a small number.
struct Outcome {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    bool operator==(Outcome const&) const = default;
};

enum class Kind : std::uint64_t { zero = 0, finite = 1, infinite = 2, nan = 3 };

Outcome encode(Extended const& value)
{
    if (value.is_nan())
        return { 0, static_cast<std::uint64_t>(Kind::nan) << 40 };
    Kind const kind = value.is_zero() ? Kind::zero : value.is_infinite() ? Kind::infinite : Kind::finite;
    std::uint64_t second = (static_cast<std::uint64_t>(kind) << 40) | (std::uint64_t { value.sign_bit() } << 32);
    if (kind == Kind::finite)
        return { value.significand(), second | static_cast<std::uint32_t>(value.exponent()) };
    return { 0, second };
}

Extended decode(Outcome const& outcome)
{
    auto const kind = static_cast<Kind>(outcome.second >> 40);
    bool const negative = ((outcome.second >> 32) & 1) != 0;
    switch (kind) {
    case Kind::zero:
        return negative ? -Extended {} : Extended {};
    case Kind::finite:
        return Extended::from_parts(
            negative, static_cast<std::int32_t>(static_cast<std::uint32_t>(outcome.second)), outcome.first);
    case Kind::infinite:
        return Extended::infinity(negative);
    case Kind::nan:
        break;
    }
    return Extended::quiet_nan();
}

Outcome encode_float(float value)
{
    return { std::isnan(value) ? 0x7FC00000u : std::bit_cast<std::uint32_t>(value), 0 };
}

Outcome encode_double(double value)
{
    return { std::isnan(value) ? 0x7FF8000000000000u : std::bit_cast<std::uint64_t>(value), 0 };
}

Outcome encode_ordering(std::partial_ordering order)
{
    if (order == std::partial_ordering::less)
        return { 1, 0 };
    if (order == std::partial_ordering::equivalent)
        return { 2, 0 };
    if (order == std::partial_ordering::greater)
        return { 3, 0 };
    return { 4, 0 };
}

Outcome compute(Operation operation, Pair const& pair)
{
    Extended const& a = pair.a;
    Extended const& b = pair.b;
    switch (operation) {
    case Operation::sum:
        return encode(a + b);
    case Operation::difference:
        return encode(a - b);
    case Operation::product:
        return encode(a * b);
    case Operation::quotient:
        return encode(a / b);
    case Operation::compare: {
        // Every relational operator must agree with the ordering.
        std::partial_ordering const order = a <=> b;
        bool const consistent = (a < b) == (order < 0) && (a > b) == (order > 0) && (a == b) == (order == 0)
            && (a <= b) == (order <= 0) && (a >= b) == (order >= 0) && (a != b) == !(order == 0);
        return consistent ? encode_ordering(order) : Outcome { 99, 0 };
    }
    case Operation::to_float:
        return encode_float(static_cast<float>(a));
    case Operation::to_double:
        return encode_double(static_cast<double>(a));
    case Operation::to_int16:
        return { static_cast<std::uint16_t>(display::round_to_int16(a)), 0 };
    case Operation::from_float:
        return encode(Extended { std::bit_cast<float>(static_cast<std::uint32_t>(pair.raw)) });
    case Operation::from_double:
        return encode(Extended { std::bit_cast<double>(pair.raw) });
    case Operation::from_int16:
        return encode(Extended { static_cast<std::int16_t>(pair.raw) });
    }
    return {};
}

#if BBS_HAVE_X87
static_assert(std::numeric_limits<long double>::digits == 64, "the reference is the x87 extended format");

long double to_x87(Extended const& value)
{
    std::array<unsigned char, sizeof(long double)> bytes {};
    std::uint64_t significand = 0;
    std::uint16_t top = value.sign_bit() ? 0x8000 : 0;
    if (value.is_nan()) {
        return std::numeric_limits<long double>::quiet_NaN();
    } else if (value.is_infinite()) {
        significand = std::uint64_t { 1 } << 63;
        top |= 0x7FFF;
    } else if (!value.is_zero()) {
        significand = value.significand();
        top |= static_cast<std::uint16_t>(value.exponent() + 16383);
    }
    std::memcpy(bytes.data(), &significand, 8);
    std::memcpy(bytes.data() + 8, &top, 2);
    long double result;
    std::memcpy(&result, bytes.data(), sizeof result);
    return result;
}

Outcome encode_x87(long double value)
{
    if (std::isnan(value))
        return { 0, static_cast<std::uint64_t>(Kind::nan) << 40 };
    std::array<unsigned char, sizeof(long double)> bytes {};
    std::memcpy(bytes.data(), &value, sizeof value);
    std::uint64_t significand;
    std::uint16_t top;
    std::memcpy(&significand, bytes.data(), 8);
    std::memcpy(&top, bytes.data() + 8, 2);
    std::uint64_t const sign = std::uint64_t { (top & 0x8000u) != 0 } << 32;
    int const field = top & 0x7FFF;
    if (field == 0x7FFF)
        return { 0, (static_cast<std::uint64_t>(Kind::infinite) << 40) | sign };
    if (field == 0 && significand == 0)
        return { 0, (static_cast<std::uint64_t>(Kind::zero) << 40) | sign };
    // A denormal (field 0) keeps exponent -16383 here, which no Extended
    // has, so it shows as a mismatch.
    return { significand,
        (static_cast<std::uint64_t>(Kind::finite) << 40) | sign | static_cast<std::uint32_t>(field - 16383) };
}

// The rounding the core used while it computed in long double.
std::int16_t x87_round_to_int16(long double value)
{
    if (!(value >= -32768.5L))
        return std::numeric_limits<std::int16_t>::min();
    if (value > 32767.5L)
        return std::numeric_limits<std::int16_t>::max();
    return static_cast<std::int16_t>(std::clamp(static_cast<int>(std::rint(value)), -32768, 32767));
}

Outcome compute_x87(Operation operation, Pair const& pair)
{
    long double const a = to_x87(pair.a);
    long double const b = to_x87(pair.b);
    switch (operation) {
    case Operation::sum:
        return encode_x87(a + b);
    case Operation::difference:
        return encode_x87(a - b);
    case Operation::product:
        return encode_x87(a * b);
    case Operation::quotient:
        return encode_x87(a / b);
    case Operation::compare:
        if (a < b)
            return { 1, 0 };
        if (a == b)
            return { 2, 0 };
        if (a > b)
            return { 3, 0 };
        return { 4, 0 };
    case Operation::to_float:
        return encode_float(static_cast<float>(a));
    case Operation::to_double:
        return encode_double(static_cast<double>(a));
    case Operation::to_int16:
        return { static_cast<std::uint16_t>(x87_round_to_int16(a)), 0 };
    case Operation::from_float:
        return encode_x87(static_cast<long double>(std::bit_cast<float>(static_cast<std::uint32_t>(pair.raw))));
    case Operation::from_double:
        return encode_x87(static_cast<long double>(std::bit_cast<double>(pair.raw)));
    case Operation::from_int16:
        return encode_x87(static_cast<long double>(static_cast<std::int16_t>(pair.raw)));
    }
    return {};
}
#endif

std::string hex(Outcome const& outcome)
{
    char text[48];
    std::snprintf(text, sizeof text, "%016" PRIx64 ":%012" PRIx64, outcome.first, outcome.second);
    return text;
}

Outcome parse_hex(std::string const& text)
{
    Outcome outcome;
    std::sscanf(text.c_str(), "%" SCNx64 ":%" SCNx64, &outcome.first, &outcome.second);
    return outcome;
}

bool converts_raw(Operation operation)
{
    return operation == Operation::from_float || operation == Operation::from_double
        || operation == Operation::from_int16;
}

// Operands as the stored file lists them: a, then b or the raw bits.
std::array<Outcome, 2> operands(Operation operation, Pair const& pair)
{
    if (converts_raw(operation))
        return { Outcome {}, Outcome { pair.raw, 0 } };
    return { encode(pair.a), encode(pair.b) };
}

Pair pair_from(Operation operation, Outcome const& a, Outcome const& b)
{
    if (converts_raw(operation))
        return { {}, {}, b.first };
    return { decode(a), decode(b) };
}

std::string describe(Operation operation, Pair const& pair)
{
    auto const [a, b] = operands(operation, pair);
    std::string text = std::string { name_of(operation) } + " of ";
    if (converts_raw(operation))
        return text + hex(b);
    text += hex(a);
    if (takes_two(operation))
        text += " and " + hex(b);
    return text;
}

// FNV-1a over the outcomes of a run.
class Digest {
public:
    void add(Outcome const& outcome)
    {
        for (std::uint64_t word : { outcome.first, outcome.second })
            for (int i = 0; i < 8; ++i) {
                m_value ^= (word >> (8 * i)) & 0xFF;
                m_value *= 0x100000001B3u;
            }
    }
    std::uint64_t value() const { return m_value; }

private:
    std::uint64_t m_value = 0xCBF29CE484222325u;
};

// The stored file: per operation one digest line and a few listed cases.
struct Stored {
    std::map<std::string, std::pair<std::size_t, std::uint64_t>, std::less<>> digests;
    std::map<std::string, std::vector<std::array<Outcome, 3>>, std::less<>> cases;
};

Stored read_stored(char const* path)
{
    Stored stored;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string tag;
        std::string operation;
        fields >> tag >> operation;
        if (tag == "digest") {
            std::size_t count = 0;
            std::string value;
            fields >> count >> value;
            stored.digests[operation] = { count, std::stoull(value, nullptr, 16) };
        } else if (tag == "case") {
            std::string a;
            std::string b;
            std::string result;
            fields >> a >> b >> result;
            stored.cases[operation].push_back({ parse_hex(a), parse_hex(b), parse_hex(result) });
        }
    }
    return stored;
}

class ExtendedAgainst : public testing::TestWithParam<Operation> { };

#if BBS_HAVE_X87
std::size_t pairs_to_check()
{
    if (char const* text = std::getenv("BBS_DIFFERENTIAL_PAIRS"))
        return static_cast<std::size_t>(std::strtoull(text, nullptr, 10));
    return 10'000'000;
}

TEST_P(ExtendedAgainst, X87Hardware)
{
    Operation const operation = GetParam();
    OperandSource source(operation, seed);
    std::size_t const count = pairs_to_check();
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < count; ++i) {
        Pair const pair = source.next();
        Outcome const mine = compute(operation, pair);
        Outcome const hardware = compute_x87(operation, pair);
        if (!(mine == hardware) && ++mismatches <= 8)
            ADD_FAILURE() << "pair " << i << ": " << describe(operation, pair) << " gives " << hex(mine)
                          << ", the x87 gives " << hex(hardware);
    }
    EXPECT_EQ(mismatches, 0u) << "of " << count << " pairs";
    std::printf("%s: %zu pairs against the x87, %zu mismatches\n", std::string { name_of(operation) }.c_str(), count,
        mismatches);
}
#endif

TEST_P(ExtendedAgainst, StoredResults)
{
    Operation const operation = GetParam();
    std::string const name { name_of(operation) };
    Stored const stored = read_stored(BBS_EXPECTED_RESULTS);
    auto const digest = stored.digests.find(name);
    ASSERT_NE(digest, stored.digests.end()) << "no stored digest for " << name << " in " << BBS_EXPECTED_RESULTS;
    auto const cases = stored.cases.find(name);
    ASSERT_NE(cases, stored.cases.end());
    for (auto const& listed : cases->second) {
        Pair const pair = pair_from(operation, listed[0], listed[1]);
        EXPECT_EQ(hex(compute(operation, pair)), hex(listed[2])) << describe(operation, pair);
    }
    OperandSource source(operation, seed);
    Digest mine;
    for (std::size_t i = 0; i < digest->second.first; ++i)
        mine.add(compute(operation, source.next()));
    EXPECT_EQ(mine.value(), digest->second.second) << "digest of the first " << digest->second.first << " pairs";
}

INSTANTIATE_TEST_SUITE_P(Operations, ExtendedAgainst, testing::ValuesIn(all_operations),
    [](testing::TestParamInfo<Operation> const& info) { return std::string { name_of(info.param) }; });

int write_expected(char const* path)
{
#if BBS_HAVE_X87
    std::ofstream out(path);
    out << "# Generated by bbs_extended_differential --write-expected on x86-64 from the\n"
           "# x87 results; do not edit. Per operation: the FNV-1a digest of the first\n"
           "# pairs of the fixed-seed operand sequence, and the first pairs one by one\n"
           "# (operand a, operand b, result).\n";
    for (Operation const operation : all_operations) {
        OperandSource source(operation, seed);
        Digest digest;
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < stored_pairs; ++i) {
            Pair const pair = source.next();
            Outcome const hardware = compute_x87(operation, pair);
            if (!(compute(operation, pair) == hardware)) {
                std::fprintf(stderr, "Extended differs from the x87 at %s\n", describe(operation, pair).c_str());
                return 1;
            }
            digest.add(hardware);
            if (i < stored_listed) {
                auto const [a, b] = operands(operation, pair);
                lines.push_back(
                    "case " + std::string { name_of(operation) } + " " + hex(a) + " " + hex(b) + " " + hex(hardware));
            }
        }
        char text[64];
        std::snprintf(text, sizeof text, "%zu %016" PRIx64, stored_pairs, digest.value());
        out << "digest " << name_of(operation) << " " << text << "\n";
        for (std::string const& line : lines)
            out << line << "\n";
    }
    return out.good() ? 0 : 1;
#else
    std::fprintf(stderr, "%s: the expected results come from x87 hardware\n", path);
    return 1;
#endif
}

}  // namespace
}  // namespace differential

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-expected") == 0)
        return differential::write_expected(argv[2]);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
