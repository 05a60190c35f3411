// Whole-data deflate and inflate over sources, buffers and files.
#include "compress/ZandrelDeflate.h"

#include <memory>
#include <new>

#include "compress/FileToFile.h"
#include "compress/InflateState.h"
#include "compress/ZeeStream.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "os/io/IoParams.h"
#include "os/io/MemoryDataSource.h"
#include "os/io/OutputDataBuffer.h"
#include "os/io/ProgressBridge.h"

using zandrel::compress::runFileToFile;

namespace {

// Deflates and inflates whole inputs in pieces of 32,768 bytes, as raw deflate or, with zlib set,
// between a two-byte header and an Adler-32 trailer. The compressing forms for buffers and files
// build a source and a sink and end in the source form of deflateFromSource, which writes header
// and trailer itself. The inflating forms meet in inflateStream, which sets up the decoder, lets a
// feed function push the input through it and then compares checksums. A false result can come
// after part of the output has been written.
constexpr uint32_t kChunk = 32768;
constexpr uint32_t kReadTimeoutMs = 30000;
// The same two bytes go out whatever level was asked for; the level noted in a zlib header is only
// a hint and is not needed to inflate.
const unsigned char kZlibHeader[2] = {0x78, 0x9C};

} // namespace

// The unnamed parameters have no effect here: reads use the fixed time-out of 30,000 ms whatever
// the caller passes.
bool ZandrelDeflate::deflateFromSource(bool zlib, DataSource *source, _zdOutput *out, int32_t level, bool,
                                       _zdIoParams *io, uint32_t, LogBase &log)
{
    bool verbose = log.m_verboseLogging;
    LogContextExitor ctx(log, "deflateFromSource", verbose);
    ZeeStream zs;
    if (!zs.deflateInit(level, zlib))
        return false;
    std::unique_ptr<uint8_t[]> inBuf(new (std::nothrow) uint8_t[kChunk + 4]);
    std::unique_ptr<uint8_t[]> outBuf(new (std::nothrow) uint8_t[kChunk + 4]);
    if (!inBuf || !outBuf) {
        log.logError("Failed to allocated deflate buffer");
        return false;
    }
    // Stands in when the caller gives no io, so that the reads and writes below need no null
    // checks. The monitor can still be null and is tested at each use.
    _zdIoParams noParams;
    _zdIoParams &params = io ? *io : noParams;
    ProgressMonitor *monitor = params.m_progressMonitor;
    if (zlib && !out->writeBytes(kZlibHeader, 2, params, log))
        return false;
    // Counts header, compressed data and trailer, for the log only: 100 compressed bytes in zlib
    // form are logged as 106.
    uint64_t outCount = zlib ? 2 : 0;

    uint32_t n = 0;
    bool eos = false;
    if (!source->readSource(inBuf.get(), kChunk, n, eos, params, kReadTimeoutMs, log)) {
        log.logError("Failed to read 1st chunk for deflate");
        return false;
    }
    if (verbose)
        log.logDataLong("firstChunkNumBytes", static_cast<int32_t>(n));
    zs.m_nextIn = inBuf.get();
    zs.m_availIn = n;
    // An empty source skips this loop but still reaches the finishing loop, so it too yields a
    // complete stream.
    while (zs.m_availIn) {
        bool finished = false;
        zs.m_nextOut = outBuf.get();
        zs.m_availOut = kChunk;
        zs.deflate(false, &finished);
        uint32_t produced = kChunk - zs.m_availOut;
        if (produced && !out->writeBytes(outBuf.get(), produced, params, log)) {
            log.logError("Failed to write compressed data to output file.");
            return false;
        }
        outCount += produced;
        // Asked once per step, after the output is written, so an abort leaves the output cut off
        // between two pieces.
        if (monitor && progressAbortCheck(monitor, log)) {
            log.logInfo("Deflate file aborted by application");
            return false;
        }
        // inBuf is refilled only when the codec has used it up; until then the loop goes round
        // with the output buffer emptied.
        if (zs.m_availIn)
            continue;
        // Only a read of no bytes ends the input.
        if (!source->readSource(inBuf.get(), kChunk, n, eos, params, kReadTimeoutMs, log)) {
            log.logError("Failed to read Nth chunk for file deflate");
            return false;
        }
        if (n == 0) {
            if (verbose)
                log.logInfo("End of data source.");
            break;
        }
        zs.m_nextIn = inBuf.get();
        zs.m_availIn = n;
    }

    if (verbose)
        log.logInfo("Finalizing compressed output...");
    // Runs at least once, as the end of the stream has to be written even if no data is pending.
    // If 70,000 bytes are waiting, three passes write 32,768, 32,768 and 4,464.
    for (bool finished = false; !finished;) {
        zs.m_nextOut = outBuf.get();
        zs.m_availOut = kChunk;
        if (!zs.deflate(true, &finished))
            return false;
        uint32_t produced = kChunk - zs.m_availOut;
        if (verbose) {
            log.logDataLong("outputChunkSize", static_cast<int32_t>(produced));
            log.logDataLong("outputComplete", finished ? 1 : 0);
        }
        if (produced && !out->writeBytes(outBuf.get(), produced, params, log)) {
            log.logError("Failed to write compressed data to output. (2)");
            return false;
        }
        outCount += produced;
        if (monitor && progressAbortCheck(monitor, log)) {
            log.logInfo("Deflate file aborted by application (2)");
            return false;
        }
    }
    if (zlib) {
        if (verbose) {
            log.logInfo("Adding adler checksum.");
            log.logDataHex32("adlerChecksum", zs.m_adler);
        }
        // Highest byte first, as the zlib format requires: 0x12345678 goes out as 12 34 56 78. The
        // checksum covers the uncompressed data, so it is final only after the loops above.
        const unsigned char trailer[4] = {static_cast<unsigned char>(zs.m_adler >> 24),
                                          static_cast<unsigned char>(zs.m_adler >> 16),
                                          static_cast<unsigned char>(zs.m_adler >> 8),
                                          static_cast<unsigned char>(zs.m_adler)};
        if (!out->writeBytes(trailer, 4, params, log)) {
            log.logError("Failed to write adler checksum.");
            return false;
        }
        outCount += 4;
    }
    if (verbose)
        log.logDataInt64("outputByteCount", static_cast<int64_t>(outCount));
    return true;
}

bool ZandrelDeflate::deflateFromSource(bool zlib, const DataBuffer &in, DataBuffer &out, int32_t level, bool flag,
                                       ProgressMonitor *monitor, LogBase &log)
{
    LogContextExitor ctx(log, "deflateFromSource");
    MemoryDataSource source;
    source.setSourceData(in.getData(), in.getSize());
    OutputDataBuffer sink(&out);
    // Only carries the monitor, through which the source form can be aborted.
    _zdIoParams io(monitor);
    return deflateFromSource(zlib, &source, &sink, level, flag, &io, 0, log);
}

bool ZandrelDeflate::deflateFile(bool zlib, XString &inPath, XString &outPath, int32_t level, bool flag,
                                 ProgressMonitor *monitor, LogBase &log)
{
    return runFileToFile(inPath.getUtf8(), outPath.getUtf8(), log,
                         [&](FileDataSource &source, OutputFile &sink) {
                             // Opened inside the lambda, so the context covers the compression but
                             // not what runFileToFile logs before it.
                             LogContextExitor ctx(log, "deflateFile");
                             _zdIoParams io(monitor);
                             return deflateFromSource(zlib, &source, &sink, level, flag, &io, kReadTimeoutMs, log);
                         });
}

namespace {

// One stream, its input fed by feed(state); into out, or straight into
// outBuffer when it is given.
template <class Feed>
bool inflateStream(bool zlib, bool deflate64, uint64_t maxOutput, DataBuffer *outBuffer, LogBase &log, Feed feed)
{
    LogContextExitor ctx(log, "inflateFromSource");
    // All settings are made before feed runs, because feed does the whole decoding in one call.
    InflateState state;
    if (!zlib)
        state.setRawDeflate();
    if (deflate64)
        state.setDeflate64();
    state.setMaxOutput(maxOutput);
    if (outBuffer)
        state.setOutputBuffer(outBuffer);
    // Adler-32 starts at 1, not 0, so a stream that decodes to nothing matches a trailer of 00 00
    // 00 01. The state gets the address, and the value counts only once feed has returned.
    uint32_t adler = 1;
    if (zlib)
        state.setOutputAdler(&adler);
    if (!feed(state)) {
        log.logError("Inflate from source failed.");
        return false;
    }
    // Raw deflate carries no checksum, so the success of feed is all there is to go by.
    if (!zlib)
        return true;
    if (log.m_verboseLogging) {
        log.logDataHex32("computedAdler", adler);
        log.logDataHex32("receivedAdler", state.receivedAdler());
    }
    // By now the decoded bytes may already have been delivered, so on false the caller has to
    // discard what the output received.
    if (adler != state.receivedAdler()) {
        log.logError("Computed and received Adler checksums do NOT match.");
        return false;
    }
    if (log.m_verboseLogging)
        log.logInfo("Computed and received Adler checksums match.");
    return true;
}

} // namespace

bool ZandrelDeflate::inflateFromSource(bool zlib, DataSource *source, _zdOutput *out, bool deflate64,
                                       _zdIoParams *io, uint32_t timeoutMs, LogBase &log, uint64_t maxOutput)
{
    return inflateStream(zlib, deflate64, maxOutput, nullptr, log, [&](InflateState &state) {
        // The source is read in chunks and can be taken past the end of the stream: if the stream
        // ends at byte 30,000 of a 32,768-byte read, 2,768 bytes are left over and the seek goes
        // back by that many.
        if (!state.inflateSource(source, kChunk, out, io, timeoutMs, log))
            return false;
        // A source that can seek is left at the first byte after the stream.
        if (!state.leftover().isEmpty())
            source->seekRelative(-static_cast<int64_t>(state.leftover().getSize()), log);
        // The outcome of the seek is not considered, so a source that cannot go back still counts
        // as inflated.
        return true;
    });
}

bool ZandrelDeflate::inflateFromSourceWithMonitor(bool zlib, DataSource *source, _zdOutput *out, bool deflate64,
                                                  ProgressMonitor *monitor, LogBase &log)
{
    _zdIoParams io(monitor);
    // No output limit is passed, so the default from the declaration applies, and with it to
    // inflateFile.
    return inflateFromSource(zlib, source, out, deflate64, &io, 0, log);
}

// Read in place and decoded straight into out: bytes in memory never keep
// a reader waiting, so there is no time-out to apply.
bool ZandrelDeflate::inflateData(bool zlib, const DataBuffer &in, DataBuffer &out, bool deflate64, _zdIoParams *io,
                                 uint32_t, LogBase &log, uint64_t maxOutput)
{
    // The output goes to out through the state, hence the null sink in the feed. in is read while
    // out grows, so they must be two different buffers. Bytes left over after the stream are not
    // reported to the caller.
    return inflateStream(zlib, deflate64, maxOutput, &out, log, [&](InflateState &state) {
        return state.inflateMemory(in.getData(), in.getSize(), kChunk, nullptr, io, log);
    });
}

bool ZandrelDeflate::inflateDataWithMonitor(bool zlib, const DataBuffer &in, DataBuffer &out, bool deflate64,
                                            ProgressMonitor *monitor, LogBase &log, uint64_t maxOutput)
{
    _zdIoParams io(monitor);
    // The time-out of 0 is a mere placeholder, as inflateData ignores it.
    return inflateData(zlib, in, out, deflate64, &io, 0, log, maxOutput);
}

// In zlib form the checksum is compared only after the data has gone to the sink, so a mismatch
// shows up when the output has already been written.
bool ZandrelDeflate::inflateFile(bool zlib, XString &inPath, XString &outPath, bool deflate64,
                                 ProgressMonitor *monitor, LogBase &log)
{
    return runFileToFile(inPath.getUtf8(), outPath.getUtf8(), log,
                         [&](FileDataSource &source, OutputFile &sink) {
                             return inflateFromSourceWithMonitor(zlib, &source, &sink, deflate64, monitor, log);
                         });
}
