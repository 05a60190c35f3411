#include "os/io/OutputDataBuffer.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "os/io/OutputFile.h"

#include <cstring>

namespace {
constexpr uint64_t kMaxBufferSize = 0xFFFFFFFFull;
}

OutputDataBuffer::OutputDataBuffer() { m_kind = 1; }

OutputDataBuffer::OutputDataBuffer(DataBuffer *db) : OutputDataBuffer()
{
    m_dataBuffer = db;
    if (liveBuffer())
        m_idx = m_dataBuffer->getSize();
}

OutputDataBuffer::~OutputDataBuffer()
{
    m_dataBuffer = nullptr;
    delete m_rerouteFile;
}

DataBuffer *OutputDataBuffer::liveBuffer()
{
    if (m_dataBuffer && !m_dataBuffer->checkValid())
        m_dataBuffer = nullptr;
    return m_dataBuffer;
}

bool OutputDataBuffer::reroute(uint64_t need, const unsigned char *bytes, uint32_t count, _zdIoParams &params,
                               LogBase &log, bool &handled)
{
    handled = false;
    if (m_rerouteLimit == 0 || m_reroutePath.isEmpty() || m_rerouteFailed || need <= m_rerouteLimit)
        return false;
    log.logInfo("Rerouting in-memory output to file because of size.");
    log.logDataLong("rerouteSize", int32_t(m_rerouteLimit));
    OutputFile *file = OutputFile::createNewFile(m_reroutePath.getUtf8(), log);
    if (!file) {
        m_rerouteFailed = true;
        return false;
    }
    handled = true;
    m_rerouteFile = file;
    DataBuffer *db = m_dataBuffer;
    if (db->getSize() && !file->writeRaw(db->getData(), db->getSize(), params, log))
        return false;
    db->freeData();
    m_rerouted = true;
    return file->writeRaw(bytes, count, params, log);
}

// Sizes are computed in 64 bits: a write that would carry the buffer past 4 GB
// fails (or goes to the overflow file) instead of wrapping.
bool OutputDataBuffer::writeRaw(const unsigned char *bytes, uint32_t count, _zdIoParams &params, LogBase &log)
{
    if (!bytes || count == 0)
        return true;
    if (m_rerouteFile)
        return m_rerouteFile->writeRaw(bytes, count, params, log);
    if (m_allocFailed || !liveBuffer())
        return false;
    DataBuffer *db = m_dataBuffer;
    const uint64_t need = uint64_t(count) + m_idx + 8;
    bool handled = false;
    const bool rerouted = reroute(need, bytes, count, params, log, handled);
    if (handled)
        return rerouted;
    const uint64_t end = uint64_t(m_idx) + count;
    if (db->getCapacity() < need) {
        uint64_t grow = need + need / 2;
        if (grow > kMaxBufferSize)
            grow = kMaxBufferSize;
        if (end > kMaxBufferSize || !db->ensureBuffer(uint32_t(grow))) {
            log.logError("Failed to allocate memory for output data buffer.");
            log.logDataInt64("ensureSz0", int64_t(need));
            log.logDataInt64("ensureSz", int64_t(need + need / 2));
            log.logDataLong("m_idx", int32_t(m_idx));
            log.logDataLong("size", int32_t(count));
            m_allocFailed = true;
            return false;
        }
    }
    unsigned char *data = db->getData();
    const uint32_t size = db->getSize();
    if (m_idx > size)
        std::memset(data + size, 0, m_idx - size);
    std::memcpy(data + m_idx, bytes, count);
    m_idx = uint32_t(end);
    if (db->getSize() < m_idx)
        db->setSize(m_idx);
    return true;
}

bool OutputDataBuffer::seekToEnd(LogBase &log)
{
    if (m_rerouteFile)
        return m_rerouteFile->seekToEnd(log);
    if (!liveBuffer())
        return false;
    m_idx = m_dataBuffer->getSize();
    return true;
}

bool OutputDataBuffer::seekAbsolute(int64_t position, LogBase &log)
{
    if (m_rerouteFile)
        return m_rerouteFile->seekAbsolute(position, log);
    if (m_allocFailed || position < 0 || uint64_t(position) > 0xFFFFFFFFull || !liveBuffer())
        return false;
    m_idx = uint32_t(position);
    if (m_idx >= m_dataBuffer->getSize() && m_idx < 0xFFFFFFFFu)
        m_dataBuffer->ensureBuffer(m_idx + 1);
    return true;
}

int64_t OutputDataBuffer::getPosition()
{
    if (m_rerouteFile)
        return m_rerouteFile->getPosition();
    return liveBuffer() ? int64_t(m_idx) : 0;
}

bool OutputDataBuffer::resetOutput(LogBase &log)
{
    if (m_rerouteFile)
        return m_rerouteFile->resetOutput(log);
    m_idx = 0;
    if (liveBuffer())
        m_dataBuffer->clearData();
    return true;
}

void OutputDataBuffer::setRerouteFile(uint32_t limit, const char *pathUtf8)
{
    m_rerouteLimit = limit;
    m_reroutePath.setFromUtf8(pathUtf8 ? pathUtf8 : "");
}

void OutputDataBuffer::clearReroute()
{
    delete m_rerouteFile;
    m_rerouteFile = nullptr;
    m_rerouted = false;
    m_rerouteFailed = false;
    m_reroutePath.clear();
}

DataBuffer *OutputDataBuffer::getDataBuffer() { return liveBuffer(); }

void OutputDataBuffer::setDataBuffer(DataBuffer *db)
{
    m_dataBuffer = db;
    liveBuffer();
}

bool OutputDataBuffer::ensureCapacity(uint32_t n)
{
    if (!m_dataBuffer)
        return true;
    return liveBuffer() && m_dataBuffer->ensureBuffer(n);
}

bool OutputDataBuffer::appendBufferTo(DataBuffer &other)
{
    return liveBuffer() ? other.appendDb(*m_dataBuffer) : true;
}
