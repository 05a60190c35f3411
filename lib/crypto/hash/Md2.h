// MD2 (RFC 1319): incremental state, one-shot digests and the streaming digest.
#pragma once

#include <cstdint>

#include "crypto/CoreTypes.h"

class _zdMd2 {
public:
    _zdMd2();
    virtual ~_zdMd2();
    static _zdMd2 *createNew();

    void initialize();
    // A null pointer or a zero length changes nothing.
    void update(const void *bytes, uint32_t length);
    // Writes 16 bytes (nothing for a null out); the state is spent afterwards.
    void final(unsigned char *out);

    void digestBytes(const void *bytes, uint32_t length, unsigned char *out);
    void digestString(const StringBuffer &s, unsigned char *out);
    void digestData(const DataBuffer &db, unsigned char *out);
    void digestBufferSet(const _zdBufferSet &set, unsigned char *out);
    // False before reading for a null out; false on a failed read or an abort.
    bool digestDataSource(DataSource &source, ProgressMonitor *monitor, LogBase &log, unsigned char *out,
                          DataBuffer *copyTo);

private:
    void transform();
    void updateChecksum();

    unsigned char m_checksum[16];
    unsigned char m_state[48];
    unsigned char m_block[16];
    uint32_t m_count;
};
