// The incremental operations of ZandrelBzip2: one compression or
// decompression stream kept open in the object across calls.
#include <new>

#include "compress/Bzip2Stream.h"
#include "compress/ZandrelBzip2.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "os/io/DataSource.h"
#include "os/io/MemoryDataSource.h"
#include "os/io/Output.h"
#include "os/io/OutputDataBuffer.h"

namespace {

// Keeps one bzip2 stream open between calls: a begin call drops the stream held so far and sets up
// a new one, more calls feed it, and an end call drains and releases it. m_mode records the
// direction of the open stream, so that a call for the other direction is refused. Compression
// passes through compressStep, decompression through decompressIncrement, and both use the
// object's two work buffers. The byte and DataBuffer forms only wrap memory as a source and a sink
// around these.
constexpr int32_t kModeDecompress = 1;
constexpr int32_t kModeCompress = 2;

// Also the answer when the open stream is a decompressing one. It returns false so that a caller
// can log and fail in one statement.
bool streamNotOpen(LogBase &log)
{
    log.logError("Bzip2 compression stream not initialized.");
    return false;
}

// The codec was not called at this point, so its parameter error code is logged in place of a real
// result.
bool noDecompressStream(LogBase &log)
{
    log.logDataLong("BzipErrorCode", bz2::kParamError);
    log.logError("Failed to Bzip2 decompress data");
    return false;
}

} // namespace

// rc is set even when the step fails, which lets the caller tell a codec error from a failed
// write: after a failed write it still holds a success code.
bool ZandrelBzip2::compressStep(int32_t action, _zdOutput *out, int32_t &rc, LogBase &log,
                                ProgressMonitor *monitor)
{
    m_stream->nextOut = m_outBuf;
    m_stream->availOut = kChunk;
    rc = bzip2Compress(m_stream, action);
    // While finishing, kFinishOk means that more output is waiting and kStreamEnd that the last
    // byte is out; in a run step either of them would be an error.
    bool stepOk = action == bz2::kRun ? rc == bz2::kRunOk
                                      : rc == bz2::kRunOk || rc == bz2::kFinishOk || rc == bz2::kStreamEnd;
    if (!stepOk) {
        endStream();
        log.logDataLong("BzipErrorCode", rc);
        log.logError("Failed to Bzip2 compress data");
        return false;
    }
    // The step began with an empty buffer, so what is no longer free was produced: with 5,000 left
    // in availOut, 15,000 bytes go out. Zero is normal, since the codec gathers a whole block
    // before it emits anything.
    uint32_t n = kChunk - m_stream->availOut;
    if (n && !out->writeBytesWithMonitor(m_outBuf, n, monitor, log)) {
        endStream();
        log.logError("Failed to send Bzip2 compressed bytes to output");
        log.logDataLong("numBytes", static_cast<int32_t>(n));
        return false;
    }
    return true;
}

// Run steps over the source; returns after the first step that finds the
// source used up. Input the step could not take stays for the next call.
bool ZandrelBzip2::runCompressSteps(DataSource *source, _zdOutput *out, LogBase &log, ProgressMonitor *monitor)
{
    bool endOfInput = source->checkEndOfStream();
    uint32_t lastRead = 0;
    for (;;) {
        // nextIn points into m_inBuf, so a refill before the codec has taken everything would
        // overwrite input it still needs.
        if (m_stream->availIn == 0 && !endOfInput) {
            uint32_t n = 0;
            if (!source->readSourceWithMonitor(m_inBuf, kChunk, n, monitor, log)) {
                endStream();
                log.logError("Failed to read next chunk from data source");
                return false;
            }
            lastRead = n;
            m_stream->nextIn = m_inBuf;
            m_stream->availIn = n;
            endOfInput = n == 0 || source->checkEndOfStream();
        }
        int32_t rc = 0;
        if (!compressStep(bz2::kRun, out, rc, log, monitor)) {
            // Skipped when only the write failed, as the input size says nothing about that. The
            // size stays 0 if the step was working on input left from an earlier call.
            if (rc != bz2::kRunOk)
                log.logDataLong("inSize", static_cast<int32_t>(lastRead));
            return false;
        }
        if (endOfInput)
            return true;
    }
}

bool ZandrelBzip2::beginCompressSource(DataSource *source, _zdOutput *out, LogBase &log, ProgressMonitor *monitor)
{
    // A stream still open from an earlier begin is dropped here, not finished, so its pending
    // output is lost.
    endStream();
    m_stream = new (std::nothrow) Bzip2Stream;
    if (!m_stream)
        return false;
    int32_t rc = bzip2CompressInit(m_stream, 3, 30);
    if (rc != bz2::kOk) {
        endStream();
        log.logError("Bzip2 initialization failed");
        log.logDataLong("errorCode", rc);
        return false;
    }
    m_mode = kModeCompress;
    if (!allocWorkBuffers())
        return false;
    m_stream->nextIn = m_inBuf;
    // With nothing pending, the first pass of runCompressSteps goes to the source for input.
    m_stream->availIn = 0;
    return runCompressSteps(source, out, log, monitor);
}

bool ZandrelBzip2::moreCompressSource(DataSource *source, _zdOutput *out, LogBase &log, ProgressMonitor *monitor)
{
    // Tested before the stream is, so an empty piece succeeds and changes nothing, even when no
    // stream is open.
    if (source->checkEndOfStream())
        return true;
    if (!m_stream || m_mode != kModeCompress)
        return streamNotOpen(log);
    if (!allocWorkBuffers())
        return false;
    return runCompressSteps(source, out, log, monitor);
}

bool ZandrelBzip2::endCompress(_zdOutput *out, LogBase &log, ProgressMonitor *monitor)
{
    if (!m_stream || m_mode != kModeCompress)
        return streamNotOpen(log);
    if (!allocWorkBuffers())
        return false;
    // Each pass hands over at most 20,000 bytes, so 50,000 pending bytes need at least three.
    // Input that the last run step left in m_inBuf is taken here too, which is why nextIn and
    // availIn are not reset first.
    for (;;) {
        int32_t rc = 0;
        if (!compressStep(bz2::kFinish, out, rc, log, monitor))
            return false;
        if (rc == bz2::kStreamEnd) {
            endStream();
            return true;
        }
    }
}

bool ZandrelBzip2::decompressIncrement(DataSource *source, _zdOutput *out, LogBase &log, ProgressMonitor *monitor)
{
    // Unlike in compression, no input is carried over between calls: whatever an earlier call left
    // unread is forgotten here.
    m_stream->nextIn = m_inBuf;
    m_stream->availIn = 0;
    // The braces fill Decoding by position, so this list must follow the order of its members. A
    // null source means that no more input will come.
    Decoding d{*m_stream, m_produced, m_completedStreams, m_ignoreRest, source == nullptr};
    bool ok = runDecompress(d, source, out, m_inBuf, m_outBuf, log, monitor);
    // Copied back so that the next call counts on from here: after calls that produce 70,000 and
    // 50,000 bytes, the limit is held against 120,000.
    m_produced = d.produced;
    m_completedStreams = d.completed;
    m_ignoreRest = d.ignoreRest;
    m_finished = d.atEnd();
    if (!ok)
        endStream();
    return ok;
}

bool ZandrelBzip2::beginDecompressSource(DataSource *source, _zdOutput *out, LogBase &log,
                                         ProgressMonitor *monitor)
{
    // Cleared before anything can fail; otherwise endDecompress could report success on the
    // strength of earlier data.
    m_finished = false;
    endStream();
    m_stream = new (std::nothrow) Bzip2Stream;
    if (!m_stream)
        return false;
    if (bzip2DecompressInit(m_stream, 0) != bz2::kOk) {
        endStream();
        return false;
    }
    m_mode = kModeDecompress;
    m_produced = 0;
    m_completedStreams = 0;
    m_ignoreRest = false;
    if (!allocWorkBuffers())
        return false;
    m_stream->nextIn = m_inBuf;
    m_stream->availIn = 0;
    // An empty first source leaves the stream open for a later moreDecompressSource to feed.
    if (source->checkEndOfStream())
        return true;
    return decompressIncrement(source, out, log, monitor);
}

// A stream that ended may be followed by another in a later source.
bool ZandrelBzip2::moreDecompressSource(DataSource *source, _zdOutput *out, LogBase &log,
                                        ProgressMonitor *monitor)
{
    // Once trailing bytes are being ignored, later sources are not even read, and the call still
    // succeeds.
    if (m_ignoreRest || source->checkEndOfStream())
        return true;
    if (!allocWorkBuffers())
        return false;
    if (!m_stream || m_mode != kModeDecompress)
        return noDecompressStream(log);
    return decompressIncrement(source, out, log, monitor);
}

bool ZandrelBzip2::endDecompress(_zdOutput *out, LogBase &log, ProgressMonitor *monitor)
{
    // Set by the last increment when no stream was left half done, so there is nothing to drain.
    if (m_finished) {
        endStream();
        return true;
    }
    if (!allocWorkBuffers())
        return false;
    if (!m_stream || m_mode != kModeDecompress)
        return noDecompressStream(log);
    // Without a source this only brings out what the codec can still deliver; m_finished, set
    // again by the call, then tells whether the data was complete.
    bool ok = decompressIncrement(nullptr, out, log, monitor);
    if (ok && !m_finished) {
        log.logError("Bzip2 data ended before its end-of-stream mark.");
        ok = false;
    }
    // After a failed increment the stream has already been ended, so endStream must bear being
    // called twice in a row.
    endStream();
    return ok;
}

bool ZandrelBzip2::beginCompressBytes(const uint8_t *bytes, uint32_t count, DataBuffer &out, LogBase &log,
                                      ProgressMonitor *monitor)
{
    // Source and sink last only for this call. That is enough, because input reaches the codec
    // through m_inBuf and the open stream keeps no pointer to bytes.
    MemoryDataSource source;
    source.setSourceData(bytes, count);
    OutputDataBuffer sink(&out);
    return beginCompressSource(&source, &sink, log, monitor);
}

bool ZandrelBzip2::moreCompressBytes(const uint8_t *bytes, uint32_t count, DataBuffer &out, LogBase &log,
                                     ProgressMonitor *monitor)
{
    MemoryDataSource source;
    source.setSourceData(bytes, count);
    OutputDataBuffer sink(&out);
    return moreCompressSource(&source, &sink, log, monitor);
}

bool ZandrelBzip2::beginCompressDb(const DataBuffer &in, DataBuffer &out, LogBase &log, ProgressMonitor *monitor)
{
    return beginCompressBytes(in.getData(), in.getSize(), out, log, monitor);
}

bool ZandrelBzip2::moreCompressDb(const DataBuffer &in, DataBuffer &out, LogBase &log, ProgressMonitor *monitor)
{
    return moreCompressBytes(in.getData(), in.getSize(), out, log, monitor);
}

bool ZandrelBzip2::beginDecompressDb(const DataBuffer &in, DataBuffer &out, LogBase &log, ProgressMonitor *monitor)
{
    MemoryDataSource source;
    source.setSourceData(in.getData(), in.getSize());
    OutputDataBuffer sink(&out);
    return beginDecompressSource(&source, &sink, log, monitor);
}

bool ZandrelBzip2::moreDecompressDb(const DataBuffer &in, DataBuffer &out, LogBase &log, ProgressMonitor *monitor)
{
    MemoryDataSource source;
    source.setSourceData(in.getData(), in.getSize());
    OutputDataBuffer sink(&out);
    return moreDecompressSource(&source, &sink, log, monitor);
}

// What begin, the more calls and this one put out forms a valid stream only when joined in that
// order.
bool ZandrelBzip2::endCompressDb(DataBuffer &out, LogBase &log, ProgressMonitor *monitor)
{
    OutputDataBuffer sink(&out);
    return endCompress(&sink, log, monitor);
}

bool ZandrelBzip2::endDecompressDb(DataBuffer &out, LogBase &log, ProgressMonitor *monitor)
{
    OutputDataBuffer sink(&out);
    return endDecompress(&sink, log, monitor);
}
