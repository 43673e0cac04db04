// What Extended costs against the x87's long double, operation by operation,
// on the values the core feeds it: the world-to-pixel mapping (difference,
// product, rounding to an integer), the banner colour (a sum stored to
// single) and a scale quotient (stored to double). Each benchmark runs one
// operation over a table of 1024 operands, so that nothing folds. The
// mapping is given a third time as the main loop does it: in double where
// that is sure to round the same, with Extended only near a half.
// (The long double ones are built only where it is the x87 format.)
#include "display/extended.h"
#include "display/fast_numeric.h"
#include "display/numeric.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

using display::Extended;

constexpr std::size_t table_size = 1024;

struct Operands {
    std::array<float, table_size> coordinates {};
    std::array<std::int16_t, table_size> spans {};
};

Operands const& operands()
{
    static Operands const table = [] {
        Operands made;
        std::uint32_t state = 0x050000;
        for (std::size_t i = 0; i < table_size; ++i) {
            state = state * 1664525u + 1013904223u;
            made.coordinates[i] = static_cast<float>(state >> 8) / 16777216.0f * 700.0f - 30.0f;
            made.spans[i] = static_cast<std::int16_t>(1 + (state >> 16) % 639);
        }
        return made;
    }();
    return table;
}

constexpr double scale_x = 637.0 / 640.0;
constexpr double world_x_min = 0.0;

void mapping_extended(benchmark::State& state)
{
    Operands const& table = operands();
    Extended const low { world_x_min };
    Extended const scale { scale_x };
    for (auto _ : state) {
        int sum = 0;
        for (float const x : table.coordinates)
            sum += display::round_to_int16((Extended { x } - low) * scale);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(table_size));
}
BENCHMARK(mapping_extended);

void mapping_fast_path(benchmark::State& state)
{
    Operands const& table = operands();
    Extended const low { world_x_min };
    Extended const scale { scale_x };
    for (auto _ : state) {
        int sum = 0;
        for (float const x : table.coordinates) {
            std::optional<std::int16_t> const fast = display::round_scaled_difference(x, world_x_min, scale_x);
            sum += fast ? *fast : display::round_to_int16((Extended { x } - low) * scale);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(table_size));
}
BENCHMARK(mapping_fast_path);

void colour_sum_extended(benchmark::State& state)
{
    Operands const& table = operands();
    Extended const quotient = Extended { 0.2f } / Extended { std::int16_t { 48 } };
    for (auto _ : state) {
        float sum = 0.0f;
        for (float const colour : table.coordinates)
            sum += static_cast<float>(quotient + Extended { colour });
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(table_size));
}
BENCHMARK(colour_sum_extended);

void scale_quotient_extended(benchmark::State& state)
{
    Operands const& table = operands();
    Extended const extent = Extended { 350.0 } - Extended { 0.0 };
    for (auto _ : state) {
        double sum = 0.0;
        for (std::int16_t const span : table.spans)
            sum += static_cast<double>(Extended { span } / extent);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(table_size));
}
BENCHMARK(scale_quotient_extended);

#if (defined(__x86_64__) || defined(__i386__))
static_assert(std::numeric_limits<long double>::digits == 64, "the yardstick is the x87 extended format");

// round_to_int16 as the core had it while it computed in long double.
std::int16_t long_double_round_to_int16(long double value)
{
    if (!(value >= -32768.5L))
        return std::numeric_limits<std::int16_t>::min();
    if (value > 32767.5L)
        return std::numeric_limits<std::int16_t>::max();
    return static_cast<std::int16_t>(std::clamp(static_cast<int>(std::rint(value)), -32768, 32767));
}

void mapping_long_double(benchmark::State& state)
{
    Operands const& table = operands();
    long double const low = world_x_min;
    long double const scale = scale_x;
    for (auto _ : state) {
        int sum = 0;
        for (float const x : table.coordinates)
            sum += long_double_round_to_int16((static_cast<long double>(x) - low) * scale);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(table_size));
}
BENCHMARK(mapping_long_double);

void colour_sum_long_double(benchmark::State& state)
{
    Operands const& table = operands();
    long double const quotient = 0.2f / 48.0L;
    for (auto _ : state) {
        float sum = 0.0f;
        for (float const colour : table.coordinates)
            sum += static_cast<float>(quotient + colour);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(table_size));
}
BENCHMARK(colour_sum_long_double);

void scale_quotient_long_double(benchmark::State& state)
{
    Operands const& table = operands();
    long double const extent = 350.0L - 0.0L;
    for (auto _ : state) {
        double sum = 0.0;
        for (std::int16_t const span : table.spans)
            sum += static_cast<double>(span / extent);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(table_size));
}
BENCHMARK(scale_quotient_long_double);
#endif

}  // namespace
