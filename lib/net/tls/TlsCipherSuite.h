// The cipher suites the engine speaks: one constant row per suite with
// everything key derivation and the record layer need to know about it.
#pragma once

#include <cstdint>

// Key exchanges of a suite row. The offer and choice filters treat
// kTlsKxDheDss like kTlsKxDheRsa; no row carries it.
enum : int32_t {
    kTlsKxRsa = 1,
    kTlsKxDheRsa = 3,
    kTlsKxDheDss = 5,
    kTlsKxEcdheRsa = 8,
    kTlsKxEcdheEcdsa = 10,
};

// Record protection modes of a suite row (the first two match the cipher modes).
enum : int32_t {
    kTlsModeCbc = 0,
    kTlsModeGcm = 6,
    kTlsModeChaChaPoly = 7,
    kTlsModeStream = 99,
};

struct TlsCipherSuite {
    uint32_t id;
    const char *name;
    int32_t keyExchange;
    int32_t cipher;
    int32_t mode;
    int32_t macHash;
    // Only 2 (SHA-384) selects SHA-384 for the TLS 1.2 PRF and Finished; any other value means SHA-256.
    int32_t prfHash;
    int32_t macKeyLen;
    int32_t keyLen;
    int32_t fixedIvLen;
    int32_t recordIvLen;
    int32_t tagLen;
    int32_t verifyDataLen;

    bool prfIsSha384() const { return prfHash == 2; }
    bool isAead() const { return mode == kTlsModeGcm || mode == kTlsModeChaChaPoly; }
    // The suite has no meaning before TLS 1.2 (AEAD and the SHA-256/SHA-384 MACs).
    bool needsTls12() const;
    // RC4 (RFC 7465) and single DES (RFC 7525) are used only when the settings name them.
    bool onlyWhenNamed() const;
};

namespace TlsCipherSuites {

// The record of a connection before any suite is chosen.
const TlsCipherSuite &empty();
// The rows in offer order; the walk stops at the row whose id is 0.
const TlsCipherSuite *table();
uint32_t count();
// The row with this two-byte id (first byte high), or null; id 0 finds nothing.
const TlsCipherSuite *findById(unsigned char hi, unsigned char lo);

} // namespace TlsCipherSuites
