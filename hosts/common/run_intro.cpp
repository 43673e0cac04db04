#include "hosts/common/host.h"
#include "hosts/common/process.h"
#include "intro/error_report.h"

#include <cerrno>
#include <memory>
#include <termios.h>
#include <unistd.h>

namespace hosts {

namespace {

// Waits for one key on the terminal, without echo.
void wait_for_terminal_key()
{
    termios saved {};
    if (tcgetattr(STDIN_FILENO, &saved) != 0)
        return;
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    unsigned char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) < 0 && errno == EINTR && !stop_requested()) { }
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

void report_run_time_error(display::RunTimeError const& error, bool input_redirected)
{
    write_standard_output(intro::format_error_report(error));
    // The prompt and the key wait only make sense with a person at the console.
    if (input_redirected || !standard_output_is_terminal() || isatty(STDIN_FILENO) != 1)
        return;
    write_standard_output(intro::line_end);
    write_standard_output(intro::continue_prompt);
    // The pause is a count of empty loop rounds, so its length depends on
    // the machine, as it did.
    volatile long round = 0;
    while (round < intro::prompt_busy_wait_rounds) {
        long const next = round + 1;
        round = next;
    }
    tcflush(STDIN_FILENO, TCIFLUSH);
    wait_for_terminal_key();
    write_standard_output(intro::line_end);
}

}  // namespace

int run_without_display(std::string const& reason)
{
    install_stop_signals();
    if (!reason.empty()) {
        write_standard_error("bbs-intro: " + reason + "\n");
    }
    report_run_time_error(
        display::RunTimeError(display::RunTimeErrorNumber::illegal_function_call, "graphics_surface.set_screen_mode"),
        standard_input_is_redirected());
    return 0;
}

int run_intro(Host& host)
{
    install_stop_signals();
    bool const redirected = standard_input_is_redirected();
    intro::KeyQueue keys;
    StandardInputBytes standard_input;
    intro::KeyboardInput const keyboard { &keys, redirected ? &standard_input : nullptr };
    // The raster is large; the driver lives on the heap, made once, before set-up.
    auto driver = std::make_unique<intro::IntroDriver>(keyboard);

    try {
        driver->set_up();
        host.run(*driver, keys);
    } catch (display::RunTimeError const& error) {
        int const status = host.close(*driver);
        report_run_time_error(error, redirected);
        return status;
    }
    return host.close(*driver);
}

}  // namespace hosts
