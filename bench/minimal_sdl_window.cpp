// The yardstick for the window host: about the least an SDL2 program can
// do to show the intro's picture. The intro runs at 250 iterations per
// second; about 60 times a second the raster is compared with the one
// shown, each changed pixel is scaled (nearest neighbour, 640x350 to the
// window's size) straight into the window's own surface, and only those
// rectangles are handed to SDL_UpdateWindowSurfaceRects. No renderer, no
// texture, no OpenGL. Any key ends it.
//
//   minimal_sdl_window [WIDTHxHEIGHT]     (default 1400x1050)
#include "intro/intro_driver.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int iterations_per_second = 250;
constexpr int frames_per_second = 60;
constexpr int most_rectangles = 64;

// The first window pixel of each raster pixel along an axis of `output`
// pixels, and one past the last at [source]: window pixel n shows raster
// pixel (2n + 1) * source / (2 * output).
std::vector<int> block_starts(int source, int output)
{
    std::vector<int> starts(static_cast<std::size_t>(source) + 1, output);
    for (int n = output - 1; n >= 0; --n)
        starts[static_cast<std::size_t>((2 * n + 1) * source / (2 * output))] = n;
    return starts;
}

}  // namespace

int main(int argc, char** argv)
{
    int width = 1400;
    int height = 1050;
    if (argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2)
        return 2;
    // The window's own shared-memory picture; without this SDL would make
    // an OpenGL context just to decide whether to draw through it instead.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "minimal_sdl_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow(
        "minimal_sdl_window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_SHOWN);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface || surface->format->BytesPerPixel != 4) {
        std::fprintf(stderr, "minimal_sdl_window: no 32-bit window surface: %s\n", SDL_GetError());
        return 1;
    }
    std::vector<int> const columns = block_starts(display::raster_width, surface->w);
    std::vector<int> const rows = block_starts(display::raster_height, surface->h);

    intro::KeyQueue keys;
    auto driver = std::make_unique<intro::IntroDriver>(intro::KeyboardInput { &keys, nullptr });
    driver->set_up();
    std::array<Uint32, 16> colours {};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        display::Rgb const rgb = driver->surface().palette()[i];
        colours[i] = SDL_MapRGB(surface->format, rgb.red, rgb.green, rgb.blue);
    }
    auto shown = std::make_unique<display::Raster>();
    std::vector<SDL_Rect> rectangles;
    rectangles.reserve(most_rectangles);

    auto const paint = [&](int x, int y) {
        Uint32 const colour = colours[driver->surface().pixel(x, y) & 15];
        SDL_Rect const block { columns[static_cast<std::size_t>(x)], rows[static_cast<std::size_t>(y)],
            columns[static_cast<std::size_t>(x) + 1] - columns[static_cast<std::size_t>(x)],
            rows[static_cast<std::size_t>(y) + 1] - rows[static_cast<std::size_t>(y)] };
        for (int line = block.y; line < block.y + block.h; ++line) {
            auto* out = reinterpret_cast<Uint32*>(static_cast<unsigned char*>(surface->pixels) + line * surface->pitch);
            for (int column = block.x; column < block.x + block.w; ++column)
                out[column] = colour;
        }
        return block;
    };

    // The whole picture first.
    for (int y = 0; y < display::raster_height; ++y) {
        for (int x = 0; x < display::raster_width; ++x)
            paint(x, y);
    }
    SDL_UpdateWindowSurface(window);
    *shown = driver->surface().pixels();

    Uint64 const ticks_per_second = SDL_GetPerformanceFrequency();
    Uint64 const start = SDL_GetPerformanceCounter();
    Uint64 iterations = 0;
    Uint64 frames = 0;
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event) == 1) {
            if (event.type == SDL_KEYDOWN || event.type == SDL_QUIT) {
                SDL_DestroyWindow(window);
                SDL_Quit();
                return 0;
            }
        }
        Uint64 const now = SDL_GetPerformanceCounter() - start;
        for (Uint64 owed = now * iterations_per_second / ticks_per_second; iterations < owed; ++iterations)
            driver->run_iteration();

        display::Raster const& pixels = driver->surface().pixels();
        rectangles.clear();
        bool everything = false;
        for (int y = 0; y < display::raster_height; ++y) {
            auto const row = static_cast<std::size_t>(y) * display::raster_width;
            if (std::memcmp(pixels.data() + row, shown->data() + row, display::raster_width) == 0)
                continue;
            for (int x = 0; x < display::raster_width; ++x) {
                if (pixels[row + static_cast<std::size_t>(x)] == (*shown)[row + static_cast<std::size_t>(x)])
                    continue;
                SDL_Rect const block = paint(x, y);
                if (rectangles.size() < most_rectangles)
                    rectangles.push_back(block);
                else
                    everything = true;
            }
        }
        if (everything)
            SDL_UpdateWindowSurface(window);
        else if (!rectangles.empty())
            SDL_UpdateWindowSurfaceRects(window, rectangles.data(), static_cast<int>(rectangles.size()));
        *shown = pixels;

        ++frames;
        Uint64 const next_frame = frames * ticks_per_second / frames_per_second;
        Uint64 const after = SDL_GetPerformanceCounter() - start;
        int const wait_ms
            = next_frame > after ? static_cast<int>((next_frame - after) * 1000 / ticks_per_second) + 1 : 0;
        if (SDL_WaitEventTimeout(nullptr, wait_ms) == 1)
            continue;
    }
}
