#pragma once

// OMBIX_SSE2 is 1 where the SSE2 paths are compiled: the compiler targets
// SSE2 and the build did not ask for the plain paths (OMBIX_PORTABLE, set by
// CMakeLists.txt). Every SSE2 site tests it, never __SSE2__ itself, and keeps
// a plain fallback with the same results, which the portable build tests.
#if defined(__SSE2__) && !OMBIX_PORTABLE
#define OMBIX_SSE2 1
#include <emmintrin.h>
#else
#define OMBIX_SSE2 0
#endif
