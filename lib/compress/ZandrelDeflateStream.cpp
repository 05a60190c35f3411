// Streaming compression and decompression of a ZandrelDeflate object, as the
// SSH transport uses them for its packets.
#include <new>

#include "compress/InflateState.h"
#include "compress/ZandrelDeflate.h"
#include "compress/ZeeDeflateState.h"
#include "compress/ZeeStream.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "os/io/OutputDataBuffer.h"
#include "os/io/ProgressBridge.h"

ZandrelDeflate::ZandrelDeflate()
{
    m_workBuffer = new (std::nothrow) uint8_t[kWorkSize];
    m_workSize = m_workBuffer ? kWorkSize : 0;
}

ZandrelDeflate::~ZandrelDeflate()
{
    delete m_inflater;
    delete m_deflateStream;
    delete[] m_workBuffer;
}

ZandrelDeflate *ZandrelDeflate::createNew()
{
    ZandrelDeflate *d = new (std::nothrow) ZandrelDeflate;
    if (d && d->m_workSize == 0) {
        delete d;
        return nullptr;
    }
    return d;
}

bool ZandrelDeflate::compressReady(LogBase &log)
{
    if (!m_workBuffer) {
        log.logError("No deflate buffer.");
        return false;
    }
    if (!m_deflateStream) {
        log.logError("Deflate not initialized.");
        return false;
    }
    return true;
}

bool ZandrelDeflate::compressLoop(const uint8_t *data, uint32_t length, DataBuffer &out, LogBase &log,
                                  ProgressMonitor *monitor, const char *abortMessage)
{
    ZeeStream &zs = *m_deflateStream;
    zs.m_nextIn = data;
    zs.m_availIn = length;
    while (zs.m_availIn) {
        bool finished = false;
        zs.m_nextOut = m_workBuffer;
        zs.m_availOut = m_workSize;
        zs.deflate(false, &finished);
        if (!out.append(m_workBuffer, m_workSize - zs.m_availOut))
            return false;
        if (monitor && progressAbortCheck(monitor, log)) {
            log.logInfo(abortMessage);
            return false;
        }
    }
    return true;
}

bool ZandrelDeflate::beginCompress(const uint8_t *data, uint32_t length, DataBuffer &out, LogBase &log,
                                   ProgressMonitor *monitor)
{
    if (!m_workBuffer) {
        log.logError("No deflate buffer.");
        return false;
    }
    delete m_deflateStream;
    m_deflateStream = new (std::nothrow) ZeeStream;
    if (!m_deflateStream)
        return false;
    if (!m_deflateStream->deflateInit(m_level, false)) {
        delete m_deflateStream;
        m_deflateStream = nullptr;
        return false;
    }
    return length == 0 || compressLoop(data, length, out, log, monitor, "Deflate aborted by application (1)");
}

bool ZandrelDeflate::beginCompress(const DataBuffer &in, DataBuffer &out, LogBase &log, ProgressMonitor *monitor)
{
    return beginCompress(in.getData(), in.getSize(), out, log, monitor);
}

bool ZandrelDeflate::moreCompress(const uint8_t *data, uint32_t length, DataBuffer &out, LogBase &log,
                                  ProgressMonitor *monitor)
{
    if (!compressReady(log))
        return false;
    return length == 0 || compressLoop(data, length, out, log, monitor, "Deflate aborted by application (2)");
}

bool ZandrelDeflate::moreCompress(const DataBuffer &in, DataBuffer &out, LogBase &log, ProgressMonitor *monitor)
{
    return moreCompress(in.getData(), in.getSize(), out, log, monitor);
}

bool ZandrelDeflate::endCompress(DataBuffer &out, LogBase &log, ProgressMonitor *monitor)
{
    if (!compressReady(log))
        return false;
    ZeeStream &zs = *m_deflateStream;
    zs.m_nextIn = nullptr;
    zs.m_availIn = 0;
    for (bool finished = false; !finished;) {
        zs.m_nextOut = m_workBuffer;
        zs.m_availOut = m_workSize;
        if (!zs.deflate(true, &finished))
            return false;
        if (!out.append(m_workBuffer, m_workSize - zs.m_availOut))
            return false;
        if (monitor && progressAbortCheck(monitor, log)) {
            log.logInfo("Deflate aborted by application (3)");
            return false;
        }
    }
    return true;
}

bool ZandrelDeflate::beginZlibCompress(DataBuffer &out, LogBase &)
{
    delete m_deflateStream;
    m_deflateStream = nullptr;
    const uint8_t header[2] = {0x78, 0x9C};
    if (!out.append(header, 2))
        return false;
    m_deflateStream = new (std::nothrow) ZeeStream;
    if (m_deflateStream && m_deflateStream->deflateInit(m_level, true))
        return true;
    delete m_deflateStream;
    m_deflateStream = nullptr;
    return false;
}

// Output that does not fit the work buffer stays pending in the compressor
// and is drained before the next step, so a packet of any size completes.
bool ZandrelDeflate::zlibCompressFlushed(const DataBuffer &in, bool stored, DataBuffer &out, LogBase &log,
                                         ProgressMonitor *monitor)
{
    if (!compressReady(log))
        return false;
    if (in.getSize() == 0)
        return true;
    ZeeStream &zs = *m_deflateStream;
    zs.m_nextIn = in.getData();
    zs.m_availIn = in.getSize();
    for (;;) {
        zs.m_nextOut = m_workBuffer;
        zs.m_availOut = m_workSize;
        if (zs.m_state->pendingCount() != 0)
            zs.flushPending();
        else if (!zs.compressFullFlush(stored, log))
            return false;
        if (!out.append(m_workBuffer, m_workSize - zs.m_availOut))
            return false;
        if (zs.m_availIn == 0 && zs.m_state->pendingCount() == 0)
            return true;
        if (monitor && progressAbortCheck(monitor, log)) {
            log.logInfo("Deflate aborted by application (2)");
            return false;
        }
    }
}

bool ZandrelDeflate::beginDecompress(bool zlib, const uint8_t *data, uint32_t length, DataBuffer &out,
                                     LogBase &log, ProgressMonitor *monitor)
{
    delete m_inflater;
    m_inflater = new (std::nothrow) InflateState;
    if (!m_inflater)
        return false;
    if (!zlib)
        m_inflater->setRawDeflate();
    m_inflater->setMaxOutput(m_maxOutput);
    m_inflateZlib = zlib;
    m_inflateAdler = 1;
    if (length == 0)
        return true;
    return moreDecompress(data, length, out, log, monitor);
}

bool ZandrelDeflate::beginDecompress(bool zlib, const DataBuffer &in, DataBuffer &out, LogBase &log,
                                     ProgressMonitor *monitor)
{
    return beginDecompress(zlib, in.getData(), in.getSize(), out, log, monitor);
}

bool ZandrelDeflate::moreDecompress(const uint8_t *data, uint32_t length, DataBuffer &out, LogBase &log,
                                    ProgressMonitor *monitor)
{
    if (!m_inflater) {
        log.logError("Inflator not initialized.");
        return false;
    }
    if (length == 0)
        return true;
    OutputDataBuffer sink(&out);
    sink.m_computeAdler = m_inflateZlib;
    sink.m_adler32 = m_inflateAdler;
    // inflateBlock takes a signed 32-bit count.
    constexpr uint32_t kPiece = 1u << 30;
    for (uint32_t done = 0; done < length;) {
        uint32_t n = length - done < kPiece ? length - done : kPiece;
        int32_t leftover = 0;
        if (!m_inflater->inflateBlock(data + done, static_cast<int32_t>(n), &leftover, &sink, monitor, log))
            return false;
        done += n;
    }
    m_inflateAdler = sink.m_adler32;
    // The trailer is checked as soon as it arrives.
    if (m_inflateZlib && m_inflater->isDone() && m_inflater->receivedAdler() != m_inflateAdler) {
        log.logError("Computed and received Adler checksums do NOT match.");
        return false;
    }
    return true;
}

bool ZandrelDeflate::moreDecompress(const DataBuffer &in, DataBuffer &out, LogBase &log, ProgressMonitor *monitor)
{
    return moreDecompress(in.getData(), in.getSize(), out, log, monitor);
}

bool ZandrelDeflate::endDecompress(DataBuffer &, LogBase &log, ProgressMonitor *)
{
    bool ok = true;
    if (m_inflater && m_inflateZlib) {
        if (!m_inflater->isDone()) {
            log.logError("The zlib stream ended before its final block and checksum.");
            ok = false;
        } else if (m_inflater->receivedAdler() != m_inflateAdler) {
            log.logError("Computed and received Adler checksums do NOT match.");
            ok = false;
        }
    }
    delete m_inflater;
    m_inflater = nullptr;
    return ok;
}
