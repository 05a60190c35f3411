// MD5 (RFC 1321): incremental state, one-shot digests and the streaming digest.
#pragma once

#include <cstdint>

#include "crypto/CoreTypes.h"

class _zdMd5 {
public:
    _zdMd5();
    virtual ~_zdMd5();
    static _zdMd5 *createNew();

    void copyStateFrom(const _zdMd5 &other);
    void initialize();
    // A null pointer or a zero length changes nothing.
    void update(const void *bytes, uint32_t length);
    // Writes 16 bytes; the state is spent afterwards.
    void final(unsigned char *out);
    // One compression of a 64-byte block into the four chaining words.
    static void transform(uint32_t state[4], const unsigned char *block);

    void digestBytes(const void *bytes, uint32_t length, unsigned char *out);
    void digestString(const StringBuffer &s, unsigned char *out);
    void digestData(const DataBuffer &db, unsigned char *out);
    void digestBufferSet(const _zdBufferSet &set, unsigned char *out);
    // Reads the source to its end; false on a failed read or an abort, after
    // writing the digest of the bytes hashed.
    bool digestDataSource(DataSource &source, ProgressMonitor *monitor, LogBase &log, unsigned char *out,
                          DataBuffer *copyTo);

    // Appends each byte as two lower-case hex digits.
    static void toLowerHex(const unsigned char *bytes, int length, StringBuffer &out);

private:
    uint32_t m_state[4];
    uint32_t m_count[2];
    unsigned char m_block[64];
};
