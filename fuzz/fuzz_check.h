// The fuzzers' one way to report a broken rule: the rule on standard error
// and an abort, which libFuzzer records as a crash together with its input.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzz {

[[noreturn]] inline void fail(char const* what)
{
    std::fprintf(stderr, "broken rule: %s\n", what);
    std::abort();
}

inline void check(bool condition, char const* what)
{
    if (!condition)
        fail(what);
}

}  // namespace fuzz
