// The deflate engine: whole sources, buffers and files deflated and
// inflated, raw or in the zlib wrapper (header 78 9C, big-endian Adler-32
// trailer), and an object for streaming compression and decompression.
#pragma once

#include <cstdint>

class DataBuffer;
class DataSource;
class InflateState;
class LogBase;
class ProgressMonitor;
class XString;
class ZeeStream;
class _zdIoParams;
class _zdOutput;

class ZandrelDeflate {
public:
    // --- Whole data. flag and the time-out of deflateFromSource are not used.
    static bool deflateFromSource(bool zlib, DataSource *source, _zdOutput *out, int32_t level, bool flag,
                                  _zdIoParams *io, uint32_t timeoutMs, LogBase &log);
    static bool deflateFromSource(bool zlib, const DataBuffer &in, DataBuffer &out, int32_t level, bool flag,
                                  ProgressMonitor *monitor, LogBase &log);
    static bool deflateFile(bool zlib, XString &inPath, XString &outPath, int32_t level, bool flag,
                            ProgressMonitor *monitor, LogBase &log);

    // Inflates one stream; false unless its final block (and for zlib a
    // matching Adler-32) was read. maxOutput (0 = none) bounds what it may
    // produce, so that a decompression bomb ends in an error.
    static bool inflateFromSource(bool zlib, DataSource *source, _zdOutput *out, bool deflate64, _zdIoParams *io,
                                  uint32_t timeoutMs, LogBase &log, uint64_t maxOutput = 0);
    static bool inflateFromSourceWithMonitor(bool zlib, DataSource *source, _zdOutput *out, bool deflate64,
                                             ProgressMonitor *monitor, LogBase &log);
    static bool inflateData(bool zlib, const DataBuffer &in, DataBuffer &out, bool deflate64, _zdIoParams *io,
                            uint32_t timeoutMs, LogBase &log, uint64_t maxOutput = 0);
    static bool inflateDataWithMonitor(bool zlib, const DataBuffer &in, DataBuffer &out, bool deflate64,
                                       ProgressMonitor *monitor, LogBase &log, uint64_t maxOutput = 0);
    static bool inflateFile(bool zlib, XString &inPath, XString &outPath, bool deflate64, ProgressMonitor *monitor,
                            LogBase &log);

    // --- Streaming: one compression stream and one inflater at a time.
    ZandrelDeflate();
    virtual ~ZandrelDeflate();
    ZandrelDeflate(const ZandrelDeflate &) = delete;
    ZandrelDeflate &operator=(const ZandrelDeflate &) = delete;
    // Null when the work buffer cannot be allocated.
    static ZandrelDeflate *createNew();

    bool beginCompress(const uint8_t *data, uint32_t length, DataBuffer &out, LogBase &log,
                       ProgressMonitor *monitor);
    bool beginCompress(const DataBuffer &in, DataBuffer &out, LogBase &log, ProgressMonitor *monitor);
    bool moreCompress(const uint8_t *data, uint32_t length, DataBuffer &out, LogBase &log, ProgressMonitor *monitor);
    bool moreCompress(const DataBuffer &in, DataBuffer &out, LogBase &log, ProgressMonitor *monitor);
    bool endCompress(DataBuffer &out, LogBase &log, ProgressMonitor *monitor);

    // The zlib stream of the SSH transport: each packet's output ends on a
    // byte boundary and decodes on its own after the earlier ones.
    bool beginZlibCompress(DataBuffer &out, LogBase &log);
    bool zlibCompressFlushed(const DataBuffer &in, bool stored, DataBuffer &out, LogBase &log,
                             ProgressMonitor *monitor);

    bool beginDecompress(bool zlib, const uint8_t *data, uint32_t length, DataBuffer &out, LogBase &log,
                         ProgressMonitor *monitor);
    bool beginDecompress(bool zlib, const DataBuffer &in, DataBuffer &out, LogBase &log, ProgressMonitor *monitor);
    bool moreDecompress(const DataBuffer &in, DataBuffer &out, LogBase &log, ProgressMonitor *monitor);
    bool moreDecompress(const uint8_t *data, uint32_t length, DataBuffer &out, LogBase &log,
                        ProgressMonitor *monitor);
    // Ends the stream; a zlib stream fails unless it reached its final block
    // and its Adler-32 matched (raw streams may end anywhere).
    bool endDecompress(DataBuffer &out, LogBase &log, ProgressMonitor *monitor);

    // Bounds the total output of the streaming decompression (0 = none);
    // applies from the next beginDecompress.
    void setMaxDecompressedSize(uint64_t maxBytes) { m_maxOutput = maxBytes; }

    // The raw deflate of a file written as C arrays (for embedding data).
    static bool writeDeflatedCSource(const char *inPath, const char *outPath);

private:
    static constexpr uint32_t kWorkSize = 60000;
    bool compressLoop(const uint8_t *data, uint32_t length, DataBuffer &out, LogBase &log, ProgressMonitor *monitor,
                      const char *abortMessage);
    bool compressReady(LogBase &log);

    int32_t m_level = 6;
    ZeeStream *m_deflateStream = nullptr;
    InflateState *m_inflater = nullptr;
    uint8_t *m_workBuffer = nullptr;
    uint32_t m_workSize = 0;
    uint64_t m_maxOutput = 0;
    // The zlib wrapper of the open inflater, and the Adler-32 of its output so far.
    bool m_inflateZlib = false;
    uint32_t m_inflateAdler = 1;
};
