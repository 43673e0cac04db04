#include "hosts/common/process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace hosts {

namespace {

volatile std::sig_atomic_t g_stop_signal = 0;
volatile std::sig_atomic_t g_stop_count = 0;

}  // namespace

bool standard_input_is_redirected()
{
    struct stat status { };
    if (fstat(STDIN_FILENO, &status) != 0)
        return false;
    return S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
}

bool standard_output_is_terminal()
{
    return isatty(STDOUT_FILENO) == 1;
}

std::optional<std::uint8_t> StandardInputBytes::read_byte()
{
    for (;;) {
        unsigned char byte = 0;
        ssize_t const got = ::read(STDIN_FILENO, &byte, 1);
        if (got == 1)
            return byte;
        if (got < 0 && errno == EINTR && !stop_requested())
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A non-blocking descriptor (a parent may have left O_NONBLOCK on
            // a shared pipe): an empty pipe is not the end of the input, so
            // wait for a byte or the writer's close.
            pollfd ready { STDIN_FILENO, POLLIN, 0 };
            if (poll(&ready, 1, -1) >= 0 || (errno == EINTR && !stop_requested()))
                continue;
        }
        return std::nullopt;
    }
}

bool StandardInputBytes::ready() const
{
    pollfd input { STDIN_FILENO, POLLIN, 0 };
    int const polled = poll(&input, 1, 0);
    if (polled < 0)
        return errno != EINTR;
    return polled > 0;
}

void install_stop_signals()
{
    struct sigaction action { };
    action.sa_handler = request_stop;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking read of redirected input must come back so
    // that the stop is seen.
    action.sa_flags = 0;
    for (int const signal_number : { SIGINT, SIGTERM, SIGHUP, SIGQUIT }) {
        // A signal ignored at start stays ignored: that is how nohup, and a
        // shell starting a background job without job control, say that
        // this signal is not for the program.
        struct sigaction inherited { };
        if (sigaction(signal_number, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN)
            continue;
        sigaction(signal_number, &action, nullptr);
    }
    std::signal(SIGPIPE, SIG_IGN);
}

bool stop_requested()
{
    return g_stop_signal != 0;
}

int stop_signal()
{
    return g_stop_signal;
}

int stop_request_count()
{
    return g_stop_count;
}

// Also the stop signals' handler: it only sets the two flags.
void request_stop(int signal_number)
{
    g_stop_signal = signal_number;
    g_stop_count = g_stop_count + 1;
}

void sleep_until(std::chrono::steady_clock::time_point deadline)
{
    // steady_clock is CLOCK_MONOTONIC.
    auto const since_boot = deadline.time_since_epoch();
    if (since_boot <= std::chrono::nanoseconds(0))
        return;
    auto const seconds = std::chrono::duration_cast<std::chrono::seconds>(since_boot);
    timespec const until { static_cast<time_t>(seconds.count()),
        static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since_boot - seconds).count()) };
    // Interrupted by a signal, or the time has come: either way, back.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
}

// How long a write waits for room that does not come.
constexpr int longest_stall_milliseconds = 5000;

bool write_all(int descriptor, std::string_view text)
{
    int const stops = stop_request_count();
    while (!text.empty()) {
        ssize_t const written = ::write(descriptor, text.data(), text.size());
        if (written > 0) {
            text.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR && stop_request_count() == stops)
            continue;
        // Non-blocking (a parent may have left O_NONBLOCK on the shared
        // description) and full: wait for room, within reason.
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd room { descriptor, POLLOUT, 0 };
            int const ready = poll(&room, 1, longest_stall_milliseconds);
            if (ready > 0 || (ready < 0 && errno == EINTR && stop_request_count() == stops))
                continue;
        }
        return false;
    }
    return true;
}

bool write_standard_output(std::string_view text)
{
    return write_all(STDOUT_FILENO, text);
}

bool write_standard_error(std::string_view text)
{
    return write_all(STDERR_FILENO, text);
}

int write_asked_text(std::string_view text, std::string_view what)
{
    if (write_standard_output(text))
        return 0;
    int const error = errno;
    write_standard_error("bbs-intro: cannot write the " + std::string(what) + ": " + std::strerror(error) + "\n");
    return 1;
}

int exit_status_after_stop(int status)
{
    return stop_requested() ? 128 + stop_signal() : status;
}

}  // namespace hosts
