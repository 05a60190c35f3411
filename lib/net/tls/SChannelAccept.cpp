// The server side of a TLS channel: accepting a connection with the
// server handshake, the chain it presents, the certificate authorities whose
// clients it accepts, and the client certificates it received.
#include <new>

#include "core/log/LogBase.h"
#include "net/socket/SocketParams.h"
#include "net/socket/ZandrelSocket.h"
#include "net/tls/SChannelZandrel.h"
#include "net/tls/TlsCertificateMessages.h"
#include "pki/api/SharedCertChain.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"
#include "pki/x509/ZandrelX509.h"
#include "text/ZdStringTable.h"

bool SChannelZandrel::setServerCertChain(SharedCertChain *chain, LogBase &log)
{
    // The new reference is taken before the old one is given up, so setting the chain that is
    // already held cannot free it in between. Null just drops the present chain.
    if (chain)
        chain->addRef();
    if (m_serverCertChain)
        m_serverCertChain->release();
    m_serverCertChain = chain;
    // Changing the chain ends any connection the channel has, so the chain has to be set before a
    // handshake and not during a session.
    terminateAndReset(log);
    return true;
}

Certificate *SChannelZandrel::getOwnCertificate(LogBase &log)
{
    return m_serverCertChain ? m_serverCertChain->getCertificate(0, log) : nullptr;
}

bool SChannelZandrel::serverHandshakeOnEndpoint(_clsTls &settings, SharedCertChain *chain, uint32_t maxWaitMs,
                                                SocketParams &sp, LogBase &log)
{
    // Pointers handed out by getReceivedClientCert for an earlier connection become invalid here,
    // because the list owns its objects.
    m_clientCertObjects.removeAllObjects();
    return m_protocol.serverHandshake(false, false, settings, m_endpoint, maxWaitMs, sp, chain, log);
}

bool SChannelZandrel::scAcceptConnection(_clsTls &settings, ZandrelSocket &listener, SChannelZandrel &listening,
                                         uint32_t maxWaitMs, SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(&log, "scAcceptConnection");
    sp.clearResultFlags();
    // The chain belongs to the listening channel; this channel takes just the accepted connection
    // and does not store the chain.
    SharedCertChain *chain = listening.m_serverCertChain;
    if (!chain) {
        log.logError("No server certificate has been specified.");
        sp.m_connectFailReason = 104;
        sp.m_connectFailed = true;
        return false;
    }
    // This reference keeps the chain alive until the handshake is over, even if the listening
    // channel is given another chain during the wait.
    chain->addRef();
    // Nothing of an earlier connection survives but the acceptable CA names.
    releaseServerCert();
    terminateForAccept(log);
    // The new socket is owned here until setOwnedSocket passes it to the endpoint, so a failed
    // accept deletes it. After a failed handshake it stays with the endpoint.
    auto *accepted = new (std::nothrow) ZandrelSocket();
    bool ok = accepted != nullptr;
    if (!ok)
        log.logError("No socket connection.");
    else if (!(ok = listener.acceptNextConnection(*accepted, true, maxWaitMs, sp, log)))
        delete accepted;
    else
        m_endpoint.setOwnedSocket(accepted);
    if (ok && !(ok = serverHandshakeOnEndpoint(settings, chain, maxWaitMs, sp, log)))
        log.logError("Server handshake failed.");
    chain->release();
    return ok;
}

int32_t SChannelZandrel::numReceivedClientCerts()
{
    TlsProtocolLock lock(m_protocol);
    // Only certificates whose CertificateVerify held, in a completed handshake, count.
    if (!m_protocol.m_handshakeComplete || !m_protocol.m_clientCertificates)
        return 0;
    return m_protocol.m_clientCertificates->numCertificates();
}

Certificate *SChannelZandrel::getReceivedClientCert(int32_t index, LogBase &log)
{
    TlsProtocolLock lock(m_protocol);
    // The count takes the same lock again, so TlsProtocolLock has to allow nested use by one
    // thread. The count is 0 before the handshake completes, which makes every index invalid until
    // then.
    if (index < 0 || index >= numReceivedClientCerts())
        return nullptr;
    ZandrelX509 *x = m_protocol.m_clientCertificates->getCertificate(index, log);
    // Each call makes a new object, so asking twice for index 0 adds two to the list; they stay
    // there until the next server handshake empties it.
    Certificate *c = x ? Certificate::createFromX509(x, log) : nullptr;
    // The channel's list holds the object; the caller borrows it.
    if (!c || !CertificateHolder::appendToList(c, m_clientCertObjects, log))
        return nullptr;
    return c;
}

int32_t SChannelZandrel::numAcceptableCaNames()
{
    TlsProtocolLock lock(m_protocol);
    // A client reads the names of the CertificateRequest it received.
    if (!m_protocol.m_isServer && m_protocol.m_certificateRequest)
        return m_protocol.m_certificateRequest->m_caNames.numStrings();
    // A server, or a client that has no CertificateRequest yet, reports the names set with
    // addAcceptableCaName. getAcceptableCaName chooses in the same way, so count and index fit
    // together.
    return m_protocol.m_acceptableCaNames ? m_protocol.m_acceptableCaNames->numStrings() : 0;
}

bool SChannelZandrel::getAcceptableCaName(int32_t index, StringBuffer &out)
{
    TlsProtocolLock lock(m_protocol);
    out.clear();
    if (!m_protocol.m_isServer && m_protocol.m_certificateRequest)
        return m_protocol.m_certificateRequest->m_caNames.getStringAt(index, out);
    return m_protocol.m_acceptableCaNames && m_protocol.m_acceptableCaNames->getStringAt(index, out);
}

void SChannelZandrel::addAcceptableCaName(const char *name)
{
    TlsProtocolLock lock(m_protocol);
    StringBuffer n(name ? name : "");
    // Null and blank names are dropped after trimming, so they never create the table.
    n.trimWhitespace();
    if (n.isEmpty())
        return;
    if (!m_protocol.m_acceptableCaNames)
        m_protocol.m_acceptableCaNames = _zdStringTable::createNew();
    if (m_protocol.m_acceptableCaNames)
        m_protocol.m_acceptableCaNames->appendString(false, n);
}
