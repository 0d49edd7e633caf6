#pragma once

// How a fuzz target ends a run on a broken invariant: the message names the target and the
// invariant, and the abort makes libFuzzer keep the input as an artifact. Each target defines
// fuzzing::kTarget, its name in the messages.

#include <cstdio>
#include <cstdlib>

namespace fuzzing {

extern const char* const kTarget;

[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "%s invariant broken: %s\n", kTarget, what);
    std::abort();
}

inline void check(bool holds, const char* what)
{
    if (!holds)
        fail(what);
}

} // namespace fuzzing
