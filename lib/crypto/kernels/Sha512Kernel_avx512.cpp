// SHA-512 with the AVX2 message schedule and AVX-512VL's rotations
// (crypto/kernels/Sha512VectorKernel.h).
#if defined(__x86_64__)
#define ZD_SHA512_KERNEL sha512CompressAvx512
#define ZD_SHA512_TARGET "avx2,bmi2,avx512f,avx512vl"
#define ZD_SHA512_VL 1
#include "crypto/kernels/Sha512VectorKernel.h"
#endif
