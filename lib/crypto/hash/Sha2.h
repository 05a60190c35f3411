// SHA-256, SHA-384 and SHA-512 (FIPS 180-4), with SHA-1 as the 160-bit size:
// one state per message, reset by finishing.
#pragma once

#include <cstdint>

#include "core/objects/ZandrelObject.h"
#include "crypto/CoreTypes.h"

class _zdSha2 : public ZandrelObject {
public:
    // 160, 256, 384 or 512; any other size records the number only (used by clone).
    explicit _zdSha2(int bits);
    ~_zdSha2() override;

    // Heap states, null when memory runs out.
    static _zdSha2 *createSha2(int bits);
    static _zdSha2 *createSha160() { return createSha2(160); }
    static _zdSha2 *createSha256() { return createSha2(256); }
    static _zdSha2 *createSha384() { return createSha2(384); }
    static _zdSha2 *createSha512() { return createSha2(512); }

    int bitSize() const { return m_bits; }
    uint32_t digestLength() const;

    // A null pointer or zero length does nothing.
    void update(const void *data, uint32_t len);
    // Writes the digest (out must hold digestLength() bytes), then resets.
    void final(unsigned char *out);
    // Back to the initial values of the state's size.
    void reset();
    // A heap copy that continues where this one stands; null when memory runs out.
    _zdSha2 *clone() const;

    void transformSha1(const unsigned char *block);
    void transformSha256(const unsigned char *block);
    void transformSha512(const unsigned char *block);

    // One-shot digests; false for a null out.
    static bool calcSha256(const void *data, uint32_t len, unsigned char *out);
    static bool calcSha384(const void *data, uint32_t len, unsigned char *out);
    static bool calcSha512(const void *data, uint32_t len, unsigned char *out);
    static bool calcSha256BufferSet(const _zdBufferSet &set, unsigned char *out);
    static bool calcSha384BufferSet(const _zdBufferSet &set, unsigned char *out);
    static bool calcSha512BufferSet(const _zdBufferSet &set, unsigned char *out);
    static bool calcSha256Data(const DataBuffer &in, unsigned char *out);
    static bool calcSha384Data(const DataBuffer &in, unsigned char *out);
    static bool calcSha512Data(const DataBuffer &in, unsigned char *out);

    // Read the source to its end and write the digest; false (out untouched) on
    // a null out, a failed read, an abort or no memory.
    static bool sha256DataSource(DataSource &src, unsigned char *out, ProgressMonitor *progress, LogBase &log,
                                 DataBuffer *copy);
    static bool sha384DataSource(DataSource &src, unsigned char *out, ProgressMonitor *progress, LogBase &log,
                                 DataBuffer *copy);
    static bool sha512DataSource(DataSource &src, unsigned char *out, ProgressMonitor *progress, LogBase &log,
                                 DataBuffer *copy);

private:
    static bool oneShot(int bits, const void *data, uint32_t len, unsigned char *out);
    static bool oneShotSet(int hashId, const _zdBufferSet &set, unsigned char *out);
    static bool dataSource(int bits, DataSource &src, unsigned char *out, ProgressMonitor *progress, LogBase &log,
                           DataBuffer *copy, const char *abortText);
    bool isLong() const { return m_bits > 256; }
    void update32(const unsigned char *p, uint32_t len);
    void update64(const unsigned char *p, uint32_t len);
    void final32(unsigned char *out);
    void final64(unsigned char *out);

    int32_t m_bits;
    uint32_t m_h32[8];
    uint32_t m_count32[2];
    uint64_t m_h64[8];
    uint64_t m_count64[2];
    unsigned char m_block[128];
};
