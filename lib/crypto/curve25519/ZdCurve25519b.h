// X25519 (RFC 7748): key pairs and shared secrets on Curve25519.
#pragma once

#include <cstdint>

class LogBase;

class _zdCurve25519b {
public:
    virtual ~_zdCurve25519b() = default;

    // The private key is the 32 random bytes clamped (RFC 7748 5); the public
    // key is its product with the base point u = 9.
    static bool genKeyPair(const unsigned char *random32, unsigned char *pub32, unsigned char *priv32);
    // The 32-byte shared secret; false when it is all zero (a low-order peer
    // point, RFC 7748 6.1).
    static bool sharedSecret(const unsigned char *priv32, const unsigned char *peerPub32, unsigned char *out32,
                             LogBase &log);
    // The bare X25519 function of RFC 7748 5 (the scalar clamped inside).
    static void scalarMult(const unsigned char *scalar32, const unsigned char *u32, unsigned char *out32);
};
