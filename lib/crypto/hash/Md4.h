// MD4 (RFC 1320): incremental state, one-shot digests, the NT password hash
// and the streaming digest.
#pragma once

#include <cstdint>

#include "crypto/CoreTypes.h"

class _zdMd4 {
public:
    _zdMd4();
    virtual ~_zdMd4();
    static _zdMd4 *createNew();

    void initialize();
    void update(const void *bytes, uint32_t length);
    // Writes 16 bytes; the state is spent afterwards.
    void final(unsigned char *out);
    static void transform(uint32_t state[4], const unsigned char *block);

    // A null out does nothing at all.
    void digestData(const DataBuffer &in, unsigned char *out);
    // Appends the 16-byte digest of in to out.
    void appendDigest(const DataBuffer &in, DataBuffer &out);
    // Appends the MD4 of the text's UTF-16LE units (the NTLM password hash).
    void digestUtf16(XString &text, DataBuffer &out);
    // False before reading for a null out; false on a failed read or an abort.
    bool md4DataSource(DataSource &source, ProgressMonitor *monitor, LogBase &log, unsigned char *out,
                       DataBuffer *copyTo);

private:
    uint32_t m_state[4];
    uint32_t m_count[2];
    unsigned char m_block[64];
};
