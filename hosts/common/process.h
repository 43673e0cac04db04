// What the hosts need from the process around them: how standard input is
// connected, stop requests from signals, and writing to standard output.
#pragma once

#include "intro/keyboard.h"

#include <csignal>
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
};

// SIGINT, SIGTERM, SIGHUP and SIGQUIT ask the run to stop; hosts check
// `stop_requested()` between iterations and end the run as a key would.
// SIGPIPE is ignored, so a closed output never kills the process.
void install_stop_signals();
bool stop_requested();
int stop_signal();
void request_stop(int signal_number);

// Writes all of `text` to standard output, giving up quietly on errors (a
// closed or full output must not crash or hang the run).
void write_standard_output(std::string_view text);
// The same for standard error, which carries the hosts' one-line reasons.
void write_standard_error(std::string_view text);

}  // namespace hosts
