#include "os/io/StreamBuf.h"

#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "core/tasks/Semaphore.h"
#include "os/io/IoParams.h"
#include "os/io/ProgressBridge.h"

#include <cstring>
#include <new>

_zdStreamBuf::~_zdStreamBuf() { delete m_semaphore.load(); }

_zdStreamBuf *_zdStreamBuf::createNew()
{
    _zdStreamBuf *b = new (std::nothrow) _zdStreamBuf();
    if (b)
        b->addRef();
    return b;
}

bool _zdStreamBuf::ensureSemaphore(LogBase &log)
{
    if (m_semaphore.load())
        return true;
    CritSecExitor lock(this);
    if (!m_semaphore.load())
        m_semaphore.store(_zdSemaphore::createNewSemaphore(0, log));
    return m_semaphore.load() != nullptr;
}

void _zdStreamBuf::wakeReader(LogBase &log)
{
    _zdSemaphore *sem = m_semaphore.load();
    if (m_readerWaiting.load() && sem && sem->signalCount() == 0)
        sem->release(log);
}

bool _zdStreamBuf::appendLocked(const unsigned char *bytes, uint32_t count, LogBase &log)
{
    if (uint64_t(m_pending.getSize()) + count > 0xFFFFFFFFull || !m_pending.append(bytes, count))
        return false;
    if (m_readerWaiting.load())
        wakeReader(log);
    else if (m_flowControl.load() && !m_writerHeld.load() && m_pending.getSize() > kHoldLimit)
        m_writerHeld.store(true);
    return true;
}

bool _zdStreamBuf::holdProducer(_zdIoParams &params, LogBase &log)
{
    if (!m_flowControl.load())
        return true;
    for (int pass = 0; pass < 2000 && m_writerHeld.load(); ++pass) {
        PsdkWin32::sleepMs(1);
        if (params.m_progressMonitor && progressAbortCheck(params.m_progressMonitor, log))
            return false;
    }
    return true;
}

bool _zdStreamBuf::appendBytes(const unsigned char *bytes, uint32_t count, _zdIoParams &params, LogBase &log)
{
    if (!bytes || count == 0)
        return true;
    {
        CritSecExitor lock(this);
        if (!appendLocked(bytes, count, log))
            return false;
    }
    return holdProducer(params, log);
}

bool _zdStreamBuf::appendDb(DataBuffer &block, bool move, _zdIoParams &params, LogBase &log)
{
    if (block.getSize() == 0)
        return true;
    {
        CritSecExitor lock(this);
        if (move && m_readPos >= m_pending.getSize()) {
            // Nothing waits: the block itself becomes the queue.
            m_pending.takeDb(block);
            m_readPos = 0;
            wakeReader(log);
            return true;
        }
        if (!appendLocked(block.getData(), block.getSize(), log))
            return false;
    }
    return holdProducer(params, log);
}

void _zdStreamBuf::setEnded(LogBase &log)
{
    m_ended.store(true);
    wakeReader(log);
}

void _zdStreamBuf::dropTaken()
{
    m_pending.removeFront(m_readPos);
    m_readPos = 0;
}

bool _zdStreamBuf::takePending(uint32_t maxCount, DataBuffer &out, LogBase &)
{
    const uint32_t size = m_pending.getSize();
    if (size == 0 || m_readPos >= size) {
        m_writerHeld.store(false);
        return true;
    }
    const uint32_t waiting = size - m_readPos;
    const uint32_t n = (maxCount && maxCount < waiting) ? maxCount : waiting;
    if (m_readPos == 0 && out.getSize() == 0 && n == size) {
        out.takeDb(m_pending);
        m_readPos = 0;
        m_writerHeld.store(false);
        return true;
    }
    const bool ok = out.append(m_pending.getData() + m_readPos, n);
    m_readPos += n;
    const uint32_t rest = size - m_readPos;
    if (m_readPos >= size) {
        m_readPos = 0;
        m_pending.clearData();
        m_writerHeld.store(false);
    } else if (m_readPos > 500000 && rest < 8192) {
        dropTaken();
        m_writerHeld.store(false);
    } else if (m_readPos > 2000000) {
        dropTaken();
    }
    if (m_writerHeld.load() && m_pending.getSize() <= kHoldLimit)
        m_writerHeld.store(false);
    return ok;
}

void _zdStreamBuf::takeAll(DataBuffer &out, LogBase &)
{
    CritSecExitor lock(this);
    const uint32_t size = m_pending.getSize();
    if (m_readPos >= size)
        return;
    if (m_readPos == 0 && out.getSize() == 0)
        out.takeDb(m_pending);
    else
        out.append(m_pending.getData() + m_readPos, size - m_readPos);
    m_pending.clearData();
    m_readPos = 0;
}

// The waiting flag is set under the lock, before the consumer gives the lock up,
// so a producer that appends right after the check always sees the waiter.
bool _zdStreamBuf::waitAndTake(uint32_t waitMs, bool &timedOut, uint32_t maxCount, DataBuffer &out, LogBase &log)
{
    timedOut = false;
    if (m_readerWaiting.load()) {
        log.logError("Error: Another thread is waiting on the same stream data.");
        return false;
    }
    {
        CritSecExitor lock(this);
        if (m_readPos < m_pending.getSize())
            return takePending(maxCount, out, log);
        if (waitMs == 0) {
            timedOut = true;
            return false;
        }
        if (m_ended.load())
            return false;
        if (!m_semaphore.load()) {
            log.logError("No stream buffer semaphore.");
            return false;
        }
        bool expected = false;
        if (!m_readerWaiting.compare_exchange_strong(expected, true)) {
            log.logError("Error: Another thread is waiting on the same stream data.");
            return false;
        }
    }
    if (m_ended.load()) {
        m_readerWaiting.store(false);
        return false;
    }
    bool semTimedOut = false;
    const bool signalled = m_semaphore.load()->wait(waitMs, semTimedOut, log);
    m_readerWaiting.store(false);
    if (!signalled) {
        timedOut = true;
        return false;
    }
    CritSecExitor lock(this);
    return takePending(maxCount, out, log);
}

bool _zdStreamBuf::isEndOfStream()
{
    if (!m_ended.load())
        return false;
    CritSecExitor lock(this);
    return m_readPos >= m_pending.getSize();
}

bool _zdStreamBuf::hasPending()
{
    CritSecExitor lock(this);
    return m_readPos < m_pending.getSize();
}

uint32_t _zdStreamBuf::pendingCount()
{
    CritSecExitor lock(this);
    return m_readPos < m_pending.getSize() ? m_pending.getSize() - m_readPos : 0;
}

_zdStreamBuf *_zdStreamBufHolder::getBuf()
{
    CritSecExitor lock(this);
    if (m_buf)
        m_buf->addRef();
    return m_buf;
}

_zdStreamBuf *_zdStreamBufHolder::createBuf()
{
    CritSecExitor lock(this);
    if (m_buf)
        m_buf->release();
    m_buf = _zdStreamBuf::createNew();
    if (m_buf)
        m_buf->addRef();
    return m_buf;
}

bool _zdStreamBufHolder::setBuf(_zdStreamBuf *buf)
{
    if (!buf)
        return false;
    CritSecExitor lock(this);
    buf->addRef();
    if (m_buf)
        m_buf->release();
    m_buf = buf;
    return true;
}

void _zdStreamBufHolder::clearBuf()
{
    CritSecExitor lock(this);
    if (m_buf)
        m_buf->release();
    m_buf = nullptr;
}

bool _zdStreamBufHolder::hasBuf()
{
    CritSecExitor lock(this);
    return m_buf != nullptr;
}

void _zdStreamBufHolder::releaseBuf(_zdStreamBuf *buf)
{
    if (buf)
        buf->release();
}
