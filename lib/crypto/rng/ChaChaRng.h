// The generator behind every random value of the library: ChaCha20 keyed from
// system entropy, with fast key erasure (each request re-keys from its own
// first block), periodic reseeding and a reseed after fork.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zandrel::crypto {

class ChaChaRng {
public:
    constexpr ChaChaRng() = default;

    // Fills n bytes; false, writing nothing, when the generator needs fresh
    // system entropy and cannot get it.
    bool generate(uint8_t *out, size_t n);
    // Hashes caller bytes into the key together with the current key and fresh
    // system entropy; false when there was no system entropy (the caller bytes
    // are still mixed into a keyed generator).
    bool mix(const uint8_t *bytes, size_t n);
    // The next generate takes fresh system entropy first (after fork).
    void requireReseed() { m_mustReseed = true; }
    bool isKeyed() const { return m_keyed; }
    // Forgets the key; the generator is unkeyed again.
    void wipe();

    // Bytes served between two reseeds from system entropy.
    static constexpr uint64_t kReseedInterval = 1u << 20;

private:
    bool reseed(const uint8_t *extra, size_t n);

    uint8_t m_key[32] = {};
    bool m_keyed = false;
    bool m_mustReseed = false;
    uint64_t m_sinceReseed = 0;
};

} // namespace zandrel::crypto
