// The bzip2 engine: bzip2 streams made and read between memory, buffers,
// data sources and files, in one call or incrementally over a sequence of
// sources, and the headered form in which the library stores its tables.
// Compression always uses block size 3 and work factor 30 (as `bzip2 -3`).
#pragma once

#include <cstdint>

struct Bzip2Stream;
class DataBuffer;
class DataSource;
class LogBase;
class ProgressMonitor;
class _zdOutput;

class ZandrelBzip2 {
public:
    ZandrelBzip2();
    virtual ~ZandrelBzip2();
    ZandrelBzip2(const ZandrelBzip2 &) = delete;
    ZandrelBzip2 &operator=(const ZandrelBzip2 &) = delete;

    // --- One call; the object's own stream is left alone.
    bool compressMemory(uint8_t *dest, uint32_t *destLen, const uint8_t *src, uint32_t srcLen, int32_t blockSize);
    // Decodes every stream of the input in a row; false when it ends early,
    // is corrupt, or does not fit the destination.
    bool decompressMemory(uint8_t *dest, uint32_t *destLen, const uint8_t *src, uint32_t srcLen);
    bool compressWithHeader(const DataBuffer &in, DataBuffer &out);
    bool decompressWithHeader(const DataBuffer &in, DataBuffer &out);
    bool compressSource(DataSource *source, _zdOutput *out, LogBase &log, ProgressMonitor *monitor);
    bool decompressSource(DataSource *source, _zdOutput *out, LogBase &log, ProgressMonitor *monitor);
    bool compressDb(const DataBuffer &in, DataBuffer &out, LogBase &log, ProgressMonitor *monitor);
    bool decompressDb(const DataBuffer &in, DataBuffer &out, LogBase &log, ProgressMonitor *monitor);
    bool compressFile(const char *inPathUtf8, const char *outPathUtf8, LogBase &log, ProgressMonitor *monitor);
    bool decompressFile(const char *inPathUtf8, const char *outPathUtf8, LogBase &log, ProgressMonitor *monitor);

    // --- Incremental, on the object's stream.
    bool beginCompressSource(DataSource *source, _zdOutput *out, LogBase &log, ProgressMonitor *monitor);
    bool moreCompressSource(DataSource *source, _zdOutput *out, LogBase &log, ProgressMonitor *monitor);
    bool endCompress(_zdOutput *out, LogBase &log, ProgressMonitor *monitor);
    bool beginDecompressSource(DataSource *source, _zdOutput *out, LogBase &log, ProgressMonitor *monitor);
    bool moreDecompressSource(DataSource *source, _zdOutput *out, LogBase &log, ProgressMonitor *monitor);
    // Fails when the data so far ends inside a stream.
    bool endDecompress(_zdOutput *out, LogBase &log, ProgressMonitor *monitor);
    bool beginCompressBytes(const uint8_t *bytes, uint32_t count, DataBuffer &out, LogBase &log,
                            ProgressMonitor *monitor);
    bool moreCompressBytes(const uint8_t *bytes, uint32_t count, DataBuffer &out, LogBase &log,
                           ProgressMonitor *monitor);
    bool beginCompressDb(const DataBuffer &in, DataBuffer &out, LogBase &log, ProgressMonitor *monitor);
    bool moreCompressDb(const DataBuffer &in, DataBuffer &out, LogBase &log, ProgressMonitor *monitor);
    bool beginDecompressDb(const DataBuffer &in, DataBuffer &out, LogBase &log, ProgressMonitor *monitor);
    bool moreDecompressDb(const DataBuffer &in, DataBuffer &out, LogBase &log, ProgressMonitor *monitor);
    bool endCompressDb(DataBuffer &out, LogBase &log, ProgressMonitor *monitor);
    bool endDecompressDb(DataBuffer &out, LogBase &log, ProgressMonitor *monitor);

    // Bounds what any decompression of this object may produce (0 = no
    // limit), so that a decompression bomb ends in an error; for the
    // incremental form the bound covers everything since the begin.
    void setMaxDecompressedSize(uint64_t maxBytes) { m_maxOutput = maxBytes; }

    // Work blocks of 20,032 bytes; sources are read and codec steps
    // produce at most 20,000 bytes at a time.
    static constexpr uint32_t kChunk = 20000;
    static constexpr uint32_t kBlockAlloc = 20032;

private:
    // Where a decompression stands: the streams finished so far, the output
    // produced (for the limit), and whether trailing bytes are being ignored.
    struct Decoding {
        Bzip2Stream &strm;
        uint64_t produced;
        int32_t completed;
        bool ignoreRest;
        bool endOfInput;
        // Every stream that was begun has ended.
        bool atEnd() const;
    };
    void endStream();
    bool allocWorkBuffers();
    bool runDecompress(Decoding &d, DataSource *source, _zdOutput *out, uint8_t *inBuf, uint8_t *outBuf,
                       LogBase &log, ProgressMonitor *monitor);
    bool runCompressSteps(DataSource *source, _zdOutput *out, LogBase &log, ProgressMonitor *monitor);
    // One compression step: its output to out; on failure the stream is ended.
    bool compressStep(int32_t action, _zdOutput *out, int32_t &rc, LogBase &log, ProgressMonitor *monitor);
    bool decompressIncrement(DataSource *source, _zdOutput *out, LogBase &log, ProgressMonitor *monitor);

    bool m_finished = false;
    int32_t m_mode = 0;
    Bzip2Stream *m_stream = nullptr;
    uint8_t *m_inBuf = nullptr;
    uint8_t *m_outBuf = nullptr;
    uint64_t m_maxOutput = 0;
    // Where the incremental decompression stands between calls.
    uint64_t m_produced = 0;
    int32_t m_completedStreams = 0;
    bool m_ignoreRest = false;
};
