// SHA-1 (FIPS 180-4): incremental state and one-shot helpers.
#pragma once

#include <cstdint>

#include "crypto/CoreTypes.h"

class _zdSha1 {
public:
    _zdSha1();
    virtual ~_zdSha1();
    static _zdSha1 *createNew();

    void initialize();
    // A null pointer or a zero length does nothing.
    void update(const void *data, uint32_t len);
    // Writes 20 bytes; a null out leaves the state as it was. Does not re-initialise.
    void final(unsigned char *out);
    // One compression of the block buffer.
    void transform();
    void copyFrom(const _zdSha1 &other);

    // One-shot digests; a null raw output receives nothing.
    static void sha1Bytes(const void *data, uint32_t len, unsigned char *out);
    static void sha1DataRaw(const DataBuffer &in, unsigned char *out);
    static void sha1String(const StringBuffer &in, unsigned char *out);
    static void sha1BufferSet(const _zdBufferSet &set, unsigned char *out);
    // Appends 20 bytes; nothing when out cannot grow.
    static void sha1Data(const DataBuffer &in, DataBuffer &out);
    // Reads the source to its end; false on a failed read, an abort or no memory.
    static bool sha1DataSource(DataSource &src, ProgressMonitor *progress, LogBase &log, unsigned char *out,
                               DataBuffer *copy);

private:
    uint64_t m_bitCount;
    uint32_t m_h[5];
    uint32_t m_fill;
    unsigned char m_block[64];
};
