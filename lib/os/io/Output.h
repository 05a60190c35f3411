#pragma once
// The one sink type every writer pushes bytes into. writeRaw is what a sink
// provides; writers call the non-virtual writeBytes family, which counts, keeps
// the optional Adler-32, runs the optional in-place transform and the
// throughput statistics, and asks the call's monitor whether to stop.
#include <cstdint>

namespace zandrel { class StringBuffer; }
class DataBuffer;
class LogBase;
class PerformanceMon;
class ProgressMonitor;
class _zdIoParams;

// Rewrites blocks in place before they reach the sink, keeping their length.
class OutputTransform {
public:
    virtual ~OutputTransform() = default;
    virtual void unused() {}
    virtual bool transform(unsigned char *bytes, uint32_t count, LogBase &log) = 0;
};

class _zdOutput {
public:
    static constexpr uint32_t kTransformBlock = 2048;

    _zdOutput() = default;
    _zdOutput(const _zdOutput &) = delete;
    _zdOutput &operator=(const _zdOutput &) = delete;

    virtual bool writeRaw(const unsigned char *bytes, uint32_t count, _zdIoParams &params, LogBase &log);
    virtual bool seekToEnd(LogBase &) { return true; }
    virtual bool seekAbsolute(int64_t, LogBase &) { return true; }
    virtual int64_t getPosition() { return 0; }
    virtual bool resetOutput(LogBase &) { return true; }
    virtual ~_zdOutput();

    bool writeBytes(const void *bytes, uint32_t count, _zdIoParams &params, LogBase &log);
    bool writeUBytes(const unsigned char *bytes, uint32_t count, _zdIoParams &params, LogBase &log)
    {
        return writeBytes(bytes, count, params, log);
    }
    bool writeBytesIfAny(const void *bytes, uint32_t count, _zdIoParams &params, LogBase &log)
    {
        return writeBytes(bytes, count, params, log);
    }
    bool writeString(const char *text, _zdIoParams &params, LogBase &log);
    bool writeSb(const zandrel::StringBuffer &sb, _zdIoParams &params, LogBase &log);
    bool writeDb(const DataBuffer &db, _zdIoParams &params, LogBase &log);
    bool writeByte(unsigned char byte, _zdIoParams &params, LogBase &log);
    bool writeUInt16LE(uint16_t v, _zdIoParams &params, LogBase &log);
    bool writeUInt32LE(uint32_t v, _zdIoParams &params, LogBase &log);
    bool writeUInt64LE(uint64_t v, _zdIoParams &params, LogBase &log);

    bool writeBytesWithMonitor(const void *bytes, uint32_t count, ProgressMonitor *pm, LogBase &log);
    bool writeUBytesWithMonitor(const unsigned char *bytes, uint32_t count, ProgressMonitor *pm, LogBase &log);
    bool writeBytesIfAnyWithMonitor(const void *bytes, uint32_t count, ProgressMonitor *pm, LogBase &log);
    bool writeStringWithMonitor(const char *text, ProgressMonitor *pm, LogBase &log);
    bool writeSbWithMonitor(const zandrel::StringBuffer &sb, ProgressMonitor *pm, LogBase &log);
    bool writeDbWithMonitor(const DataBuffer &db, ProgressMonitor *pm, LogBase &log);
    bool writeUInt16LEWithMonitor(uint16_t v, ProgressMonitor *pm, LogBase &log);
    bool writeUInt32LEWithMonitor(uint32_t v, ProgressMonitor *pm, LogBase &log);
    bool writeUInt64LEWithMonitor(uint64_t v, ProgressMonitor *pm, LogBase &log);

    void beginPerformance(ProgressMonitor *pm, LogBase &log);
    void updatePerformance(uint32_t count, ProgressMonitor *pm, LogBase &log);
    void endPerformance(ProgressMonitor *pm, LogBase &log);

    void setTransform(OutputTransform *t);
    void releaseTransform() { m_transform = nullptr; }

    OutputTransform *m_transform = nullptr;
    int32_t m_kind = 0;
    bool m_writeFailed = false;
    uint64_t m_byteCount = 0;
    bool m_computeAdler = false;
    uint32_t m_adler32 = 1;
    bool m_consumeProgress = false;
    uint32_t m_perfStartTick = 0;
    uint32_t *m_perfBytesPerSec = nullptr;
    uint64_t *m_perfByteCount = nullptr;
    PerformanceMon *m_perfMon = nullptr;
    int64_t m_perfExpectedTotal = 0;
    int32_t *m_perfPercentDone = nullptr;

private:
    // The plain path of writeBytes; logs "Failed to write bytes." when asked.
    bool writeBlock(const unsigned char *bytes, uint32_t count, _zdIoParams &params, LogBase &log, bool logFailure);
    bool writeTyped(unsigned char *block, uint32_t n, _zdIoParams &params, LogBase &log);
};

// Holds one sink and deletes it with itself.
class OutputOwner {
public:
    OutputOwner() = default;
    virtual ~OutputOwner() { delete m_output; }
    OutputOwner(const OutputOwner &) = delete;
    OutputOwner &operator=(const OutputOwner &) = delete;

    _zdOutput *m_output = nullptr;
};
