#pragma once
// The one source type every reader pulls bytes through. The virtual chunk reads
// deliver bytes; the non-virtual counting reads and copies wrap them with the
// byte count, the optional CRC-32 and digest, and the call's progress and abort
// checks.
#include <cstdint>

#include "os/checksum/ZipCRC.h"

class DataBuffer;
class LogBase;
class ProgressMonitor;
class _zdIoParams;
class _zdOutput;

// A digest that a source feeds with every chunk its counting reads deliver.
class DataSourceHashSink {
public:
    virtual ~DataSourceHashSink() = default;
    virtual void update(const unsigned char *bytes, uint32_t count, LogBase &log) = 0;
};

class DataSource {
public:
    static constexpr uint32_t kCopyChunk = 20000;

    DataSource() = default;
    DataSource(const DataSource &) = delete;
    DataSource &operator=(const DataSource &) = delete;

    virtual void closeSource() {}
    // At most maxCount bytes; true with 0 bytes means nothing was available yet.
    virtual bool readChunk(unsigned char *dest, uint32_t maxCount, uint32_t &numRead, bool &endOfStream,
                           _zdIoParams &params, uint32_t waitMs, LogBase &log);
    virtual bool _readSourceDb(DataBuffer &out, bool &endOfStream, _zdIoParams &params, uint32_t chunkHint,
                               uint32_t waitMs, LogBase &log);
    virtual bool endOfStream() { return true; }
    virtual bool seekAbsolute(int64_t, LogBase &) { return false; }
    virtual bool seekRelative(int64_t, LogBase &) { return false; }
    virtual int64_t getPosition() { return 0; }
    virtual void rewindSource() {}
    virtual bool skipPastUint32(uint32_t, LogBase &) { return false; }
    virtual bool discardBytes(uint64_t count, _zdIoParams &params, LogBase &log);
    virtual ~DataSource();

    bool checkEndOfStream() { return endOfStream(); }

    bool readSource(unsigned char *dest, uint32_t maxCount, uint32_t &numRead, bool &endOfStream,
                    _zdIoParams &params, uint32_t waitMs, LogBase &log);
    bool readSourceWithMonitor(unsigned char *dest, uint32_t maxCount, uint32_t &numRead, ProgressMonitor *pm,
                               LogBase &log);
    uint32_t readSourceBytes(unsigned char *dest, uint32_t maxCount, _zdIoParams &params, uint32_t waitMs,
                             LogBase &log);
    uint32_t readSourceBytesWithMonitor(unsigned char *dest, uint32_t maxCount, ProgressMonitor *pm, LogBase &log);

    bool copyToOutput(_zdOutput &out, uint64_t &numCopied, _zdIoParams &params, uint32_t waitMs, LogBase &log);
    bool copyToOutputWithMonitor(_zdOutput &out, uint64_t &numCopied, ProgressMonitor *pm, LogBase &log);
    bool copyNBytesToOutput(_zdOutput &out, uint64_t count, unsigned char *work, uint32_t workSize,
                            _zdIoParams &params, uint32_t waitMs, LogBase &log);
    bool copyNBytesToOutput(_zdOutput &out, uint64_t count, _zdIoParams &params, uint32_t waitMs, LogBase &log);
    bool copyNBytesToOutputWithMonitor(_zdOutput &out, uint64_t count, ProgressMonitor *pm, LogBase &log);
    bool copyNBytesToOutputWithMonitor(_zdOutput &out, uint64_t count, unsigned char *work, uint32_t workSize,
                                       ProgressMonitor *pm, LogBase &log);

    // CRC-32 of the rest of the source; the source's own count and CRC stay as they are.
    bool crc32OfRest(uint32_t &crc, uint64_t &count, ProgressMonitor *pm, LogBase &log);

    uint64_t getByteCount() const { return m_byteCount; }
    uint32_t getCrc() const { return m_crc.getCrc(); }
    void setHashSink(DataSourceHashSink *sink);
    void releaseHashSink() { m_hashSink = nullptr; }

    ZipCRC m_crc;
    DataSourceHashSink *m_hashSink = nullptr;
    uint64_t m_byteCount = 0;
    bool m_computeCrc = false;
    bool m_consumeProgress = false;

private:
    void countDelivered(const unsigned char *bytes, uint32_t n, LogBase &log);
    // With a monitor: consumed progress or an abort check; true to stop.
    bool progressSaysStop(_zdIoParams &params, uint32_t n, LogBase &log);
};
