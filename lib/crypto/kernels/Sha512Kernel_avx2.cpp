// SHA-512 with the AVX2 message schedule (crypto/kernels/Sha512VectorKernel.h).
#if defined(__x86_64__)
#define ZD_SHA512_KERNEL sha512CompressAvx2
#define ZD_SHA512_TARGET "avx2,bmi2"
#define ZD_SHA512_VL 0
#include "crypto/kernels/Sha512VectorKernel.h"
#endif
