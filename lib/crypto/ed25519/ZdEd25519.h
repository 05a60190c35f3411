// Ed25519 signature verification (RFC 8032 5.1.7), for SSH host keys.
#pragma once

#include <cstdint>

class _zdEd25519 {
public:
    virtual ~_zdEd25519() = default;

    // True when sig64 is a valid signature of the message under pub32.
    // Refuses a non-canonical S (not below L) and public keys or R values
    // that do not decode to a curve point.
    static bool verifySignature(const unsigned char *pub32, const unsigned char *msg, uint32_t msgLen,
                                const unsigned char *sig64);
};
