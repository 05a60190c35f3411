#pragma once
// A sink into a caller's DataBuffer, written at an index like a file in memory;
// past a size limit the caller sets, everything moves to an overflow file and
// writing goes on there.
#include "core/strings/XString.h"
#include "os/io/Output.h"

class OutputFile;

class OutputDataBuffer : public _zdOutput {
public:
    OutputDataBuffer();
    // Writes append to what the buffer holds.
    explicit OutputDataBuffer(DataBuffer *db);
    ~OutputDataBuffer() override;

    bool writeRaw(const unsigned char *bytes, uint32_t count, _zdIoParams &params, LogBase &log) override;
    bool seekToEnd(LogBase &log) override;
    bool seekAbsolute(int64_t position, LogBase &log) override;
    int64_t getPosition() override;
    bool resetOutput(LogBase &log) override;

    void setRerouteFile(uint32_t limit, const char *pathUtf8);
    bool wasRerouted() const { return m_rerouted; }
    void clearReroute();
    DataBuffer *getDataBuffer();
    void setDataBuffer(DataBuffer *db);
    bool ensureCapacity(uint32_t n);
    bool appendBufferTo(DataBuffer &other);

private:
    // The caller's buffer while it is alive; a destroyed one is dropped.
    DataBuffer *liveBuffer();
    bool reroute(uint64_t need, const unsigned char *bytes, uint32_t count, _zdIoParams &params, LogBase &log,
                 bool &handled);

    DataBuffer *m_dataBuffer = nullptr;
    uint32_t m_idx = 0;
    bool m_allocFailed = false;
    uint32_t m_rerouteLimit = 0;
    XString m_reroutePath;
    bool m_rerouted = false;
    OutputFile *m_rerouteFile = nullptr;
    bool m_rerouteFailed = false;
};
