// The RIPEMD digests as their designers published them: RIPEMD-128, -160,
// -256 and -320, one design over two parallel lines of rounds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/CoreTypes.h"

template <int Bits> class RipemdDigest {
public:
    static constexpr int kWords = Bits == 128 ? 4 : Bits == 160 ? 5 : Bits == 256 ? 8 : 10;
    static constexpr uint32_t kDigestLength = uint32_t(Bits / 8);

    RipemdDigest() : m_bitCount(0), m_block{}, m_fill(0), m_h{} {}
    virtual ~RipemdDigest() = default;

    void initialize();
    // A null pointer or a zero length changes nothing.
    void update(const void *bytes, uint32_t length);
    // Writes the digest (nothing for a null out); the state is spent afterwards.
    void final(unsigned char *out);

    void digestBytes(const void *bytes, uint32_t length, unsigned char *out);
    void digestString(const StringBuffer &s, unsigned char *out);
    void digestData(const DataBuffer &db, unsigned char *out);
    // False before reading for a null out; false on a failed read or an abort.
    bool digestDataSource(DataSource &source, ProgressMonitor *monitor, LogBase &log, unsigned char *out,
                          DataBuffer *copyTo);

private:
    void transform(const unsigned char *blocks, size_t n);

    uint64_t m_bitCount;
    unsigned char m_block[64];
    uint32_t m_fill;
    uint32_t m_h[kWords];
};

class Ripemd128 : public RipemdDigest<128> {
public:
    static Ripemd128 *createNew();
};
class Ripemd160 : public RipemdDigest<160> {
public:
    static Ripemd160 *createNew();
};
class Ripemd256 : public RipemdDigest<256> {
public:
    static Ripemd256 *createNew();
};
class Ripemd320 : public RipemdDigest<320> {
public:
    static Ripemd320 *createNew();
};
