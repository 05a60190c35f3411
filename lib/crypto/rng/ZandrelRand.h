// The process-wide random source behind every key, nonce, IV, salt, padding
// byte, boundary and task id: a ChaCha20 generator keyed from system entropy.
// It fails, rather than falling back to anything predictable, when the system
// gives no entropy or after finalisation.
#pragma once

#include <cstdint>

#include "crypto/CoreTypes.h"

class ZandrelRand {
public:
    virtual ~ZandrelRand() = default;

    // One random word; 0 when the source is unavailable.
    static uint32_t randomUInt32();
    // Fills count bytes; true for count 0; false for a null destination or when unavailable.
    static bool genRandomRaw(uint32_t count, unsigned char *dest);
    // Appends count bytes; the buffer is unchanged on failure.
    static bool genRandomBytes(uint32_t count, DataBuffer &out);
    // genRandomBytes, logging "Failed to generate random bytes." on failure.
    static bool genRandomBytesLogged(uint32_t count, DataBuffer &out, LogBase &log);
    // Appends count bytes none of which is zero.
    static bool genNonZeroRandomBytes(uint32_t count, DataBuffer &out, LogBase &log);
    // A value in [low, high] from 24 random bits; low when low == high or when
    // unavailable; high when low > high.
    static uint32_t randomIntInRange(uint32_t low, uint32_t high);
    // The next value of the process-wide counter (1, 2, ...), never 0; 0 after finalisation.
    static uint32_t nextUniqueId();
    // Appends count random bytes in the named binary encoding ("base64", "hex", ...).
    static bool genRandomEncoded(uint32_t count, const char *encoding, StringBuffer &out);
    // Mixes the base64-decoded bytes into the generator.
    static bool importEntropyBase64(const StringBuffer &text, LogBase &log);
    // Replaces out with base64 of 32 bytes drawn from the generator (44 characters).
    static bool exportEntropyBase64(StringBuffer &out, LogBase &log);
    // Mixes the seed into the generator (hashed with its key and fresh system
    // entropy); never replaces its state. False when unavailable.
    static bool reseedFrom(const DataBuffer &seed);
    static bool reseedFromBytes(const unsigned char *bytes, uint32_t n);
    // Lazy one-time set-up; false after finalisation or without system entropy.
    static bool initialize(LogBase &log);
    static bool checkInitialized();
    // One-way shut-down: the key is wiped and every generating call fails from then on.
    static void finalize();
#ifdef ZD_TEST_HOOKS
    // Test builds only: the next random bytes handed out are these, in order,
    // until they run out; the generator serves the rest.
    static void scriptBytesForTest(const unsigned char *bytes, uint32_t count);
#endif
};
