/*
 * Collects socket handles and waits with poll until some are ready. ZandrelFdSet keeps the sockets
 * as added in m_saved and the result of the last wait in m_live, with caller ids in a parallel
 * array. selectOnce does a single wait and narrows m_live and the ids to the ready sockets;
 * fdSetSelect repeats it in slices with abort checks in between. After a timeout, an abort or a
 * failed poll in fdSetSelect the set is empty, so sockets must be added again before another wait.
 */
#include "net/socket/FdSets.h"

#include <cerrno>
#include <new>
#include <poll.h>

#include "core/containers/ExtIntArray.h"
#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "core/progress/ProgressMonitor.h"
#include "net/socket/FdSets.h"
#include "net/socket/ZandrelSocket.h"

bool ZdSocketList::contains(int h) const
{
    for (uint32_t i = 0; i < count; ++i)
        if (handles[i] == h)
            return true;
    return false;
}

bool ZdSocketList::append(int h)
{
    if (count >= kCapacity || contains(h))
        return false;
    handles[count++] = h;
    return true;
}

void zdFdSet::clear()
{
    m_list.count = 0;
    for (unsigned char &b : m_margin)
        b = 0;
    // The guards lie on either side of the list and its margin, so a changed value shows that
    // memory around them was overwritten.
    if (m_frontGuard != kGuard || m_backGuard != kGuard)
        Psdk::corruptObjectHook(0);
}

bool zdFdSet::add(int handle, LogBase &)
{
    if (handle < 0)
        return false;
    m_list.append(handle);
    return true;
}

ZandrelFdSet::~ZandrelFdSet() { delete m_ids; }

ZandrelFdSet *ZandrelFdSet::createNew() { return new (std::nothrow) ZandrelFdSet(); }

void ZandrelFdSet::clear()
{
    m_live.count = 0;
    m_saved.count = 0;
    if (m_ids)
        m_ids->removeAll();
}

bool ZandrelFdSet::addSocket(int handle, int32_t id)
{
    if (handle < 0)
        return false;
    const bool grew = m_live.append(handle);
    m_saved.append(handle);
    // An id is appended only when the handle list grew, which keeps ids and handles at equal
    // indexes. A handle added twice keeps its first id.
    if (!grew)
        return true;
    if (!m_ids && !(m_ids = ExtIntArray::createNew()))
        return false;
    return m_ids->append(id);
}

bool ZandrelFdSet::isSet(int handle) const { return handle >= 0 && m_live.contains(handle); }

int ZandrelFdSet::socketAt(int32_t index) const
{
    return index >= 0 && static_cast<uint32_t>(index) < m_live.count ? m_live.handles[index] : -1;
}

int32_t ZandrelFdSet::idAt(int32_t index) const
{
    if (!m_ids || index < 0 || static_cast<uint32_t>(index) >= m_live.count)
        return -1;
    return m_ids->elementAt(index);
}

bool ZandrelFdSet::selectOnce(uint32_t ms, bool read, LogBase &log, int32_t &ready)
{
    ready = -1;
    // An earlier wait may have narrowed m_live to the ready sockets, so the wait starts again from
    // those that were added.
    m_live = m_saved;
    if (m_live.count == 0) {
        log.logError("No sockets exists for fdSetSelect.");
        return false;
    }
    pollfd fds[ZdSocketList::kCapacity];
    for (uint32_t i = 0; i < m_live.count; ++i)
        fds[i] = pollfd{m_live.handles[i], static_cast<short>(read ? POLLIN : POLLOUT), 0};
    int r;
    // A signal interrupts poll with EINTR; the call is then repeated with the full ms.
    do {
        r = ::poll(fds, m_live.count, static_cast<int>(ms));
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        log.logError("select system call failed.");
        clear();
        return false;
    }
    ready = r;
    // On a timeout m_live still holds all the sockets, so isSet says nothing about readiness here;
    // ready tells the outcome.
    if (r == 0)
        return true;
    ExtIntArray *ids = ExtIntArray::createNew();
    if (!ids)
        return false;
    ZdSocketList readyList;
    for (uint32_t i = 0; i < m_saved.count; ++i) {
        // poll also reports errors and hang-ups that were not asked for. Such a socket counts as
        // ready, and the caller's next read or write meets the error.
        if (!fds[i].revents)
            continue;
        readyList.append(fds[i].fd);
        // Handle and id are appended together, so socketAt and idAt agree. If 7, 9 and 12 were
        // added with ids 1, 2 and 3 and 9 is ready, the set becomes 9 with id 2.
        ids->append(m_ids ? m_ids->elementAt(static_cast<int32_t>(i)) : -1);
    }
    m_live = readyList;
    ready = static_cast<int32_t>(readyList.count);
    delete m_ids;
    m_ids = ids;
    return true;
}

bool ZandrelFdSet::fdSetSelect(uint32_t heartbeatMs, uint32_t timeoutMs, bool read, LogBase &log, int32_t &ready,
                               ProgressMonitor *pm)
{
    // Short timeouts and a zero heartbeat get a single wait with no abort check; a zero heartbeat
    // would otherwise give slices that hardly advance.
    if (timeoutMs < 51 || heartbeatMs == 0) {
        const bool ok = selectOnce(timeoutMs, read, log, ready);
        if (ok && ready == 0)
            clear();
        return ok;
    }
    ready = -1;
    if (m_saved.count == 0) {
        log.logError("No sockets exists for fdSetSelect.");
        return false;
    }
    uint32_t elapsed = 0;
    bool first = true;
    while (elapsed < timeoutMs) {
        uint32_t slice = heartbeatMs < timeoutMs - elapsed ? heartbeatMs : timeoutMs - elapsed;
        if (first) {
            // Halving the first slice brings the first abort check forward. A heartbeat of 100 and
            // a timeout of 250 give slices of 50, 100 and 100. The minimum of 1 makes sure that
            // elapsed grows.
            slice = slice <= 1 ? 1 : slice / 2;
            first = false;
        }
        const bool ok = selectOnce(slice, read, log, ready);
        if (!ok || ready != 0)
            return ok;
        elapsed += slice;
        if (elapsed >= timeoutMs)
            break;
        if (pm && pm->abortCheck(log)) {
            log.logError("socket set select aborted by application callback");
            // An abort returns the same values as a timeout, true with ready 0; the log line tells
            // them apart.
            ready = 0;
            clear();
            return true;
        }
    }
    clear();
    ready = 0;
    return true;
}

bool ZandrelSocket::addToFdSet(ZandrelFdSet &set, int32_t id)
{
    return !isInvalid() && set.addSocket(getSocketHandle(), id);
}

bool ZandrelSocket::isSetInFdSet(ZandrelFdSet &set) { return !isInvalid() && set.isSet(getSocketHandle()); }
