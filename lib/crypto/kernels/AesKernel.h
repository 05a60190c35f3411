// AES (FIPS 197) over whole 16-byte blocks: a T-table body and an AES-NI body
// chosen at run time, for single blocks, ECB, CBC and counter mode.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zandrel::crypto {

struct AesSchedule {
    uint32_t enc[64]; // round keys as big-endian words
    uint32_t dec[64]; // the equivalent inverse cipher's round keys
    int rounds;
    alignas(16) uint8_t encBytes[240]; // the same round keys in byte order, for AES-NI
    alignas(16) uint8_t decBytes[240];
};

// keyBits is 128, 192 or 256; key holds keyBits / 8 bytes.
void aesSetKey(AesSchedule &ks, const uint8_t *key, int keyBits);

void aesEncryptBlock(const AesSchedule &ks, const uint8_t in[16], uint8_t out[16]);
void aesDecryptBlock(const AesSchedule &ks, const uint8_t in[16], uint8_t out[16]);
void aesEcbEncrypt(const AesSchedule &ks, const uint8_t *in, uint8_t *out, size_t nblocks);
void aesEcbDecrypt(const AesSchedule &ks, const uint8_t *in, uint8_t *out, size_t nblocks);
// iv is the chaining block, updated to the last ciphertext block.
void aesCbcEncrypt(const AesSchedule &ks, uint8_t iv[16], const uint8_t *in, uint8_t *out, size_t nblocks);
void aesCbcDecrypt(const AesSchedule &ks, uint8_t iv[16], const uint8_t *in, uint8_t *out, size_t nblocks);
// out = in XOR E(counter), E(counter + 1), ...; the counter is a big-endian
// number over all 16 bytes, or over the last 4 (GCM) when counter32 is set,
// and is left at the value after the last block used.
void aesCtrBlocks(const AesSchedule &ks, uint8_t counter[16], bool counter32, const uint8_t *in, uint8_t *out,
                  size_t nblocks);

// The portable and AES-NI bodies behind the dispatch.
namespace aes_portable {
void encryptBlock(const AesSchedule &ks, const uint8_t in[16], uint8_t out[16]);
void decryptBlock(const AesSchedule &ks, const uint8_t in[16], uint8_t out[16]);
} // namespace aes_portable
namespace aes_ni {
void encryptBlocks(const AesSchedule &ks, const uint8_t *in, uint8_t *out, size_t nblocks);
void decryptBlocks(const AesSchedule &ks, const uint8_t *in, uint8_t *out, size_t nblocks);
void cbcEncrypt(const AesSchedule &ks, uint8_t iv[16], const uint8_t *in, uint8_t *out, size_t nblocks);
void cbcDecrypt(const AesSchedule &ks, uint8_t iv[16], const uint8_t *in, uint8_t *out, size_t nblocks);
void ctrBlocks(const AesSchedule &ks, uint8_t counter[16], bool counter32, const uint8_t *in, uint8_t *out,
               size_t nblocks);
} // namespace aes_ni
namespace aes_vaes {
void ctrBlocks(const AesSchedule &ks, uint8_t counter[16], bool counter32, const uint8_t *in, uint8_t *out,
               size_t nblocks);
} // namespace aes_vaes
namespace aes_vaes256 {
void ctrBlocks(const AesSchedule &ks, uint8_t counter[16], bool counter32, const uint8_t *in, uint8_t *out,
               size_t nblocks);
} // namespace aes_vaes256

// Adds n to the counter block (all 16 bytes, or the last 4 with counter32).
void aesCounterAdd(uint8_t counter[16], bool counter32, uint64_t n);

// True when the low counter word lo can count n blocks on without a carry
// (out of its last four bytes with counter32), as the wide bodies' lanes count.
inline bool aesCounterRunFits(uint64_t lo, bool counter32, uint64_t n)
{
    return counter32 ? uint32_t(lo) <= 0xFFFFFFFFu - (n - 1) : lo <= ~uint64_t(0) - (n - 1);
}

} // namespace zandrel::crypto
