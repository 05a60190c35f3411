/*
 * Produces random bytes from a ChaCha20 keystream whose key is replaced on each non-empty request.
 * generate first calls reseed when there is no key, a reseed is demanded or the interval is used
 * up, then takes both the next key and the output from one keystream. The class does no locking,
 * so its caller must serialise the calls.
 */
#include "crypto/rng/ChaChaRng.h"

#include <cstring>

#include "core/platform/ByteOrder.h"
#include "crypto/kernels/ChaCha20Kernel.h"
#include "crypto/rng/Entropy.h"
#include "crypto/hash/Sha2.h"

namespace zandrel::crypto {

bool ChaChaRng::reseed(const uint8_t *extra, size_t n)
{
    uint8_t fresh[32];
    bool gotFresh = _zdEntropy::fill(fresh, sizeof fresh);
    // Without system entropy an unkeyed generator has nothing to start from. A keyed one goes on
    // and still hashes in extra, but returns false.
    if (!gotFresh && !m_keyed)
        return false;
    // key' = SHA-256(label || key || fresh || extra): nothing the caller adds
    // can lower what the key already holds.
    _zdSha2 h(256);
    static const char label[] = "zandrel rng reseed";
    h.update(label, sizeof label);
    if (m_keyed)
        h.update(m_key, sizeof m_key);
    if (gotFresh)
        h.update(fresh, sizeof fresh);
    h.update(extra, uint32_t(n));
    h.final(m_key);
    secureZero(fresh, sizeof fresh);
    m_keyed = true;
    // Only system entropy clears the demand and the count, so after a failed reseed the next
    // generate tries again.
    if (gotFresh) {
        m_mustReseed = false;
        m_sinceReseed = 0;
    }
    return gotFresh;
}

bool ChaChaRng::mix(const uint8_t *bytes, size_t n) { return reseed(bytes, n); }

bool ChaChaRng::generate(uint8_t *out, size_t n)
{
    if (!m_keyed || m_mustReseed || m_sinceReseed >= kReseedInterval) {
        if (!reseed(nullptr, 0))
            return false;
    }
    // Tested after the reseed, so a request for 0 bytes still keys the generator.
    if (n == 0)
        return true;
    uint32_t state[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
    for (int i = 0; i < 8; ++i)
        state[4 + i] = load32le(m_key + 4 * i);
    // Block 0: the next key, then up to 32 output bytes.
    uint8_t block[64];
    // Counter and nonce words start at zero for each request, which is sound because the key is
    // new each time. The later calls rely on the kernel advancing the counter in state.
    chacha20Blocks(state, nullptr, block, 1);
    size_t take = n < 32 ? n : 32;
    std::memcpy(out, block + 32, take);
    out += take;
    n -= take;
    // For a request of 100 bytes, block 0 gave 32, one full block gives 64 and the tail gives 4.
    size_t full = n / 64;
    if (full)
        chacha20Blocks(state, nullptr, out, full);
    if (n % 64) {
        uint8_t tail[64];
        chacha20Blocks(state, nullptr, tail, 1);
        std::memcpy(out + full * 64, tail, n % 64);
        secureZero(tail, sizeof tail);
    }
    // Overwriting the old key means that output already served cannot be recomputed from the
    // state.
    std::memcpy(m_key, block, 32);
    secureZero(block, sizeof block);
    secureZero(state, sizeof state);
    m_sinceReseed += take + n;
    return true;
}

void ChaChaRng::wipe()
{
    secureZero(m_key, sizeof m_key);
    m_keyed = false;
    m_mustReseed = false;
    m_sinceReseed = 0;
}

} // namespace zandrel::crypto
