// HMAC (RFC 2104) over any hash id of the registry.
#pragma once

#include <cstdint>

#include "crypto/CoreTypes.h"

class Hmac {
public:
    Hmac() = default;
    virtual ~Hmac() = default;

    // Appends the HMAC (hashLen(id) bytes); false when out cannot grow.
    static bool doHMAC(const void *data, uint32_t dataLen, const void *key, int keyLen, int id, DataBuffer &out);
    // Writes the HMAC; false for a null out.
    static bool doHMACRaw(const void *data, uint32_t dataLen, const void *key, int keyLen, int id, unsigned char *out);
    // The message is pieces 1 .. count-1 of the set; piece 0 is the routine's own.
    static bool doHMACBufferSet(_zdBufferSet &set, const void *key, int keyLen, int id, DataBuffer &out,
                                LogBase &log);
    static bool doHMACBufferSetRaw(_zdBufferSet &set, const void *key, int keyLen, int id, unsigned char *out,
                                   LogBase &log);
    // The HMAC of count pieces in order.
    static bool hmacPieces(const unsigned char *const *pieces, const uint32_t *lengths, uint32_t count,
                           const void *key, int keyLen, int id, unsigned char *out);

    // The TLS pseudo-random function's fixed forms, key first.
    static bool hmacMd5(const void *key, int keyLen, const void *data, unsigned dataLen, unsigned char *out);
    static bool hmacSha1(const void *key, int keyLen, const void *data, unsigned dataLen, unsigned char *out);
    static bool hmacSha256(const void *key, int keyLen, const void *data, unsigned dataLen, unsigned char *out);
    static bool hmacSha384(const void *key, int keyLen, const void *data, unsigned dataLen, unsigned char *out);

    // The hash's block size: 128 for SHA-384 and SHA-512, 16 for MD2, else 64.
    static uint32_t blockSize(int id);
};
