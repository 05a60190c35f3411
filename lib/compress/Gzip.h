// gzip members (RFC 1952): reading checks and skips each member's header,
// inflates its deflate data and checks its CRC-32 and size; writing produces
// one member with a header, raw deflate data and the trailer.
#pragma once

#include <cstdint>

class DataBuffer;
class DataSource;
class LogBase;
class ProgressMonitor;
class UnixTime64;
class XString;
class _zdIoParams;
class _zdOutput;

class Gzip {
public:
    virtual ~Gzip() = default;

    // --- Reading. maxOutput (0 = none) bounds the decompressed size of all
    // members together; going past it is an error.

    // The header length, or 0 on failure; the source is left at the deflate data.
    static int32_t consumeGzipHeader(DataSource *source, uint32_t timeoutMs, _zdIoParams *io, LogBase &log);
    // Every member in a row; bytes after the last member that do not start
    // another one are ignored, a member cut short or with a wrong trailer fails.
    static bool unGzipSource(DataSource *source, _zdOutput *out, _zdIoParams *io, LogBase &log, uint32_t timeoutMs,
                             uint64_t maxOutput = 0);
    static bool unGzipData(const DataBuffer &in, DataBuffer &out, LogBase &log, ProgressMonitor *monitor,
                           uint64_t maxOutput = 0);
    static bool unGzipFileToData(const char *pathUtf8, DataBuffer &out, LogBase &log, ProgressMonitor *monitor,
                                 uint64_t maxOutput = 0);
    static bool unGzipFile(const char *inPathUtf8, const char *outPathUtf8, LogBase &log, ProgressMonitor *monitor,
                           uint64_t maxOutput = 0);
    // Replaces the gzip data that starts at startIndex with its decoded bytes,
    // keeping the bytes before it; the file is replaced only on success.
    static bool inPlaceUnGzipFile(const char *pathUtf8, int64_t startIndex, LogBase &log, ProgressMonitor *monitor,
                                  uint64_t maxOutput = 0);
    // Whether the file holds the gzip magic bytes at offset.
    static bool fileHasGzipMagicAt(const char *pathUtf8, int64_t offset);

    // --- Writing.
    static bool gzipSource(DataSource *source, int32_t level, _zdOutput *out, XString &fileName, bool includeTime,
                           UnixTime64 *time, const DataBuffer &extra, XString &comment, _zdIoParams *io,
                           LogBase &log);
    static bool gzipData(const DataBuffer &in, int32_t level, DataBuffer &out, LogBase &log,
                         ProgressMonitor *monitor);
    static bool gzipSourceToData(DataSource *source, int32_t level, DataBuffer &out, _zdIoParams *io, LogBase &log);
    static bool gzipFile(const char *inPathUtf8, const char *outPathUtf8, ProgressMonitor *monitor, LogBase &log);
    // False for an extra field longer than 65,535 bytes, which XLEN cannot describe.
    static bool writeGzipHeader(DataBuffer &out, XString &fileName, bool includeTime, UnixTime64 *time,
                                const DataBuffer &extra, XString &comment, LogBase &log);
    static bool writeDefaultGzipHeader(DataBuffer &out, LogBase &log);
    static bool writeGzipTrailer(DataBuffer &out, uint32_t crc, uint32_t sizeLow, uint32_t sizeHigh);
    static bool deflateGzipBody(DataSource *source, int32_t level, _zdOutput *out, uint32_t *crc, int64_t *size,
                                _zdIoParams *io, LogBase &log);
};
