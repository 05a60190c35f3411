// The AVX-512 intrinsics for the kernels that use them. GCC 12 at low
// optimisation flags the undefined start value that its own AVX-512
// intrinsics use for the lanes they then overwrite; those warnings are off in
// the files that include this.
#pragma once

#include <immintrin.h>

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
