// Run-time errors: the one way an operation of the core reports that it
// cannot go on.
//
// No operation returns an error code. An operation that cannot honour its
// arguments, or cannot get memory, throws a RunTimeError; whoever runs the
// intro turns it into the report on standard output and the end of the run.
// Throwing (rather than ending the process) keeps the error observable in
// tests and in the fuzzers, and a refused operation changes nothing before
// it throws.
#pragma once

#include <exception>

namespace display {

enum class RunTimeErrorNumber : int {
    illegal_function_call = 5,
    out_of_memory = 7,
};

class RunTimeError final : public std::exception {
public:
    // `place` names the module and the operation, e.g.
    // "graphics_surface.set_viewport"; it must outlive the error (a literal).
    RunTimeError(RunTimeErrorNumber number, char const* place) noexcept
        : m_number(number)
        , m_place(place)
    {
    }

    RunTimeErrorNumber number() const noexcept { return m_number; }
    char const* place() const noexcept { return m_place; }

    // The message of the report, in UTF-8.
    char const* message() const noexcept;

    char const* what() const noexcept override { return message(); }

private:
    RunTimeErrorNumber m_number;
    char const* m_place;
};

// Error 5: the operation refuses its arguments.
[[noreturn]] void refuse_call(char const* place);

// Error 7: a table could not be created.
[[noreturn]] void fail_out_of_memory(char const* place);

}  // namespace display
