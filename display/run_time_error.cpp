/*
 * Gives each error number its German text and throws the errors for refused calls and exhausted
 * memory.
 */
#include "display/run_time_error.h"

namespace display {

char const* RunTimeError::message() const noexcept
{
    switch (m_number) {
    case RunTimeErrorNumber::illegal_function_call:
        return "Unzul\xC3\xA4ssiger Funktionsaufruf";
    case RunTimeErrorNumber::out_of_memory:
        return "Speicherkapazit\xC3\xA4t reicht nicht aus";
    }
    // Reached only when the number matches neither enumerator, so callers still get a text.
    return "Laufzeitfehler";
}

void refuse_call(char const* place)
{
    throw RunTimeError(RunTimeErrorNumber::illegal_function_call, place);
}

void fail_out_of_memory(char const* place)
{
    throw RunTimeError(RunTimeErrorNumber::out_of_memory, place);
}

}  // namespace display
