// GHASH, the GF(2^128) hash of GCM (SP 800-38D): the byte-indexed 64 KiB
// table of the portable path, and the carry-less multiply of PCLMULQDQ.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/kernels/AesKernel.h"

namespace zandrel::crypto {

// Powers of H kept for the carry-less multiply (the PCLMULQDQ body uses the first eight).
constexpr int kGhashPowers = 16;

struct GhashTable {
    uint8_t t[16][256][16];
};

// out = a * b in GCM's field, bit by bit (SP 800-38D algorithm 1).
void gcm_gf_mult(const uint8_t a[16], const uint8_t b[16], uint8_t out[16]);
// table[i][b] = H times the block whose byte i is b (other bytes zero).
void ghashBuildTable(const uint8_t H[16], GhashTable &table);
// X = X * H through the table: sixteen look-ups.
void ghashMulTable(const GhashTable &table, uint8_t X[16]);

// PCLMULQDQ: H^1..H^16 in the byte-reversed form the multiply works in.
void ghashPowersClmul(const uint8_t H[16], uint8_t powers[kGhashPowers][16]);
// X = (...((X ^ B1) * H ^ B2) * H ...) * H over n whole blocks.
void ghashBlocksClmul(const uint8_t powers[kGhashPowers][16], uint8_t X[16], const uint8_t *blocks, size_t n);
// The same with VPCLMULQDQ over 512-bit registers.
void ghashBlocksVclmul(const uint8_t powers[kGhashPowers][16], uint8_t X[16], const uint8_t *blocks, size_t n);
// The same with VPCLMULQDQ over 256-bit registers (AVX2).
void ghashBlocksVclmul256(const uint8_t powers[kGhashPowers][16], uint8_t X[16], const uint8_t *blocks, size_t n);
// GCM's counter mode and GHASH in one pass over n whole blocks (AES-NI and
// PCLMULQDQ): counter is the block of the first one; GHASH runs over the
// ciphertext (the output when encrypting, the input when decrypting).
void aesGcmBlocksNi(const AesSchedule &ks, const uint8_t powers[kGhashPowers][16], uint8_t X[16], uint8_t counter[16],
                    const uint8_t *in, uint8_t *out, size_t n, bool encrypting);

} // namespace zandrel::crypto
