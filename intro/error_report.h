// The text of a run-time error report.
//
// A report is a line end, the message, " in ", the place and a line end;
// when the run is at the console the prompt follows on a line of its own and
// the run waits for a key. Line ends are CR LF, as DOS wrote them.
#pragma once

#include "display/run_time_error.h"

#include <string>
#include <string_view>

namespace intro {

inline constexpr std::string_view line_end = "\r\n";
inline constexpr std::string_view continue_prompt = "Beliebige Taste zum Fortsetzen dr\xC3\xBC"
                                                    "cken";
// The pause before the key wait: this many empty loop rounds.
inline constexpr long prompt_busy_wait_rounds = 200L * 1000L;

std::string format_error_report(display::RunTimeError const& error);

}  // namespace intro
