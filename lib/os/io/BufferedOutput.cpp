#include "os/io/BufferedOutput.h"

#include "os/io/IoParams.h"

BufferedOutput::BufferedOutput() { m_buffer.ensureBuffer(5000); }

bool BufferedOutput::writeRaw(const unsigned char *bytes, uint32_t count, _zdIoParams &params, LogBase &log)
{
    return writeItems(bytes, 1, count, params.m_progressMonitor, log) == count;
}

void BufferedOutput::setTarget(_zdOutput *target)
{
    if (target != m_target)
        m_failed = false;
    m_target = target;
}

bool BufferedOutput::setFlushThreshold(uint32_t n)
{
    if (n < 100)
        n = 100;
    m_flushThreshold = n;
    return m_buffer.ensureBuffer(n + 1000);
}

bool BufferedOutput::moveSmallToBuffer()
{
    const bool ok = m_smallCount == 0 || m_buffer.append(m_smallBuf, m_smallCount);
    if (!ok)
        m_failed = true;
    m_smallCount = 0;
    return ok;
}

bool BufferedOutput::putByte(unsigned char b, ProgressMonitor *pm, LogBase &log)
{
    m_smallBuf[m_smallCount++] = b;
    ++m_bytesIn;
    if (m_smallCount == kSmallBufSize) {
        moveSmallToBuffer();
        if (m_buffer.getSize() > m_flushThreshold)
            flush(pm, log);
    }
    return !m_failed;
}

uint32_t BufferedOutput::writeItems(const void *bytes, uint32_t itemSize, uint32_t itemCount, ProgressMonitor *pm,
                                    LogBase &log)
{
    if (itemSize == 0 || itemCount == 0)
        return 0;
    const uint64_t n = uint64_t(itemSize) * itemCount;
    moveSmallToBuffer();
    if (n > 0xFFFFFFFFull || !m_buffer.append(bytes, uint32_t(n)))
        m_failed = true;
    if (m_buffer.getSize() > m_flushThreshold)
        flush(pm, log);
    m_bytesIn += n;
    return itemCount;
}

bool BufferedOutput::flush(ProgressMonitor *pm, LogBase &log)
{
    bool ok = moveSmallToBuffer();
    if (m_target && ok)
        ok = m_target->writeDbWithMonitor(m_buffer, pm, log);
    m_buffer.clearData();
    if (!ok)
        m_failed = true;
    return ok;
}
