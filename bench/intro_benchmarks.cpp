// Speed of the headless core: whole main-loop iterations flat out, and a
// single plot_point through the intro's viewport and world window.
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

void plot_point(benchmark::State& state)
{
    auto surface = std::make_unique<display::GraphicsSurface>();
    surface->set_screen_mode(display::graphics_mode_640x350);
    surface->set_text_size(80, 43);
    surface->set_viewport(638, 1, 1, 328);
    surface->set_world_window(0, 0, 640, 350);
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
