// Fortuna: 32 SHA-256 entropy pools and an AES-256 counter generator that
// re-keys after every read. Deterministic for the same start and additions.
#pragma once

#include "crypto/cipher/CryptAes.h"
#include "crypto/rng/Prng.h"

class _zdSha2;

class _zdPrngFortuna : public _zdPrng {
public:
    _zdPrngFortuna();
    ~_zdPrngFortuna() override;
    static _zdPrngFortuna *createNew();

    // Discards every pool and restarts from the zero key and counter.
    bool prngStart(LogBase &log) override;
    // At most the first 32 bytes of one addition go to the next pool in turn.
    bool prngAddEntropy(const unsigned char *bytes, uint32_t length, LogBase &log) override;
    bool prngReseed(LogBase &log) override;
    // Reseeds first on the 10th read since the last reseed or once pool 0 has 64 bytes.
    bool prngRead(uint32_t count, DataBuffer &out, LogBase &log) override;
    bool prngImportEntropy(const StringBuffer &text, LogBase &log) override;
    bool prngExportEntropy(StringBuffer &out, LogBase &log) override;

    bool fortunaAddEntropy(const unsigned char *bytes, uint32_t length, LogBase &log)
    {
        return prngAddEntropy(bytes, length, log);
    }
    bool fortunaRead(uint32_t count, DataBuffer &out, LogBase &log) { return prngRead(count, out, log); }

private:
    bool fortunaReseed(LogBase &log);
    void rekey();
    void incrementCounter();
    void deletePools();
    // Takes pool i's digest and restarts the pool from it.
    void drainPool(int i, unsigned char digest[32]);

    _zdSha2 *m_pools[32];
    _zdCryptAes2 m_cipher;
    unsigned char m_key[32];
    unsigned char m_counter[16];
    uint32_t m_poolIndex;
    uint32_t m_pool0Bytes;
    uint32_t m_readsSinceReseed;
    uint64_t m_reseedCount;
};
