#include "hosts/common/host.h"
#include "hosts/common/process.h"
#include "hosts/common/run_loop.h"
#include "intro/error_report.h"

#include <cerrno>
#include <memory>
#include <new>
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

// The report of a run-time error, and the prompt with its key wait at the
// console. Either way the run ended in failure: the result is the exit
// status, 1 (also when the report could not be written).
int report_run_time_error(display::RunTimeError const& error, bool input_redirected)
{
    constexpr int failure = 1;
    write_standard_output(intro::format_error_report(error));
    // The prompt and the key wait only make sense with a person at the console.
    if (input_redirected || !standard_output_is_terminal() || isatty(STDIN_FILENO) != 1)
        return failure;
    write_standard_output(intro::line_end);
    write_standard_output(intro::continue_prompt);
    // The pause is a count of empty loop rounds, so its length depends on
    // the machine.
    volatile long round = 0;
    while (round < intro::prompt_busy_wait_rounds) {
        long const next = round + 1;
        round = next;
    }
    tcflush(STDIN_FILENO, TCIFLUSH);
    wait_for_terminal_key();
    write_standard_output(intro::line_end);
    return failure;
}

// The loop waits for redirected standard input between rounds, not in the
// first poll's read.
class StandardInputPending final : public PendingInput {
public:
    explicit StandardInputPending(StandardInputBytes const& input)
        : m_input(input)
    {
    }
    bool ready() override { return m_input.ready(); }

private:
    StandardInputBytes const& m_input;
};

}  // namespace

int run_without_display(std::string const& reason)
{
    install_stop_signals();
    if (!reason.empty()) {
        write_standard_error("bbs-intro: " + reason + "\n");
    }
    int const status = report_run_time_error(
        display::RunTimeError(display::RunTimeErrorNumber::illegal_function_call, "graphics_surface.set_screen_mode"),
        standard_input_is_redirected());
    return exit_status_after_stop(status);
}

int run_intro(Host& host, RunSettings const& settings, intro::BannerTexts const& texts)
{
    install_stop_signals();
    // Standard input is the keyboard's business: a host without one leaves
    // it alone, whatever it is connected to.
    bool const keyboard_host = host.has_keyboard();
    bool const redirected = keyboard_host && host.keys_from_standard_input() && standard_input_is_redirected();
    bool const no_prompt = redirected || !keyboard_host;
    intro::KeyQueue keys;
    StandardInputBytes standard_input;
    intro::KeyboardInput const keyboard { &keys, redirected ? &standard_input : nullptr };

    // The raster is large; the driver lives on the heap, made once, before
    // set-up. Memory that runs out for the intro's own state (the surface,
    // the star tables) is run-time error 7, as it was on the PC; the host is
    // given the display back before the report, as after any run-time error.
    std::unique_ptr<intro::IntroDriver> driver;
    try {
        driver = std::make_unique<intro::IntroDriver>(keyboard, texts);
    } catch (std::bad_alloc const&) {
        host.abandon();
        return exit_status_after_stop(report_run_time_error(
            display::RunTimeError(display::RunTimeErrorNumber::out_of_memory, "intro_driver.run_intro"), no_prompt));
    }
    StandardInputPending pending { standard_input };
    RunLoop loop(host, *driver, keys, keyboard, settings, machine_clock(), &pending);

    try {
        driver->set_up();
        loop.run();
    } catch (display::RunTimeError const& error) {
        // The display is given back before the report, so that it is seen.
        host.close(*driver, loop.iterations());
        return exit_status_after_stop(report_run_time_error(error, no_prompt));
    } catch (std::bad_alloc const&) {
        // The host's own buffers (the intro's iterations allocate nothing).
        host.close(*driver, loop.iterations());
        write_standard_error("bbs-intro: out of memory\n");
        return exit_status_after_stop(1);
    }
    return exit_status_after_stop(host.close(*driver, loop.iterations()));
}

}  // namespace hosts
