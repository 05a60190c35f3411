// Per-signature secrets for DSA and ECDSA: RFC 6979 section 3.2 with fresh
// random bytes as the additional input of its section 3.6, and the bits2int
// cut of a hash to the size of the group order.
#pragma once

#include <cstdint>

class LogBase;

class SignatureNonce {
public:
    // The order q has qLen bytes and qBits bits. bits2int(hash) mod-free:
    // the leftmost qBits bits of the hash, qLen bytes big-endian.
    static void bitsToInt(const unsigned char *hash, uint32_t hashLen, uint32_t qLen, uint32_t qBits,
                          unsigned char *out);
    // A secret k in [1, q-1] (qLen bytes) for the private x (qLen bytes) and
    // the hash; false when the random source fails.
    static bool generate(const unsigned char *q, uint32_t qLen, uint32_t qBits, const unsigned char *x,
                         const unsigned char *hash, uint32_t hashLen, unsigned char *k, LogBase &log);
};
