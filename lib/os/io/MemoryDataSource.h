#pragma once
// A byte source over a memory block that it owns (heap, freed with free) or borrows.
#include "os/io/DataSource.h"

namespace zandrel { class StringBuffer; }

class MemoryDataSource : public DataSource {
public:
    MemoryDataSource() = default;
    ~MemoryDataSource() override { clearSource(); }

    void closeSource() override { clearSource(); }
    bool readChunk(unsigned char *dest, uint32_t maxCount, uint32_t &numRead, bool &endOfStream,
                   _zdIoParams &params, uint32_t waitMs, LogBase &log) override;
    bool _readSourceDb(DataBuffer &out, bool &endOfStream, _zdIoParams &params, uint32_t chunkHint,
                       uint32_t waitMs, LogBase &log) override;
    bool endOfStream() override { return m_pos >= m_size; }
    bool seekAbsolute(int64_t position, LogBase &log) override;
    bool seekRelative(int64_t offset, LogBase &log) override;
    int64_t getPosition() override { return int64_t(m_pos); }
    void rewindSource() override { m_pos = 0; }
    bool skipPastUint32(uint32_t value, LogBase &log) override;
    bool discardBytes(uint64_t count, _zdIoParams &params, LogBase &log) override;

    void setSourceData(const unsigned char *bytes, uint32_t size);
    void takeSourceData(unsigned char *heapBlock, uint32_t size);
    void takeDataBuffer(DataBuffer &db);
    void takeStringBuffer(zandrel::StringBuffer &sb);
    void clearSource();

private:
    void setBlock(unsigned char *bytes, uint32_t size, bool owned);

    bool m_owned = false;
    unsigned char *m_data = nullptr;
    uint64_t m_size = 0;
    uint64_t m_pos = 0;
};
