#pragma once

// How many of a keen user's things (liked sounds, rows) a test makes. The normal build takes the
// real size; under the sanitizers every allocation costs many times as much (the widget tests also
// unwind each one's stack), and a size that still shows a memory fault is enough there.
constexpr int keenSize(int real, int underSanitizers)
{
#if defined(__SANITIZE_ADDRESS__)
    return underSanitizers;
#else
    return real;
#endif
}
