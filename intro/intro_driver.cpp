/*
 * Runs the star field and the banner typewriter in step on one shared surface, which the banner
 * reaches through the console. Set-up must finish before the first iteration. Each iteration hands
 * the keyboard poll to the star step as a callback, and the answer decides whether the banner
 * step, the drift check and the count still follow.
 */
#include "intro/intro_driver.h"

#include "display/precondition.h"

namespace intro {

// Members are built in declaration order, so the surface exists before the console and stars that
// take it, and the console before the banner.
IntroDriver::IntroDriver(KeyboardInput keyboard, BannerTexts const& texts, StarField::TableAllocator allocator)
    : m_keyboard(keyboard)
    , m_console(m_surface)
    , m_stars(m_surface, allocator)
    , m_banner(m_console, texts)
{
}

namespace {

// The star viewport's corners as the set-up gives them, right to left.
constexpr std::int16_t star_view_x1 = 638;
constexpr std::int16_t star_view_y1 = 1;
constexpr std::int16_t star_view_x2 = 1;
constexpr std::int16_t star_view_y2 = 328;
constexpr float world_width = display::raster_width;
constexpr float world_height = display::raster_height;

}  // namespace

void set_up_screen(display::GraphicsSurface& surface)
{
    surface.set_screen_mode(display::graphics_mode_640x350);
    surface.clear_screen();
    // Resets the viewport and the world window, so both are set after it.
    surface.set_text_size(display::text_grid_columns, display::short_cell_rows);
}

void set_up_star_view(display::GraphicsSurface& surface)
{
    surface.set_viewport(star_view_x1, star_view_y1, star_view_x2, star_view_y2, display::omitted, display::omitted,
        display::CoordinateMode::relative);
    surface.set_world_window(0, 0, world_width, world_height, display::WorldYAxis::upward);
}

void IntroDriver::set_up()
{
    set_up_screen(m_surface);
    m_stars.create_star_tables();
    set_up_star_view(m_surface);
    m_banner.start_banner();
    m_banner.print_credit_lines();
    m_stars.scatter_stars();
    // Set last, so a set-up step that throws leaves run_iteration refusing to run.
    m_set_up = true;
}

bool IntroDriver::poll_keyboard()
{
    if (nothing_waiting(m_keyboard)) {
        // What poll_key gives then, without making the result.
        m_last_key = ByteString {};
        return true;
    }
    // At the end of redirected input m_last_key keeps its previous value.
    PollResult const poll = poll_key(m_keyboard);
    if (poll.end_of_input)
        return false;
    m_last_key = poll.key;
    // A keystroke that maps to the empty string, such as character code 253, is consumed without
    // ending the run.
    return m_last_key.empty();
}

RunState IntroDriver::run_iteration()
{
    BBS_EXPECTS(m_set_up, "intro_driver.run_iteration");
    if (!m_stars.move_and_draw_star_pair([this] { return poll_keyboard(); }))
        return RunState::ended;
    m_banner.banner_step();
    m_stars.reroll_drift();
    ++m_completed_iterations;
    return RunState::running;
}

}  // namespace intro
