// What a terminal frame costs at the default pace: 250 iterations per second
// drawn at most 30 times a second, so about 8 iterations between frames.
// Each benchmark runs the intro from 15,000 iterations on and writes one
// frame every 8 iterations; the counters are the bytes a frame sends (the
// first, full one excluded) and the time to make it.
//
//     ./build/release/bench/bbs_terminal_frame_benchmarks
#include "hosts/terminal_picture/pixel_graphics.h"
#include "hosts/terminal_picture/terminal_renderer.h"
#include "intro/intro_driver.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int iterations_per_frame = 8;

struct Run {
    intro::KeyQueue keys;
    std::unique_ptr<intro::IntroDriver> driver;

    Run()
        : driver(std::make_unique<intro::IntroDriver>(intro::KeyboardInput { &keys, nullptr }))
    {
        driver->set_up();
        for (int i = 0; i < 15'000; ++i)
            driver->run_iteration();
    }
    void next()
    {
        for (int i = 0; i < iterations_per_frame; ++i)
            driver->run_iteration();
    }
};

// Writes the first, full frame, then one frame every iterations_per_frame
// iterations, timing the writing alone; `write_frame(out)` appends a frame
// of the run's picture to `out`.
template<typename WriteFrame> void measure(benchmark::State& state, Run& run, WriteFrame write_frame)
{
    std::string out;
    write_frame(out);
    std::size_t const first = out.size();
    std::size_t bytes = 0;
    std::size_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        run.next();
        out.clear();
        state.ResumeTiming();
        write_frame(out);
        bytes += out.size();
        ++frames;
    }
    state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(frames);
    state.counters["first_frame_bytes"] = static_cast<double>(first);
}

void cells(benchmark::State& state)
{
    Run run;
    hosts::terminal::FrameWriter writer(hosts::terminal::ColourDepth::direct24, display::default_palette);
    hosts::terminal::Picture picture;
    measure(state, run, [&](std::string& out) {
        hosts::terminal::render_picture(run.driver->surface().pixels(), display::default_palette, true, picture);
        writer.write_frame(picture, out);
    });
}
BENCHMARK(cells)->Unit(benchmark::kMicrosecond);

// Code page 437 on an 80x25 screen, as a BBS caller's terminal has it.
void cells_cp437(benchmark::State& state)
{
    Run run;
    hosts::terminal::FrameWriter writer(
        hosts::terminal::ColourDepth::ansi16, display::default_palette, hosts::terminal::Charset::cp437);
    writer.set_terminal_size(80, 25);
    hosts::terminal::Picture picture;
    measure(state, run, [&](std::string& out) {
        hosts::terminal::render_cp437_picture(run.driver->surface().pixels(), display::default_palette, picture);
        writer.write_frame(picture, out);
    });
}
BENCHMARK(cells_cp437)->Unit(benchmark::kMicrosecond);

// A terminal of 100x46 cells of 12x20 pixels: a picture of 1200x900.
void graphics(benchmark::State& state, hosts::terminal::GraphicsProtocol protocol, int colour_registers)
{
    Run run;
    hosts::terminal::GraphicsWriter writer(protocol, display::default_palette);
    writer.set_colour_registers(colour_registers);
    writer.set_terminal_size(100, 46, 12, 20);
    measure(state, run, [&](std::string& out) { writer.write_frame(run.driver->surface().pixels(), out); });
}
// Sixel with a VT340's 16 colour registers (nearest neighbour) and with
// xterm's 1024 (smoothed).
BENCHMARK_CAPTURE(graphics, sixel_16, hosts::terminal::GraphicsProtocol::sixel, 16)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(graphics, sixel_1024, hosts::terminal::GraphicsProtocol::sixel, 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(graphics, kitty, hosts::terminal::GraphicsProtocol::kitty, 0)->Unit(benchmark::kMicrosecond);

}  // namespace
