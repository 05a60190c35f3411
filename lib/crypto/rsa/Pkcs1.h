// PKCS#1 (RFC 8017) encodings around the RSA primitive: block types 1 and 2
// of v1.5, EMSA-PKCS1-v1_5 with the DigestInfo prefixes, OAEP and PSS with
// MGF1. Decoders of secret-dependent blocks (type 2, OAEP) run in constant
// time and fail through one path.
#pragma once

#include <cstdint>

#include "crypto/CoreTypes.h"

enum : int { kRsaPadPkcs15 = 1, kRsaPadOaep = 2, kRsaPadPss = 3 };

class Pkcs1 {
public:
    virtual ~Pkcs1() = default;

    // min(hLen, ceil(bits / 8) - hLen - 2), compared as unsigned numbers.
    static uint32_t pssSaltLength(int hashId, uint32_t modulusBits);

    // 00 01 FF.. 00 data in k bytes; false when the data is longer than k - 11.
    static bool encodeType1(const unsigned char *data, uint32_t n, uint32_t k, DataBuffer &out);
    // Exactly 00 01, at least eight FF, 00, then the data; anything else fails.
    static bool decodeType1(const unsigned char *block, uint32_t k, DataBuffer &out);
    // 00 02, at least eight random non-zero bytes, 00, the data.
    static bool encodeType2(const unsigned char *data, uint32_t n, uint32_t k, DataBuffer &out, LogBase &log);
    // Constant time in the block's content; the message only on success.
    static bool decodeType2(const unsigned char *block, uint32_t k, DataBuffer &out);

    // The DigestInfo DER prefix of MD5, SHA-1, SHA-256, SHA-384, SHA-512 (null otherwise).
    static const unsigned char *digestInfoPrefix(int hashId, uint32_t &len);
    // The DER DigestInfo of the hash appended to out, with or without the NULL
    // parameters of the algorithm; false for another hash or a wrong length.
    static bool encodeDigestInfo(const unsigned char *hash, uint32_t hashLen, int hashId, bool withNull,
                                 DataBuffer &out);
    // EMSA-PKCS1-v1_5: 00 01 FF.. 00 DigestInfo(hash) in k bytes.
    static bool encodeDigestInfoBlock(const unsigned char *hash, uint32_t hashLen, int hashId, uint32_t k,
                                      DataBuffer &out);

    // RSAES-OAEP with an empty label and MGF1 over the same hash.
    static bool encodeOaep(const unsigned char *data, uint32_t n, uint32_t k, int hashId, DataBuffer &out,
                           LogBase &log);
    static bool decodeOaep(const unsigned char *block, uint32_t k, int hashId, DataBuffer &out);

    // EMSA-PSS over emBits = modBits - 1 bits, emLen = ceil(emBits / 8).
    static bool encodePss(const unsigned char *hash, uint32_t hashLen, int hashId, uint32_t modBits, uint32_t saltLen,
                          DataBuffer &out, LogBase &log);
    // Verification. MGF1 runs over mgfHashId (0: hashId); the salt must be
    // saltLen bytes long (-1: any length, recovered from the encoding).
    static bool verifyPss(const unsigned char *hash, uint32_t hashLen, int hashId, const unsigned char *em,
                          uint32_t emLen, uint32_t modBits, int mgfHashId = 0, int saltLen = -1);

    // MGF1 (RFC 8017 B.2.1): mask bytes XORed into dst.
    static void mgf1Xor(const unsigned char *seed, uint32_t seedLen, int hashId, unsigned char *dst, uint32_t n);
};
