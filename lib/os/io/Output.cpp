#include "os/io/Output.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "core/strings/StringBuffer.h"
#include "os/checksum/Adler32.h"
#include "os/io/IoParams.h"
#include "os/io/ProgressBridge.h"

#include <cstring>

_zdOutput::~_zdOutput()
{
    delete m_transform;
    m_transform = nullptr;
    m_perfBytesPerSec = nullptr;
    m_perfByteCount = nullptr;
    m_perfPercentDone = nullptr;
    m_perfMon = nullptr;
    m_byteCount = 0;
}

bool _zdOutput::writeRaw(const unsigned char *, uint32_t, _zdIoParams &, LogBase &) { return true; }

void _zdOutput::setTransform(OutputTransform *t)
{
    if (m_transform && m_transform != t)
        delete m_transform;
    m_transform = t;
}

bool _zdOutput::writeBlock(const unsigned char *bytes, uint32_t count, _zdIoParams &params, LogBase &log,
                           bool logFailure)
{
    updatePerformance(count, params.m_progressMonitor, log);
    if (m_computeAdler)
        m_adler32 = Adler32::update(m_adler32, bytes, count);
    if (!writeRaw(bytes, count, params, log)) {
        if (logFailure)
            log.logError("Failed to write bytes.");
        m_writeFailed = true;
        return false;
    }
    m_byteCount += count;
    ProgressMonitor *pm = params.m_progressMonitor;
    if (pm && (m_consumeProgress ? progressConsume(pm, count, log) : progressAbortCheck(pm, log))) {
        log.logError("Output aborted by application callback.");
        m_writeFailed = true;
        return false;
    }
    return true;
}

bool _zdOutput::writeBytes(const void *data, uint32_t count, _zdIoParams &params, LogBase &log)
{
    const unsigned char *bytes = static_cast<const unsigned char *>(data);
    if (!bytes || count == 0)
        return true;
    if (!m_transform)
        return writeBlock(bytes, count, params, log, true);
    unsigned char block[kTransformBlock];
    while (count > 0) {
        const uint32_t n = count < kTransformBlock ? count : kTransformBlock;
        std::memcpy(block, bytes, n);
        if (!m_transform->transform(block, n, log)) {
            log.logError("transform/encode failed.");
            return false;
        }
        if (!writeBlock(block, n, params, log, false)) {
            log.logError("Failed to write encoded bytes.");
            return false;
        }
        if (progressIsAborted(params.m_progressMonitor, log)) {
            log.logError("Output aborted by application callback.");
            return false;
        }
        bytes += n;
        count -= n;
    }
    return true;
}

bool _zdOutput::writeString(const char *text, _zdIoParams &params, LogBase &log)
{
    return text ? writeBytes(text, uint32_t(std::strlen(text)), params, log) : true;
}

bool _zdOutput::writeSb(const zandrel::StringBuffer &sb, _zdIoParams &params, LogBase &log)
{
    return writeBytes(sb.getString(), sb.getSize(), params, log);
}

bool _zdOutput::writeDb(const DataBuffer &db, _zdIoParams &params, LogBase &log)
{
    return writeBytes(db.getData(), db.getSize(), params, log);
}

bool _zdOutput::writeByte(unsigned char byte, _zdIoParams &params, LogBase &log)
{
    if (m_computeAdler)
        m_adler32 = Adler32::update(m_adler32, &byte, 1);
    updatePerformance(1, params.m_progressMonitor, log);
    if (!writeRaw(&byte, 1, params, log)) {
        m_writeFailed = true;
        return false;
    }
    m_byteCount += 1;
    return true;
}

// The block holds the value least significant byte first (the host's order here).
bool _zdOutput::writeTyped(unsigned char *block, uint32_t n, _zdIoParams &params, LogBase &log)
{
    if (m_transform && !m_transform->transform(block, n, log))
        return false;
    updatePerformance(n, params.m_progressMonitor, log);
    if (m_computeAdler)
        m_adler32 = Adler32::update(m_adler32, block, n);
    if (!writeRaw(block, n, params, log)) {
        m_writeFailed = true;
        return false;
    }
    m_byteCount += n;
    return true;
}

bool _zdOutput::writeUInt16LE(uint16_t v, _zdIoParams &params, LogBase &log)
{
    unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)};
    return writeTyped(b, 2, params, log);
}

bool _zdOutput::writeUInt32LE(uint32_t v, _zdIoParams &params, LogBase &log)
{
    unsigned char b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = uint8_t(v >> (8 * i));
    return writeTyped(b, 4, params, log);
}

bool _zdOutput::writeUInt64LE(uint64_t v, _zdIoParams &params, LogBase &log)
{
    unsigned char b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = uint8_t(v >> (8 * i));
    return writeTyped(b, 8, params, log);
}

#define ZD_WITH_MONITOR(call)       \
    _zdIoParams params(pm);         \
    return call

bool _zdOutput::writeBytesWithMonitor(const void *b, uint32_t n, ProgressMonitor *pm, LogBase &log)
{
    ZD_WITH_MONITOR(writeBytes(b, n, params, log));
}
bool _zdOutput::writeUBytesWithMonitor(const unsigned char *b, uint32_t n, ProgressMonitor *pm, LogBase &log)
{
    ZD_WITH_MONITOR(writeBytes(b, n, params, log));
}
bool _zdOutput::writeBytesIfAnyWithMonitor(const void *b, uint32_t n, ProgressMonitor *pm, LogBase &log)
{
    ZD_WITH_MONITOR(writeBytes(b, n, params, log));
}
bool _zdOutput::writeStringWithMonitor(const char *text, ProgressMonitor *pm, LogBase &log)
{
    ZD_WITH_MONITOR(writeString(text, params, log));
}
bool _zdOutput::writeSbWithMonitor(const zandrel::StringBuffer &sb, ProgressMonitor *pm, LogBase &log)
{
    ZD_WITH_MONITOR(writeSb(sb, params, log));
}
bool _zdOutput::writeDbWithMonitor(const DataBuffer &db, ProgressMonitor *pm, LogBase &log)
{
    ZD_WITH_MONITOR(writeDb(db, params, log));
}
bool _zdOutput::writeUInt16LEWithMonitor(uint16_t v, ProgressMonitor *pm, LogBase &log)
{
    ZD_WITH_MONITOR(writeUInt16LE(v, params, log));
}
bool _zdOutput::writeUInt32LEWithMonitor(uint32_t v, ProgressMonitor *pm, LogBase &log)
{
    ZD_WITH_MONITOR(writeUInt32LE(v, params, log));
}
bool _zdOutput::writeUInt64LEWithMonitor(uint64_t v, ProgressMonitor *pm, LogBase &log)
{
    ZD_WITH_MONITOR(writeUInt64LE(v, params, log));
}
#undef ZD_WITH_MONITOR

// PerformanceMon belongs to the socket layer; a sink carries it only as a pointer
// until that layer installs one, so the statistics here are the caller's counters.
void _zdOutput::beginPerformance(ProgressMonitor *, LogBase &)
{
    m_perfStartTick = PsdkWin32::tickCount();
    if (m_perfByteCount)
        *m_perfByteCount = 0;
    if (m_perfBytesPerSec)
        *m_perfBytesPerSec = 0;
    if (m_perfPercentDone)
        *m_perfPercentDone = 0;
}

void _zdOutput::updatePerformance(uint32_t count, ProgressMonitor *, LogBase &)
{
    if (m_perfByteCount)
        *m_perfByteCount += count;
    if (m_perfByteCount && m_perfBytesPerSec) {
        const uint32_t now = PsdkWin32::tickCount();
        if (now > m_perfStartTick)
            *m_perfBytesPerSec = uint32_t(double(*m_perfByteCount) / double(now - m_perfStartTick) * 1000.0);
    }
    if (!m_perfPercentDone)
        return;
    if (m_perfExpectedTotal <= 0 || !m_perfByteCount) {
        *m_perfPercentDone = 0;
        return;
    }
    int64_t total = m_perfExpectedTotal;
    uint64_t done = *m_perfByteCount;
    while (total > 1000000) {
        total /= 10;
        done /= 10;
    }
    *m_perfPercentDone = int32_t(done * 100 / uint64_t(total));
}

void _zdOutput::endPerformance(ProgressMonitor *, LogBase &) {}
