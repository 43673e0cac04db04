// Preconditions of the core's operations: what must have happened before a
// call (the star tables made before a star moves, the set-up before an
// iteration).
//
// A broken precondition is a caller's mistake. A debug build stops at the
// assertion, which names the condition and the place; a release build
// refuses the call as run-time error 5, which the host reports like any
// other, before the operation changes anything. Never a crash.
#pragma once

#include "display/run_time_error.h"

#include <cassert>

// `place` is a string literal naming the module and the operation, as for
// refuse_call.
#define BBS_EXPECTS(condition, place)                                                                                  \
    do {                                                                                                               \
        assert((condition) && place);                                                                                  \
        if (!(condition))                                                                                              \
            ::display::refuse_call(place);                                                                             \
    } while (false)
