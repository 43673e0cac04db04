#include "intro/intro_driver.h"

namespace intro {

IntroDriver::IntroDriver(KeyboardInput keyboard, StarField::TableAllocator allocator)
    : m_keyboard(keyboard)
    , m_console(m_surface)
    , m_stars(m_surface, allocator)
    , m_banner(m_console)
{
}

void IntroDriver::set_up()
{
    m_surface.set_screen_mode(display::graphics_mode_640x350);
    m_surface.clear_screen();
    // Resets the viewport and the world window, so both are set after it.
    m_surface.set_text_size(80, 43);
    m_stars.create_star_tables();
    m_surface.set_viewport(638, 1, 1, 328, display::omitted, display::omitted, display::CoordinateMode::relative);
    m_surface.set_world_window(0, 0, 640, 350, display::WorldYAxis::upward);
    m_banner.start_banner();
    m_banner.print_credit_lines();
    m_stars.scatter_stars();
}

RunState IntroDriver::run_iteration()
{
    m_stars.move_star_pair();
    PollResult const poll = poll_key(m_keyboard);
    if (poll.end_of_input)
        return RunState::ended;
    m_last_key = poll.key;
    if (!m_last_key.empty())
        return RunState::ended;
    m_stars.draw_star_pair();
    m_banner.banner_step();
    m_stars.reroll_drift();
    ++m_completed_iterations;
    return RunState::running;
}

}  // namespace intro
