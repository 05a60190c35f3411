/*
 * Compresses and decompresses bzip2 data held in memory, in buffers, or pulled from a source and
 * written to an output. The buffer forms wrap their arguments as a source and an output and run
 * the streaming forms, which work chunk by chunk. Streaming decompression goes through one loop,
 * whose progress sits in a Decoding record: it restarts the decoder after each finished stream, so
 * concatenated streams come out as one run of bytes. A separate framed format puts an 8-byte
 * header before the data and uses the one-shot memory calls.
 */
#include "compress/ZandrelBzip2.h"

#include <cstring>
#include <memory>
#include <new>

#include "compress/Bzip2Stream.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "os/io/DataSource.h"
#include "os/io/MemoryDataSource.h"
#include "os/io/Output.h"
#include "os/io/OutputDataBuffer.h"

namespace {

constexpr int32_t kBlockSize = 3;
constexpr int32_t kWorkFactor = 30;
constexpr uint32_t kHeaderMagic = 0xB394A7E1;

// A decoder for the next stream of a concatenation, taking over the input
// that is left.
bool restartDecoder(Bzip2Stream &strm)
{
    // The unread input position is saved first and put back after the new init, so decoding
    // continues at the byte right after the finished stream.
    const uint8_t *next = strm.nextIn;
    uint32_t avail = strm.availIn;
    // The old decoder state is released before init sets up a new one in the same object.
    bzip2DecompressEnd(&strm);
    if (bzip2DecompressInit(&strm, 0) != bz2::kOk)
        return false;
    strm.nextIn = next;
    strm.availIn = avail;
    return true;
}

// True when the decoder has read nothing since it was set up.
bool decoderFresh(const Bzip2Stream &strm) { return strm.totalInLo == 0 && strm.totalInHi == 0; }

void logDecompressError(LogBase &log, int32_t rc)
{
    log.logDataLong("BzipErrorCode", rc);
    log.logError("Failed to Bzip2 decompress data");
}

void logCompressError(LogBase &log, int32_t rc)
{
    log.logDataLong("BzipErrorCode", rc);
    log.logError("Failed to Bzip2 compress data");
}

bool writeOut(_zdOutput *out, const uint8_t *p, uint32_t n, ProgressMonitor *monitor, LogBase &log,
              const char *failure)
{
    // A step may produce no bytes; that counts as success and the output is not called.
    if (n == 0 || out->writeBytesWithMonitor(p, n, monitor, log))
        return true;
    log.logError(failure);
    log.logDataLong("numBytes", static_cast<int32_t>(n));
    return false;
}

const char kCompressedWriteFailed[] = "Failed to send Bzip2 compressed bytes to output";
const char kDecompressedWriteFailed[] = "Failed to send Bzip2 decompressed bytes to output";

} // namespace

// Tells a proper end from a cut-off one. After a finished stream the decoder is restarted and has
// read nothing, so completed = 1 with a zero input total is an end. If the input stopped partway
// through a second stream, the total is above zero and this is false. ignoreRest covers trailing
// bytes the decoder has already looked at.
bool ZandrelBzip2::Decoding::atEnd() const { return ignoreRest || (completed > 0 && decoderFresh(strm)); }

ZandrelBzip2::ZandrelBzip2() = default;

ZandrelBzip2::~ZandrelBzip2()
{
    endStream();
    delete[] m_inBuf;
    delete[] m_outBuf;
}

// m_mode decides which library teardown matches the stream: 1 for decompression, 2 for
// compression. Clearing both fields makes a second call do nothing. The work buffers are kept.
void ZandrelBzip2::endStream()
{
    if (m_stream) {
        if (m_mode == 1)
            bzip2DecompressEnd(m_stream);
        else if (m_mode == 2)
            bzip2CompressEnd(m_stream);
        delete m_stream;
    }
    m_stream = nullptr;
    m_mode = 0;
}

// Allocates only what is missing, so buffers are reused between streams. If just one allocation
// succeeds, it is kept for a later attempt and freed by the destructor.
bool ZandrelBzip2::allocWorkBuffers()
{
    if (!m_inBuf)
        m_inBuf = new (std::nothrow) uint8_t[kBlockAlloc];
    if (!m_outBuf)
        m_outBuf = new (std::nothrow) uint8_t[kBlockAlloc];
    return m_inBuf && m_outBuf;
}

// Decompression steps until the input (the source's, or with no source what
// the stream holds) is used up and no more output comes. A stream that ends
// with input left is followed by the next one; bytes after a finished
// stream that do not start another are ignored.
bool ZandrelBzip2::runDecompress(Decoding &d, DataSource *source, _zdOutput *out, uint8_t *inBuf, uint8_t *outBuf,
                                 LogBase &log, ProgressMonitor *monitor)
{
    Bzip2Stream &strm = d.strm;
    for (;;) {
        if (strm.availIn == 0 && !d.endOfInput) {
            uint32_t n = 0;
            // With no source, running out of input before endOfInput is set is a failure.
            if (!source || !source->readSourceWithMonitor(inBuf, kChunk, n, monitor, log))
                return false;
            strm.nextIn = inBuf;
            strm.availIn = n;
            d.endOfInput = n == 0 || source->checkEndOfStream();
        }
        strm.nextOut = outBuf;
        strm.availOut = kChunk;
        int32_t rc = bzip2Decompress(&strm);
        uint32_t n = kChunk - strm.availOut;
        if (n) {
            // A limit of 0 means none. The check comes before the write, so with a limit of 100,
            // 90 bytes produced and 20 more decoded, the call fails with 90 written.
            if (m_maxOutput && d.produced + n > m_maxOutput) {
                log.logError("Bzip2 decompressed output exceeds the limit set for it.");
                return false;
            }
            if (!writeOut(out, outBuf, n, monitor, log, kDecompressedWriteFailed))
                return false;
            d.produced += n;
        }
        if (rc == bz2::kStreamEnd) {
            ++d.completed;
            // Restarted even when no input is left, since the next chunk may begin another stream
            // and atEnd() relies on the decoder being fresh.
            if (!restartDecoder(strm))
                return false;
            continue;
        }
        if (rc != bz2::kOk) {
            // Only after a finished stream can unrecognised bytes be trailing data; at the very
            // start they are an error.
            if (d.completed > 0 && bz2::isNotAStream(rc)) {
                log.logInfo("Ignoring bytes after the last bzip2 stream.");
                d.ignoreRest = true;
                strm.availIn = 0;
                return true;
            }
            logDecompressError(log, rc);
            return false;
        }
        // Used-up input is not enough to stop: the decoder may still hold output that did not fit
        // the last chunk, so the loop runs until a step yields nothing.
        if (n == 0 && strm.availIn == 0 && d.endOfInput)
            return true;
    }
}

// ---- One call ---------------------------------------------------------------

bool ZandrelBzip2::compressMemory(uint8_t *dest, uint32_t *destLen, const uint8_t *src, uint32_t srcLen,
                                  int32_t blockSize)
{
    if (!dest || !destLen || !src || blockSize < 1 || blockSize > 9)
        return false;
    Bzip2Stream strm;
    if (bzip2CompressInit(&strm, blockSize, kWorkFactor) != bz2::kOk)
        return false;
    strm.nextIn = src;
    strm.availIn = srcLen;
    strm.nextOut = dest;
    strm.availOut = *destLen;
    // All input and the whole destination are given at once, so a single finishing call must reach
    // the stream end. Any other result, such as a full destination, is a failure.
    int32_t rc = bzip2Compress(&strm, bz2::kFinish);
    bzip2CompressEnd(&strm);
    if (rc != bz2::kStreamEnd)
        return false;
    *destLen -= strm.availOut;
    return true;
}

bool ZandrelBzip2::decompressMemory(uint8_t *dest, uint32_t *destLen, const uint8_t *src, uint32_t srcLen)
{
    if (!dest || !destLen || !src)
        return false;
    if (srcLen == 0) {
        *destLen = 0;
        return true;
    }
    Bzip2Stream strm;
    if (bzip2DecompressInit(&strm, 0) != bz2::kOk)
        return false;
    strm.nextIn = src;
    strm.availIn = srcLen;
    strm.nextOut = dest;
    strm.availOut = *destLen;
    int32_t completed = 0;
    bool ok = false;
    for (;;) {
        int32_t rc = bzip2Decompress(&strm);
        if (rc == bz2::kStreamEnd) {
            ++completed;
            // All the input is already here, so a stream ending on its last byte ends the whole
            // run.
            if (strm.availIn == 0) {
                ok = true;
                break;
            }
            if (!restartDecoder(strm))
                return false;
            continue;
        }
        if (rc != bz2::kOk && completed > 0 && bz2::isNotAStream(rc)) {
            ok = true;
            break;
        }
        // 0: the input ended inside a stream or the destination is full.
        if (rc != bz2::kOk)
            *destLen = 0;
        break;
    }
    bzip2DecompressEnd(&strm);
    if (ok)
        *destLen -= strm.availOut;
    return ok;
}

// Layout: 4 bytes of magic, 4 bytes of uncompressed length, both little-endian, then the bzip2
// data. Empty input gives the header alone with length 0. The two buffers must be different,
// because out is overwritten while in is still being read.
bool ZandrelBzip2::compressWithHeader(const DataBuffer &in, DataBuffer &out)
{
    uint32_t n = in.getSize();
    if (n == 0) {
        out.clearData();
        return out.appendUint32Le(kHeaderMagic) && out.appendUint32Le(0);
    }
    // Worst-case room, as incompressible data grows slightly. For n = 1000 it is 1000 + 10 + 800 =
    // 1810, of which 1802 remain after the header. The sum is 64-bit so that sizes near 4 GB are
    // refused instead of wrapping.
    uint64_t room = static_cast<uint64_t>(n) + n / 99 + 800;
    if (room > 0xFFFFFFFFu || !out.ensureBuffer(static_cast<uint32_t>(room)))
        return false;
    out.clearData();
    out.appendUint32Le(kHeaderMagic);
    out.appendUint32Le(n);
    uint32_t destLen = static_cast<uint32_t>(room - 8);
    bool ok = compressMemory(out.getData() + 8, &destLen, in.getData(), n, kBlockSize);
    // The compressor wrote directly into the buffer's memory, so the size has to be set
    // afterwards.
    out.setSize(8 + (ok ? destLen : 0));
    return ok;
}

bool ZandrelBzip2::decompressWithHeader(const DataBuffer &in, DataBuffer &out)
{
    uint32_t n = in.getSize();
    if (n < 8) {
        out.clearData();
        return true;
    }
    const uint8_t *p = in.getData();
    // The top byte is widened to unsigned before the shift, since a value of 0x80 or more would
    // not fit a signed int.
    uint32_t magic = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    if (magic != kHeaderMagic)
        return false;
    uint32_t length = p[4] | (p[5] << 8) | (p[6] << 16) | (static_cast<uint32_t>(p[7]) << 24);
    if (length == 0) {
        out.clearData();
        return true;
    }
    // The header's length sizes the destination, with 20 bytes to spare: 1000 gives 1020. The
    // final size comes from the count actually decoded.
    uint64_t room = static_cast<uint64_t>(length) + 20;
    if (room > 0xFFFFFFFFu || !out.ensureBuffer(static_cast<uint32_t>(room)))
        return false;
    out.clearData();
    if (n == 8)
        return true;
    uint32_t destLen = static_cast<uint32_t>(room);
    bool ok = decompressMemory(out.getData(), &destLen, p + 8, n - 8);
    out.setSize(ok ? destLen : 0);
    return ok;
}

bool ZandrelBzip2::compressSource(DataSource *source, _zdOutput *out, LogBase &log, ProgressMonitor *monitor)
{
    Bzip2Stream strm;
    int32_t rc = bzip2CompressInit(&strm, kBlockSize, kWorkFactor);
    if (rc != bz2::kOk) {
        log.logError("Bzip2 initialization failed");
        log.logDataLong("errorCode", rc);
        return false;
    }
    std::unique_ptr<uint8_t[]> inBuf(new (std::nothrow) uint8_t[kBlockAlloc]);
    // Tried only if the first allocation succeeded, so the logged code tells which one failed:
    // 1108 for input, 1109 for output.
    std::unique_ptr<uint8_t[]> outBuf(inBuf ? new (std::nothrow) uint8_t[kBlockAlloc] : nullptr);
    if (!inBuf || !outBuf) {
        log.logMemoryFailure(inBuf ? 1109 : 1108, static_cast<int32_t>(kBlockAlloc));
        bzip2CompressEnd(&strm);
        return false;
    }
    // An empty source still gives a complete (empty) bzip2 stream.
    bool endOfInput = source->checkEndOfStream();
    uint32_t lastRead = 0;
    bool ok = true;
    for (;;) {
        if (strm.availIn == 0 && !endOfInput) {
            uint32_t n = 0;
            if (!source->readSourceWithMonitor(inBuf.get(), kChunk, n, monitor, log)) {
                ok = false;
                break;
            }
            lastRead = n;
            strm.nextIn = inBuf.get();
            strm.availIn = n;
            endOfInput = n == 0 || source->checkEndOfStream();
        }
        strm.nextOut = outBuf.get();
        strm.availOut = kChunk;
        // Once the source has ended, every step asks to finish. One such step may fill the output
        // chunk before the stream is complete, so the loop repeats until the stream end is
        // reported.
        rc = bzip2Compress(&strm, endOfInput ? bz2::kFinish : bz2::kRun);
        if (rc != bz2::kRunOk && rc != bz2::kFinishOk && rc != bz2::kStreamEnd) {
            logCompressError(log, rc);
            log.logDataLong("inSize", static_cast<int32_t>(lastRead));
            ok = false;
            break;
        }
        if (!writeOut(out, outBuf.get(), kChunk - strm.availOut, monitor, log, kCompressedWriteFailed)) {
            ok = false;
            break;
        }
        if (endOfInput && rc == bz2::kStreamEnd)
            break;
    }
    bzip2CompressEnd(&strm);
    return ok;
}

bool ZandrelBzip2::decompressSource(DataSource *source, _zdOutput *out, LogBase &log, ProgressMonitor *monitor)
{
    // An empty source succeeds and writes nothing, without needing a bzip2 stream in it.
    if (source->checkEndOfStream())
        return true;
    Bzip2Stream strm;
    if (bzip2DecompressInit(&strm, 0) != bz2::kOk)
        return false;
    std::unique_ptr<uint8_t[]> inBuf(new (std::nothrow) uint8_t[kBlockAlloc]);
    std::unique_ptr<uint8_t[]> outBuf(new (std::nothrow) uint8_t[kBlockAlloc]);
    bool ok = false;
    Decoding d{strm, 0, 0, false, false};
    // A true result only means the input was used up without an error; atEnd() then decides
    // whether it stopped at a stream boundary.
    if (inBuf && outBuf && runDecompress(d, source, out, inBuf.get(), outBuf.get(), log, monitor)) {
        ok = d.atEnd();
        if (!ok)
            log.logError("Bzip2 data ended before its end-of-stream mark.");
    }
    bzip2DecompressEnd(&strm);
    return ok;
}

bool ZandrelBzip2::compressDb(const DataBuffer &in, DataBuffer &out, LogBase &log, ProgressMonitor *monitor)
{
    MemoryDataSource source;
    source.setSourceData(in.getData(), in.getSize());
    OutputDataBuffer sink(&out);
    return compressSource(&source, &sink, log, monitor);
}

bool ZandrelBzip2::decompressDb(const DataBuffer &in, DataBuffer &out, LogBase &log, ProgressMonitor *monitor)
{
    // Returns before out is touched, so its contents stay as they were.
    if (in.getSize() == 0)
        return true;
    MemoryDataSource source;
    source.setSourceData(in.getData(), in.getSize());
    OutputDataBuffer sink(&out);
    return decompressSource(&source, &sink, log, monitor);
}
