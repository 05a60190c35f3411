// The server side of a TLS Socket2: accepting TLS connections with the
// listener's certificate chain, the queries a TLS server answers, and a
// renegotiation started on an established connection.
#include <new>

#include "core/log/LogBase.h"
#include "net/socket/Socket2.h"
#include "net/socket/SocketParams.h"
#include "net/tls/SChannelZandrel.h"

SChannelZandrel *Socket2::ensureTlsChannel(LogBase &log)
{
    if (!m_tls)
        m_tls = new (std::nothrow) SChannelZandrel();
    if (!m_tls)
        log.logError("Out of memory.");
    return m_tls;
}

bool Socket2::setTlsServerCert(SharedCertChain *chain, LogBase &log)
{
    SChannelZandrel *ch = ensureTlsChannel(log);
    return ch && ch->setServerCertChain(chain, log);
}

int32_t Socket2::getNumReceivedClientCerts() { return m_tls ? m_tls->numReceivedClientCerts() : 0; }

Certificate *Socket2::getReceivedClientCert(int32_t index, LogBase &log)
{
    return m_tls ? m_tls->getReceivedClientCert(index, log) : nullptr;
}

int32_t Socket2::getNumAcceptableClientCaDns() { return m_tls ? m_tls->numAcceptableCaNames() : 0; }

bool Socket2::getAcceptableClientCaDn(int32_t index, StringBuffer &out)
{
    out.clear();
    return m_tls && m_tls->getAcceptableCaName(index, out);
}

void Socket2::addAcceptableClientCaDn(const char *dn, LogBase &log)
{
    if (SChannelZandrel *ch = ensureTlsChannel(log))
        ch->addAcceptableCaName(dn);
}

Socket2 *Socket2::acceptTlsConnection(_clsTls &settings, uint32_t maxWaitMs, SocketParams &sp, LogBase &log)
{
    SChannelZandrel *listening = ensureTlsChannel(log);
    Socket2 *accepted = listening ? createNewSocket2(0) : nullptr;
    if (!accepted)
        return nullptr;
    accepted->addRef();
    accepted->m_connectionType = Tls;
    accepted->m_idleTimeoutMs = m_idleTimeoutMs;
    SChannelZandrel *ch = accepted->ensureTlsChannel(log);
    StringBuffer dn;
    for (int32_t i = 0; ch && i < getNumAcceptableClientCaDns(); ++i)
        if (getAcceptableClientCaDn(i, dn))
            ch->addAcceptableCaName(dn.getString());
    if (log.m_verboseLogging) {
        log.logDataUint32("maxWaitMs", maxWaitMs);
        log.logDataUint32("m_idleTimeoutMs", m_idleTimeoutMs);
    }
    if (!ch || !ch->scAcceptConnection(settings, m_plain, *listening, maxWaitMs, sp, log)) {
        accepted->release();
        return nullptr;
    }
    if (m_tcpNoDelay)
        ch->endpoint().setTcpNoDelay(true, log);
    return accepted;
}

bool Socket2::socket2_tlsRenegotiate(_clsTls &settings, uint32_t timeoutMs, LogBase &log, SocketParams &sp)
{
    LogContextExitor ctx(log, "socket2_tlsRenegotiate");
    if (m_sshTransport) {
        log.logError("No TLS renegotiation supported within an SSH tunnel.");
        return false;
    }
    if (m_connectionType != Tls || !m_tls) {
        log.logError("This is not a TLS connection.");
        return false;
    }
    // Renegotiation alone takes both locks: no send or receive runs meanwhile.
    CritSecExitor sending(m_sendLock);
    CritSecExitor receiving(m_receiveLock);
    if (!m_tls->protocol().initiateRenegotiate(m_tls->endpoint(), settings, timeoutMs, log, sp))
        return false;
    if (sp.monitorAbortCheck(log)) {
        log.logError("Socket SendBytes2 aborted by application.");
        return false;
    }
    return true;
}
