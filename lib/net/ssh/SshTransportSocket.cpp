// The TCP connection under the transport, reached through its endpoint or
// the endpoint's socket, for the socket layer above a tunnel.
#include "core/objects/ZandrelCritSec.h"
#include "net/socket/FdSets.h"
#include "net/socket/ZandrelSocket.h"
#include "net/ssh/SshTransport.h"

namespace {

// The endpoint's socket counted as in use for one call, so a concurrent
// release never frees it underneath.
class UsedSocket {
public:
    // lockSocket may yield null when there is no socket, and that null is kept, so callers test
    // the object before they use the arrow operator.
    explicit UsedSocket(TlsEndpoint &ep) : m_ep(ep), m_socket(ep.lockSocket()) {}
    // The release pairs with a lock that gave a socket; after a null one there is no use to give
    // back.
    ~UsedSocket()
    {
        if (m_socket)
            m_ep.releaseSocket();
    }
    // A copy would release the same use a second time in its destructor, so copying is ruled out.
    UsedSocket(const UsedSocket &) = delete;
    UsedSocket &operator=(const UsedSocket &) = delete;
    ZandrelSocket *operator->() const { return m_socket; }
    explicit operator bool() const { return m_socket != nullptr; }
    ZandrelSocket *get() const { return m_socket; }

private:
    TlsEndpoint &m_ep;
    ZandrelSocket *m_socket;
};

} // namespace

bool SshTransport::getPeerName(StringBuffer &ip, int32_t &port)
{
    CritSecExitor lock(this);
    return m_endpoint.getPeerName(ip, port);
}

bool SshTransport::getSockName(StringBuffer &ip, int32_t &port, LogBase &log)
{
    CritSecExitor lock(this);
    return m_endpoint.getSockName(ip, port, log);
}

void SshTransport::getRemoteIpAddress(StringBuffer &out)
{
    CritSecExitor lock(this);
    // Cleared before the socket is looked for, so without a connection the caller gets an empty
    // string and not an old address.
    out.clear();
    if (UsedSocket s{m_endpoint})
        out.appendSb(s->remoteAddressText());
}

bool SshTransport::isConnected(LogBase &log)
{
    CritSecExitor lock(this);
    return m_endpoint.isConnected(log);
}

bool SshTransport::isSocketInvalid()
{
    CritSecExitor lock(this);
    return m_endpoint.isSocketInvalid();
}

// Goes straight to the endpoint without taking the transport's lock, unlike isConnected and
// isSocketInvalid.
bool SshTransport::socketExists(LogBase &log) { return m_endpoint.socketExists(log); }

ZandrelSocket *SshTransport::getSocket()
{
    // Through the endpoint's lock, so two callers never both make one.
    UsedSocket s{m_endpoint};
    return s.get();
}

int SshTransport::getSocketHandle()
{
    UsedSocket s{m_endpoint};
    // Without a socket the result is -1, so a caller must test for it before using the handle.
    return s ? s->getSocketHandle() : -1;
}

bool SshTransport::addToFdSet(ZandrelFdSet &set, int32_t id)
{
    UsedSocket s{m_endpoint};
    // A missing socket gives false before the set is touched, the same answer as a failed add.
    return s && s->addToFdSet(set, id);
}

bool SshTransport::isSetInFdSet(ZandrelFdSet &set)
{
    UsedSocket s{m_endpoint};
    return s && s->isSetInFdSet(set);
}

bool SshTransport::waitReadableSocket(uint32_t timeoutMs, SocketParams &sp, LogBase &log)
{
    // The transport's lock is held for the whole wait, so another thread's call that needs it can
    // be held up for as long as timeoutMs. The socket use is declared after the lock and therefore
    // ends before the lock opens.
    CritSecExitor lock(this);
    UsedSocket s{m_endpoint};
    return s && s->waitReadableSocket(timeoutMs, sp, log);
}

bool SshTransport::waitWriteableSocket(uint32_t timeoutMs, bool poll, bool forConnect, SocketParams &sp,
                                       LogBase &log)
{
    CritSecExitor lock(this);
    UsedSocket s{m_endpoint};
    return s && s->waitWriteableMsHB(timeoutMs, poll, forConnect, sp, log);
}

void SshTransport::setTcpNoDelay(bool on, LogBase &log) { m_endpoint.setTcpNoDelay(on, log); }

bool SshTransport::setKeepAlive(bool on, LogBase &log)
{
    CritSecExitor lock(this);
    return m_endpoint.setKeepAlive(on, log);
}

void SshTransport::setRecvBufSize(uint32_t bytes, LogBase &log)
{
    CritSecExitor lock(this);
    // The size is applied to the present socket and not stored here; with no socket the call does
    // nothing, so it belongs after the connect.
    if (UsedSocket s{m_endpoint})
        s->setRecvBufSize(bytes, log);
}

void SshTransport::setSendBufSize(uint32_t bytes, LogBase &log)
{
    CritSecExitor lock(this);
    if (UsedSocket s{m_endpoint})
        s->setSendBufSize(bytes, log);
}

void SshTransport::setRecvThrottle(int32_t bytesPerSec)
{
    CritSecExitor lock(this);
    // The limit is handed to the endpoint and not to a socket, so no socket has to be locked here.
    m_endpoint.setRecvThrottle(bytesPerSec);
}

void SshTransport::setSendThrottle(int32_t bytesPerSec)
{
    CritSecExitor lock(this);
    m_endpoint.setSendThrottle(bytesPerSec);
}

void SshTransport::logSocketOptions(LogBase &log)
{
    CritSecExitor lock(this);
    if (UsedSocket s{m_endpoint})
        s->socketOptions(log);
}

void SshTransport::setPerfEvents(bool on)
{
    CritSecExitor lock(this);
    m_endpoint.setPerfEvents(on);
}

void SshTransport::resetPerfMon(bool receiving, LogBase &log)
{
    CritSecExitor lock(this);
    // The four measuring calls from here on skip quietly when there is no socket, since they have
    // no result to report it with.
    if (UsedSocket s{m_endpoint})
        s->resetPerfMon(receiving, log);
}

void SshTransport::beginPerfChunk(bool receiving, LogBase &log)
{
    CritSecExitor lock(this);
    if (UsedSocket s{m_endpoint})
        s->beginPerfChunk(receiving, log);
}

void SshTransport::endPerfChunk(bool receiving, ProgressMonitor *pm, LogBase &log)
{
    CritSecExitor lock(this);
    if (UsedSocket s{m_endpoint})
        s->endPerfChunk(receiving, pm, log);
}

void SshTransport::forcePerfUpdate(bool receiving, ProgressMonitor *pm, LogBase &log)
{
    CritSecExitor lock(this);
    if (UsedSocket s{m_endpoint})
        s->forcePerfUpdate(receiving, pm, log);
}
