// Speed of the headless core: whole main-loop iterations flat out, and a
// single plot_point through the intro's viewport and world window. Beside
// them the same iterations of the C model (bench/c_model.h), the yardstick
// the core's speed is given against, and of the floor kernel
// (bench/floor_kernel.h), the bare work it cannot go below; run with
// --benchmark_enable_random_interleaving=true --benchmark_repetitions=N
// to measure the two interleaved on a busy machine.
#include "bench/c_model.h"
#include "bench/floor_kernel.h"
#include "display/font_8x8.h"
#include "display/graphics_surface.h"
#include "intro/intro_driver.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void main_loop_iteration(benchmark::State& state)
{
    intro::KeyQueue keys;
    auto driver = std::make_unique<intro::IntroDriver>(intro::KeyboardInput { &keys, nullptr });
    driver->set_up();
    for (auto _ : state) {
        benchmark::DoNotOptimize(driver->run_iteration());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(main_loop_iteration);

void c_model_main_loop_iteration(benchmark::State& state)
{
    c_model_set_up(display::font_8x8.front().data());
    for (auto _ : state) {
        c_model_iteration();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(c_model_main_loop_iteration);

void floor_kernel_main_loop_iteration(benchmark::State& state)
{
    floor_kernel_set_up(display::font_8x8.front().data());
    for (auto _ : state) {
        floor_kernel_iteration();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(floor_kernel_main_loop_iteration);

void plot_point(benchmark::State& state)
{
    auto surface = std::make_unique<display::GraphicsSurface>();
    intro::set_up_screen(*surface);
    intro::set_up_star_view(*surface);
    float x = 0.0f;
    float y = 0.0f;
    for (auto _ : state) {
        surface->plot_point(x, y, 15);
        x = x < 640.0f ? x + 6.193f : 0.0f;
        y = y < 350.0f ? y + 1.2395f : 0.0f;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(plot_point);

}  // namespace
