#include "hosts/common/process.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hosts {

namespace {

volatile std::sig_atomic_t g_stop_signal = 0;

void on_stop_signal(int signal_number)
{
    g_stop_signal = signal_number;
}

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

void install_stop_signals()
{
    struct sigaction action { };
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking read of redirected input must come back so
    // that the stop is seen.
    action.sa_flags = 0;
    for (int const signal_number : { SIGINT, SIGTERM, SIGHUP, SIGQUIT })
        sigaction(signal_number, &action, nullptr);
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

void request_stop(int signal_number)
{
    g_stop_signal = signal_number;
}

namespace {

void write_all(int descriptor, std::string_view text)
{
    while (!text.empty()) {
        ssize_t const written = ::write(descriptor, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

void write_standard_output(std::string_view text)
{
    write_all(STDOUT_FILENO, text);
}

void write_standard_error(std::string_view text)
{
    write_all(STDERR_FILENO, text);
}

}  // namespace hosts
