/*
 * Puts one interface over a connection that is either an owned ZandrelSocket or a
 * reference-counted Socket2 tunnel. An operation opens a Use, which counts it and copies both
 * pointers under the lock, and then works on those copies without holding the lock.
 * releaseConnection retires the current pointers, and they are freed once no use is left, so a
 * connection can be dropped while another thread still reads from it. A tunnel may deliver more
 * than was asked for; the surplus waits in m_leftover and is served first by the next tunnel read.
 */
#include "net/socket/TlsEndpoint.h"

#include <cstring>
#include <new>

#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "core/progress/ProgressMonitor.h"
#include "net/socket/Socket2.h"
#include "net/socket/SocketParams.h"
#include "net/socket/ZandrelSocket.h"

// Takes its own reference, so the caller keeps and must still release the one it has.
TlsEndpoint::TlsEndpoint(Socket2 *tunnel) : m_tunnel(tunnel)
{
    if (m_tunnel)
        m_tunnel->addRef();
}

// Takes ownership: the socket is deleted when it is retired and no longer in use.
TlsEndpoint::TlsEndpoint(ZandrelSocket *owned) : m_owned(owned) {}

TlsEndpoint::~TlsEndpoint()
{
    // The owner ends with the endpoint: wait for the operations still running.
    while (useCount() > 0)
        PsdkWin32::sleepMs(20);
    // With the count at zero this frees the connection at once instead of leaving it on the
    // retired lists.
    releaseConnection();
    CritSecExitor lock(this);
    freeRetired();
}

// ----- use counting -----

void TlsEndpoint::leaveUse()
{
    CritSecExitor lock(this);
    dropUse();
    if (useCount() == 0)
        freeRetired();
}

TlsEndpoint::Use::Use(TlsEndpoint &ep) : m_ep(ep)
{
    // Counting and copying happen under one lock. A concurrent releaseConnection therefore either
    // sees this use and defers the freeing, or has already cleared the pointers copied here.
    CritSecExitor lock(&ep);
    ep.addUse();
    m_owned = ep.m_owned;
    m_tunnel = ep.m_tunnel;
}

TlsEndpoint::Use::~Use() { m_ep.leaveUse(); }

// The caller must hold the lock and have seen a use count of zero. Owned sockets are deleted,
// while tunnels only lose this endpoint's reference and may live on elsewhere.
void TlsEndpoint::freeRetired()
{
    for (ZandrelSocket *s : m_retiredOwned)
        delete s;
    for (Socket2 *t : m_retiredTunnels)
        t->release();
    m_retiredOwned.clear();
    m_retiredTunnels.clear();
}

// Call with the lock held. When neither connection is set, an owned socket is created on demand;
// the result is null if that allocation fails.
ZandrelSocket *TlsEndpoint::getSocketNoLock()
{
    if (m_owned)
        return m_owned;
    if (m_tunnel)
        return m_tunnel->getUnderlyingSocket();
    m_owned = new (std::nothrow) ZandrelSocket();
    return m_owned;
}

// A non-null result counts as a use and must be paired with releaseSocket. After null there is
// nothing to release, and an extra call would unbalance the count. The socket may be the one
// underneath a tunnel, which the endpoint does not own.
ZandrelSocket *TlsEndpoint::lockSocket()
{
    CritSecExitor lock(this);
    ZandrelSocket *s = getSocketNoLock();
    if (s)
        addUse();
    return s;
}

void TlsEndpoint::releaseSocket() { leaveUse(); }

// Unlike lockSocket, this neither creates a socket nor reaches through a tunnel. The pairing with
// releaseSocket is the same: only after a non-null result.
ZandrelSocket *TlsEndpoint::lockOwnedSocket()
{
    CritSecExitor lock(this);
    if (m_owned)
        addUse();
    return m_owned;
}

void TlsEndpoint::releaseConnection()
{
    CritSecExitor lock(this);
    // Surplus bytes belong to the old connection and must not be read as the start of the next
    // one.
    m_leftover.clearData();
    // Running operations keep the connection they started with; the last of them frees it.
    if (m_owned)
        m_retiredOwned.push_back(m_owned);
    if (m_tunnel)
        m_retiredTunnels.push_back(m_tunnel);
    m_owned = nullptr;
    m_tunnel = nullptr;
    if (useCount() == 0)
        freeRetired();
}

// ----- connection -----

void TlsEndpoint::setOwnedSocket(ZandrelSocket *sock)
{
    releaseConnection();
    CritSecExitor lock(this);
    m_owned = sock;
}

void TlsEndpoint::setTunnelSocket(Socket2 *tunnel)
{
    releaseConnection();
    CritSecExitor lock(this);
    // The endpoint adds its own reference. Null just leaves it without a connection.
    if (tunnel) {
        tunnel->addRef();
        m_tunnel = tunnel;
    }
}

bool TlsEndpoint::hasTunnelSocket()
{
    CritSecExitor lock(this);
    return m_tunnel != nullptr;
}

// Hands the endpoint's reference to the caller, who must release it. Nothing is retired, so the
// tunnel stays open.
Socket2 *TlsEndpoint::takeTunnelSocket()
{
    CritSecExitor lock(this);
    Socket2 *t = m_tunnel;
    m_tunnel = nullptr;
    return t;
}

// ----- socket operations -----

bool TlsEndpoint::getSockName(StringBuffer &ip, int32_t &port, LogBase &log)
{
    Use use(*this);
    bool ok = false;
    if (use.owned())
        ok = use.owned()->getLocalAddress(ip, port, log);
    if (use.tunnel())
        ok = use.tunnel()->getLocalAddress(ip, port, log);
    return ok;
}

bool TlsEndpoint::getPeerName(StringBuffer &ip, int32_t &port)
{
    Use use(*this);
    bool ok = false;
    if (use.owned())
        ok = use.owned()->getPeerAddress(ip, port);
    if (use.tunnel())
        ok = use.tunnel()->getPeerAddress(ip, port);
    return ok;
}

bool TlsEndpoint::isConnected(LogBase &log)
{
    Use use(*this);
    bool ok = false;
    if (use.owned())
        ok = use.owned()->isConnected(log);
    if (use.tunnel())
        ok = use.tunnel()->isConnected(true, log);
    return ok;
}

void TlsEndpoint::terminateConnection(uint32_t maxWaitMs, ProgressMonitor *pm, LogBase &log)
{
    {
        Use use(*this);
        if (use.owned())
            use.owned()->terminateConnection(maxWaitMs, pm, log);
        if (use.tunnel())
            use.tunnel()->close(true, true, maxWaitMs, log, pm);
    }
    // Bytes that arrived before the close are discarded, so a later read cannot return them.
    CritSecExitor lock(this);
    m_leftover.clearData();
}

void TlsEndpoint::setPerfEvents(bool on)
{
    Use use(*this);
    if (use.owned())
        use.owned()->m_rateEvents = on;
    if (use.tunnel())
        use.tunnel()->setPerfEvents(on);
}

bool TlsEndpoint::getPerfEvents()
{
    Use use(*this);
    if (use.tunnel())
        return use.tunnel()->getPerfEvents();
    return use.owned() && use.owned()->m_rateEvents;
}

void TlsEndpoint::setRecvThrottle(int32_t bytesPerSec)
{
    Use use(*this);
    if (use.owned())
        use.owned()->setRecvThrottle(bytesPerSec);
    if (use.tunnel())
        use.tunnel()->setRecvThrottle(bytesPerSec);
}

void TlsEndpoint::setSendThrottle(int32_t bytesPerSec)
{
    Use use(*this);
    if (use.owned())
        use.owned()->setSendThrottle(bytesPerSec);
    if (use.tunnel())
        use.tunnel()->setSendThrottle(bytesPerSec);
}

bool TlsEndpoint::isSocketInvalid()
{
    Use use(*this);
    if (use.tunnel())
        return use.tunnel()->isSocketInvalid();
    return use.owned() && use.owned()->isInvalid();
}

// sent is zeroed first, so without a connection the caller gets false and 0.
bool TlsEndpoint::sendBytes(const DataBuffer &db, uint32_t chunkSize, bool noWait, uint32_t timeoutMs,
                            uint32_t &sent, LogBase &log, SocketParams &sp)
{
    sent = 0;
    Use use(*this);
    bool ok = false;
    if (use.owned())
        ok = use.owned()->sendDb(db, chunkSize, noWait, timeoutMs, sent, log, sp);
    if (use.tunnel())
        ok = use.tunnel()->sendDb(db, chunkSize, noWait, timeoutMs, sent, log, sp);
    return ok;
}

bool TlsEndpoint::setKeepAlive(bool on, LogBase &log)
{
    Use use(*this);
    if (use.owned())
        return use.owned()->setKeepAlive(on);
    return use.tunnel() && use.tunnel()->setKeepAlive(on, log);
}

bool TlsEndpoint::socketExists(LogBase &log)
{
    Use use(*this);
    if (use.owned())
        return use.owned()->socketExists(log);
    return use.tunnel() && use.tunnel()->socketExists(log);
}

bool TlsEndpoint::sendBytes2(const unsigned char *bytes, uint32_t count, uint32_t chunkSize, bool noWait,
                             uint32_t timeoutMs, uint32_t &sent, LogBase &log, SocketParams &sp)
{
    sent = 0;
    Use use(*this);
    if (use.owned())
        return use.owned()->sockSend(bytes, count, chunkSize, noWait, timeoutMs, sent, log, sp);
    return use.tunnel() && use.tunnel()->sendBytes2(bytes, count, chunkSize, noWait, timeoutMs, sent, log, sp);
}

void TlsEndpoint::setTcpNoDelay(bool on, LogBase &log)
{
    Use use(*this);
    if (use.owned())
        use.owned()->setTcpNoDelay(on, log);
    else if (use.tunnel())
        use.tunnel()->setTcpNoDelay(on, log);
}

// Acts on an owned socket only; with a tunnel it does nothing.
void TlsEndpoint::pushHeldBytes()
{
    Use use(*this);
    if (use.owned())
        use.owned()->pushHeldBytes();
}

bool TlsEndpoint::waitForData(SocketParams &sp, LogBase &log)
{
    {
        // Surplus bytes have already left the tunnel, so waiting on it could miss them and block
        // while data is at hand.
        CritSecExitor lock(this);
        if (hasLeftover())
            return true;
    }
    Use use(*this);
    if (use.owned())
        return use.owned()->pollReadable(sp, log);
    return use.tunnel() && use.tunnel()->waitForData(sp, log);
}

bool TlsEndpoint::waitReadable(uint32_t maxWaitMs, SocketParams &sp, LogBase &log)
{
    {
        CritSecExitor lock(this);
        if (hasLeftover())
            return true;
    }
    Use use(*this);
    if (use.owned())
        return use.owned()->waitReadableSocket(maxWaitMs, sp, log);
    return use.tunnel() && use.tunnel()->waitReadable(maxWaitMs, sp, log);
}

// Returns true in every case, also for a tunnel, where nothing is sent.
bool TlsEndpoint::sendFinOnly(LogBase &log)
{
    Use use(*this);
    if (use.owned())
        use.owned()->sendFinOnly(log);
    return true;
}

// ----- reading -----

bool TlsEndpoint::readBytes(unsigned char *dest, uint32_t &count, bool noWait, uint32_t timeoutMs, SocketParams &sp,
                            LogBase &log)
{
    if (count == 0)
        return true;
    if (!dest)
        return false;
    Use use(*this);
    if (use.owned())
        return use.owned()->sockRecvN(dest, count, noWait, timeoutMs, sp, log);
    if (!use.tunnel())
        return false;
    // readN_ssh writes to a DataBuffer, so tunnel data passes through m_staging before it is
    // copied to dest.
    m_staging.clearData();
    const uint32_t want = count;
    const bool ok = readN_ssh(want, m_staging, noWait, timeoutMs, sp, log);
    // Set on failure too: if 4 of 10 bytes came before the tunnel failed, the result is false with
    // count 4.
    count = m_staging.getSize() < want ? m_staging.getSize() : want;
    std::memcpy(dest, m_staging.getData(), count);
    return ok;
}

bool TlsEndpoint::readToBuffer(uint32_t maxBytes, DataBuffer &buf, uint32_t timeoutMs, SocketParams &sp, LogBase &log,
                               uint32_t &received)
{
    received = 0;
    bool noWait = false;
    // This one timeout value asks for a read without waiting; it is replaced by the noWait flag
    // and 5 ms.
    if (timeoutMs == 0xABCD0123) {
        noWait = true;
        timeoutMs = 5;
    }
    Use use(*this);
    if (use.owned()) {
        // Reads straight into the free space of buf. The size grows only by the n bytes reported
        // back, which may be fewer than maxBytes.
        unsigned char *room = buf.getAppendPtr(maxBytes);
        if (!room)
            return false;
        uint32_t n = maxBytes;
        const bool ok = use.owned()->sockRecvN(room, n, noWait, timeoutMs, sp, log);
        buf.addToSize(n);
        received = n;
        return ok;
    }
    if (!use.tunnel())
        return false;
    // buf may already hold data, so the received count is the growth and not the total size.
    const uint32_t before = buf.getSize();
    const bool ok = readN_ssh(maxBytes, buf, noWait, timeoutMs, sp, log);
    received = buf.getSize() - before;
    return ok;
}

// Appends one line including its '\n'. Reading a single byte at a time leaves everything after the
// line unread for the next caller.
bool TlsEndpoint::readUntilLf(DataBuffer &buf, uint32_t maxBytes, uint32_t timeoutMs, LogBase &log, SocketParams &sp)
{
    sp.clearResultFlags();
    const uint32_t start = buf.getSize();
    // The comparison with start keeps a '\n' already at the end of buf from passing as the new
    // line. With maxBytes 3, "ab\n" succeeds because the ending is tested before the limit, while
    // "abc" fails.
    while (buf.getSize() == start || buf.lastByte() != '\n') {
        // A peer that never ends its line cannot make the buffer grow without bound.
        if (buf.getSize() - start >= maxBytes) {
            log.logError("Line too long.");
            log.logDataUint32("maxLineLen", maxBytes);
            return false;
        }
        if (sp.m_progressMonitor && sp.m_progressMonitor->abortCheck(log))
            return false;
        uint32_t got = 0;
        if (!readToBuffer(1, buf, timeoutMs, sp, log, got))
            return false;
    }
    return true;
}

// Appends exactly count bytes on success, from the surplus first and then from the tunnel. On
// failure the bytes already appended stay in buf, and callers work out from its size how many
// arrived.
bool TlsEndpoint::readN_ssh(uint32_t count, DataBuffer &buf, bool noWait, uint32_t timeoutMs, SocketParams &sp,
                            LogBase &log)
{
    // Puts back the value that readToBuffer replaced, so the tunnel gets it instead of the 5 ms.
    if (noWait)
        timeoutMs = 0xABCD0123;
    if (!buf.ensureBuffer(buf.getSize() + count + 1024)) {
        log.logError("Out of memory for receive buffer..");
        log.logDataUint32("numBytesRequested", count);
        return false;
    }
    ProgressMonitor *pm = sp.m_progressMonitor;
    {
        CritSecExitor lock(this);
        if (!m_leftover.isEmpty()) {
            const uint32_t have = m_leftover.getSize();
            // With 10 surplus bytes and count 3, 3 go to buf and 7 stay. The rest is built in
            // m_scratch because its source lies in m_leftover itself, and the swap then puts it in
            // place.
            if (have > count) {
                buf.append(m_leftover.getData(), count);
                m_scratch.clearData();
                m_scratch.append(m_leftover.getData() + count, have - count);
                m_leftover.swapContents(m_scratch);
                if (pm)
                    pm->consumeProgressNoAbort(count, log);
                return true;
            }
            buf.appendDb(m_leftover);
            m_leftover.clearData();
            if (have == count) {
                if (pm)
                    pm->consumeProgressNoAbort(count, log);
                return true;
            }
            // With 4 surplus bytes and count 10, the tunnel has to supply the remaining 6.
            count -= have;
        }
    }
    Use use(*this);
    while (count > 0) {
        const uint32_t before = buf.getSize();
        bool ok = use.tunnel() != nullptr;
        // A successful receive may add nothing, so it is repeated until buf grows, the call fails
        // or the channel ends.
        while (ok && buf.getSize() == before) {
            ok = use.tunnel()->receiveBytes2(buf, 4096, timeoutMs, sp, log);
            // A channel at its end answers at once with nothing: asking again would spin.
            if (ok && buf.getSize() == before && (sp.m_sshChannelClosed || sp.m_sshChannelEof)) {
                log.logError("NumRead = 0");
                sp.logSocketResults("readN_ssh2", log);
                return false;
            }
        }
        if (!ok)
            break;
        const uint32_t grew = buf.getSize() - before;
        if (grew == count)
            return true;
        // If 6 bytes are missing and 20 arrive, the last 14 move to m_leftover and buf is cut back
        // to the 6. They must be copied before the cut.
        if (grew > count) {
            CritSecExitor lock(this);
            m_leftover.append(buf.getData() + before + count, grew - count);
            buf.shorten(grew - count);
            return true;
        }
        count -= grew;
    }
    // Reached only when the request was not filled: either the tunnel failed or there was none to
    // read from.
    if (use.tunnel()) {
        sp.logSocketResults("readN_ssh", log);
        log.logDataUint32("idleTimeoutMs_wf", timeoutMs);
    } else {
        log.logError("No connection anymore.");
    }
    return false;
}
