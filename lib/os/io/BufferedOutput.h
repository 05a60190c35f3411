/*
 * Declares an output with two stages of storage, a 1024-byte array and a growable buffer behind
 * it, in front of the sink given to setTarget. The overloads without a log argument pass the
 * object's own null log to the full versions.
 */
#pragma once
// Gathers byte-at-a-time and small writes and passes them to another sink in
// blocks of more than the flush threshold; flushed explicitly by its user.
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "os/io/Output.h"

class BufferedOutput : public _zdOutput {
public:
    static constexpr uint32_t kSmallBufSize = 1024;

    BufferedOutput();
    // The defaulted destructor does not flush, so bytes still held here are lost unless flush ran
    // first.
    ~BufferedOutput() override = default;

    bool writeRaw(const unsigned char *bytes, uint32_t count, _zdIoParams &params, LogBase &log) override;

    void setTarget(_zdOutput *target);
    bool setFlushThreshold(uint32_t n);
    bool putByte(unsigned char b, ProgressMonitor *pm, LogBase &log);
    bool putByte(unsigned char b, ProgressMonitor *pm) { return putByte(b, pm, m_nullLog); }
    uint32_t writeItems(const void *bytes, uint32_t itemSize, uint32_t itemCount, ProgressMonitor *pm, LogBase &log);
    uint32_t writeItems(const void *bytes, uint32_t itemSize, uint32_t itemCount, ProgressMonitor *pm)
    {
        return writeItems(bytes, itemSize, itemCount, pm, m_nullLog);
    }
    bool flush(ProgressMonitor *pm, LogBase &log);
    bool flush(ProgressMonitor *pm) { return flush(pm, m_nullLog); }

    uint64_t bytesIn() const { return m_bytesIn; }
    bool failed() const { return m_failed; }

private:
    bool moveSmallToBuffer();

    unsigned char m_smallBuf[kSmallBufSize];
    uint32_t m_smallCount = 0;
    uint32_t m_flushThreshold = 4000;
    DataBuffer m_buffer;
    // A plain pointer that the destructor does not delete; the target must outlive its use here.
    _zdOutput *m_target = nullptr;
    LogNull m_nullLog;
    uint64_t m_bytesIn = 0;
    bool m_failed = false;
};
