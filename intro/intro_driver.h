// IntroDriver: the intro's set-up sequence and its main-loop iteration.
//
// The driver owns the one graphics surface and text console and the state of
// the star field and the banner. A host runs `set_up()` once and then
// `run_iteration()` until it reports that the run has ended; how often it
// shows the raster in between, and how fast it iterates, is the host's
// business. Nothing here waits, reads a clock or does I/O: keystrokes come
// through the KeyboardInput, and the end of the run (what the display
// returns to, the exit status) is carried out by the host.
//
// Run-time errors come out as display::RunTimeError.
#pragma once

#include "display/graphics_surface.h"
#include "display/text_console.h"
#include "intro/banner_typer.h"
#include "intro/byte_string.h"
#include "intro/keyboard.h"
#include "intro/star_field.h"

#include <cstdint>

namespace intro {

enum class RunState { running, ended };

// The set-up's work on the surface, in the two steps the star tables are
// made between: the graphics mode, the cleared screen and the 80x43 grid;
// then the viewport the stars are drawn in (inside the border pixel, above
// the credit lines) and the world window they move through. Tests and
// benchmarks that need the surface as the intro has it call these too.
void set_up_screen(display::GraphicsSurface& surface);
void set_up_star_view(display::GraphicsSurface& surface);

class IntroDriver {
public:
    // `texts` are the banner and credit lines to show (by default the
    // intro's own).
    explicit IntroDriver(KeyboardInput keyboard, BannerTexts const& texts = {},
        StarField::TableAllocator allocator = &StarField::allocate_table);
    IntroDriver(IntroDriver const&) = delete;
    IntroDriver& operator=(IntroDriver const&) = delete;

    // The nine set-up steps, in order.
    void set_up();
    // One main-loop iteration, after the set-up: move the pair, poll the keyboard (the run ends
    // here if a key came or redirected input ran out), draw the pair, one
    // banner step, the drift check.
    RunState run_iteration();

    display::GraphicsSurface const& surface() const { return m_surface; }
    // From now on the surface adds every pixel it changes to `region`
    // (display::GraphicsSurface::attach_dirty_region); none: no record.
    void record_changes(display::DirtyRegion* region) { m_surface.attach_dirty_region(region); }
    display::TextConsole const& console() const { return m_console; }
    StarField const& star_field() const { return m_stars; }
    BannerTyper const& banner_typer() const { return m_banner; }
    ByteString const& last_key() const { return m_last_key; }
    // Iterations that ran to their end.
    std::uint64_t completed_iterations() const { return m_completed_iterations; }

private:
    // The poll between the pair's move and its draw: whether the run goes on.
    bool poll_keyboard();

    KeyboardInput m_keyboard;
    display::GraphicsSurface m_surface;
    display::TextConsole m_console;
    StarField m_stars;
    BannerTyper m_banner;
    ByteString m_last_key;
    std::uint64_t m_completed_iterations = 0;
    bool m_set_up = false;
};

}  // namespace intro
