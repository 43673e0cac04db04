// What the hosts need from the process around them: how standard input is
// connected, stop requests from signals, and writing to standard output.
#pragma once

#include "intro/keyboard.h"

#include <chrono>
#include <optional>
#include <string_view>

namespace hosts {

// Standard input is the console when it is a terminal, /dev/null or any
// other character device, or closed; it is redirected when it is a regular
// file, a pipe or a socket. Redirected input is read one byte per poll.
bool standard_input_is_redirected();
bool standard_output_is_terminal();

// Reads standard input one byte at a time. A read interrupted by a stop
// signal counts as the end of the input.
class StandardInputBytes final : public intro::ByteInput {
public:
    std::optional<std::uint8_t> read_byte() override;
    // Whether read_byte would return at once: a byte has come, or the end
    // of the input (or an error the read will find).
    bool ready() const;
};

// SIGINT, SIGTERM, SIGHUP and SIGQUIT ask the run to stop; hosts check
// `stop_requested()` between iterations and end the run as a key would.
// SIGPIPE is ignored, so a closed output never kills the process. A stop
// signal whose disposition was inherited as ignored (nohup, a background job
// of a shell without job control) stays ignored.
void install_stop_signals();
bool stop_requested();
int stop_signal();
// How many stop requests have come so far: a wait that must end at the next
// one compares it with the count at its start.
int stop_request_count();
void request_stop(int signal_number);

// The exit status of a run that would otherwise end with `status`: 128 + N
// when signal N asked it to stop, as shells and service managers expect.
int exit_status_after_stop(int status);

// Sleeps until `deadline` on the monotonic clock, or less when a signal
// comes.
void sleep_until(std::chrono::steady_clock::time_point deadline);

// Writes all of `text` to `descriptor`. Gives up, returning false, on an
// error, when a stop signal that comes during the write cuts it short, and
// when a non-blocking descriptor (a parent may have left O_NONBLOCK on the
// shared description) takes nothing for 5 s: an output that no longer reads
// must not hang the end of the run. Any other interrupted write is carried
// on.
bool write_all(int descriptor, std::string_view text);

// Writes all of `text` to standard output; false when that failed (a
// closed or full output must not crash or hang the run, but the exit status
// says so).
bool write_standard_output(std::string_view text);
// The same for standard error, which carries the hosts' one-line reasons.
bool write_standard_error(std::string_view text);
// A text asked for on the command line (`what`: "help", "version") on
// standard output: 0 once it is written; otherwise a line on standard error
// and 1, since a script must not take it as shown.
int write_asked_text(std::string_view text, std::string_view what);

}  // namespace hosts
