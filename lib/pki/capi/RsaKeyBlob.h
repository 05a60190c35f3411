// CryptoAPI RSA key blobs (PUBLICKEYBLOB, PRIVATEKEYBLOB), little-endian:
//   0 bType (6 public, 7 private)  1 bVersion 2  2 reserved  4 aiKeyAlg
//   8 magic "RSA1"/"RSA2"  12 bitlen  16 pubexp  20 modulus (n = bitlen/8 bytes)
//   then, private only: P, Q, DP, DQ, InverseQ (bitlen/16 bytes each), D (n bytes).
// Components are least significant byte first in the blob, most significant
// first here.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "pki/capi/Advapi32.h"

namespace capi::keyblob {

inline constexpr DWORD kMagicPublic = 0x31415352;
inline constexpr DWORD kMagicPrivate = 0x32415352;
inline constexpr uint32_t kHeaderSize = 20;
// Keys above this many bits are refused.
inline constexpr uint32_t kMaxBits = 16384;

struct RsaBlob {
    BYTE type = 0;
    ALG_ID alg = 0;
    DWORD magic = 0;
    DWORD bitLen = 0;
    DWORD pubExp = 0;
    // Big-endian, each at its field length.
    DataBuffer modulus, p, q, dp, dq, inverseQ, d;
};

// The blob's length for a key of bitLen bits.
uint32_t blobSize(bool isPrivate, DWORD bitLen);

// Reads the header and the components (the private ones for a private blob);
// false when the bytes are shorter than the header says or the bit length is
// 0 or above kMaxBits. Nothing is compared with the magic or the type.
bool readBlob(const BYTE *bytes, uint32_t n, RsaBlob &out);

// The blob of the components as given (each already at its field length):
// type 7 with the private ones when isPrivate, else type 6.
bool writeBlob(bool isPrivate, ALG_ID alg, const RsaBlob &parts, DataBuffer &out);

} // namespace capi::keyblob
