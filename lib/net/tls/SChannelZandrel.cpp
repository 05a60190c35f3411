/*
 * Sets up, uses and closes a TLS channel over the socket held by m_endpoint, while m_protocol does
 * the handshakes and records. Each way to connect first drops the old certificate and connection,
 * then gives the endpoint its socket and runs a handshake. Client connections go through
 * handshakeAndCheck, which tests the certificate chain, the host name and an optional name
 * requirement before the channel counts as established. Application data is then sent and received
 * through the protocol, and shutdownChannel exchanges close notifies and can drop the connection.
 */
#include "net/tls/SChannelZandrel.h"

#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "net/socket/SocketParams.h"
#include "net/socket/ZandrelSocket.h"
#include "net/tls/TlsCertificateMessages.h"
#include "net/tls/TlsSettings.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/ZandrelX509.h"

SChannelZandrel::SChannelZandrel()
{
    // The list frees the certificate objects that getReceivedClientCert adds to it and lends to
    // callers.
    m_clientCertObjects.setOwnsItems(true);
    checkParamTags();
}

SChannelZandrel::~SChannelZandrel()
{
    checkParamTags();
    releaseServerCert();
    LogNull log;
    // Passing null gives back the channel's reference to the chain, and also ends the connection
    // and resets the protocol. The discarding log stands in because a destructor has no caller's
    // log.
    setServerCertChain(nullptr, log);
    m_endpoint.terminateConnection(300, nullptr, log);
    checkParamTags();
}

// The log may be null for callers to whom a missing socket is no error worth a line.
SChannelZandrel::SocketUse::SocketUse(TlsEndpoint &ep, LogBase *log) : m_ep(ep), m_socket(ep.lockSocket())
{
    if (!m_socket && log)
        log->logError("No socket connection.");
}

SChannelZandrel::SocketUse::~SocketUse()
{
    if (m_socket)
        m_ep.releaseSocket();
}

void SChannelZandrel::releaseServerCert()
{
    if (m_serverCert)
        m_serverCert->release();
    // Set to null so that a second call releases nothing twice. The verified mark goes with the
    // certificate it was about, and must not carry over to the next connection.
    m_serverCert = nullptr;
    m_serverCertVerified = false;
}

void SChannelZandrel::terminateAndReset(LogBase &log)
{
    m_endpoint.terminateConnection(300, nullptr, log);
    m_protocol.resetState(true, true, log);
}

void SChannelZandrel::terminateForAccept(LogBase &log)
{
    m_endpoint.terminateConnection(300, nullptr, log);
    // Differs from terminateAndReset in the second flag alone; accepting uses this form to keep
    // the acceptable CA names set beforehand.
    m_protocol.resetState(true, false, log);
}

bool SChannelZandrel::handshakeAndCheck(StringBuffer &host, _clsTls &settings, uint32_t maxWaitMs, SocketParams &sp,
                                        LogBase &log, const char *suffix)
{
    StringBuffer text;
    // The order below is fixed: the handshake delivers the certificates, the host and the leaf are
    // stored, and then the checks read both. The suffix in the log tells which way of connecting
    // failed: "(1)" convertToTls, "(2)" the tunnel, "(3)" connectImplicitSsl.
    m_protocol.ensureSecurityParams(log);
    if (!m_protocol.clientHandshake(false, host, m_endpoint, settings, maxWaitMs, sp, log)) {
        text.setString("Client handshake failed. ");
        text.append(suffix);
        log.logError(text.getString());
        return false;
    }
    // Stored before checkServerCert, which compares the leaf with m_host and not with the
    // argument.
    m_host.setString(host.getString());
    m_host.trimWhitespace();
    // The callers have released the earlier certificate, so without a leaf m_serverCert stays
    // null. The connection then fails even with verification off, since checkServerCertRequirement
    // demands a certificate.
    if (ZandrelX509 *leaf = m_protocol.getServerCert(0, log))
        m_serverCert = Certificate::createFromX509Ref(leaf, log);
    // A resumed session is checked over the chain it saved, like a new one.
    if (!checkServerCert(settings.get_RequireSslCertVerify(), settings.getSystemCerts(), sp, log)) {
        text.setString("Server certificate verification failed. ");
        text.append(suffix);
        log.logError(text.getString());
        return false;
    }
    // Runs whether or not verification is on, so a requirement set by the user holds in both
    // cases.
    if (!checkServerCertRequirement(sp, log)) {
        text.setString("Server certificate did not have the user-specified requirement. ");
        text.append(suffix);
        log.logError(text.getString());
        return false;
    }
    return true;
}

bool SChannelZandrel::connectImplicitSsl(StringBuffer &host, int32_t port, _clsTls &settings, uint32_t maxWaitMs,
                                         SocketParams &sp, LogBase &log)
{
    if (!hasValidObjectTag())
        return false;
    LogContextExitor ctx(&log, "connectImplicitSsl");
    // The old certificate and session go before the new socket is made, so a failed connect leaves
    // no trace of the earlier server.
    releaseServerCert();
    terminateAndReset(log);
    sp.clearResultFlags();
    auto *sock = new (std::nothrow) ZandrelSocket();
    if (!sock) {
        log.logError("No socket connection.");
        return false;
    }
    m_endpoint.setOwnedSocket(sock);
    // The socket is locked for the connect although the endpoint owns it, so that a release from
    // another thread cannot free it meanwhile. The lock may give null, which counts as not
    // connected.
    ZandrelSocket *s = m_endpoint.lockOwnedSocket();
    const bool connected = s && s->connectSocket(host, port, settings, sp, log);
    if (s)
        m_endpoint.releaseSocket();
    if (!connected) {
        if (log.m_verboseLogging)
            log.logError("pmConnect failed.");
        return false;
    }
    if (!handshakeAndCheck(host, settings, maxWaitMs, sp, log, "(3)"))
        return false;
    if (log.m_verboseLogging)
        log.logInfo("SSL/TLS Channel Established.");
    return true;
}

bool SChannelZandrel::convertToTls(StringBuffer &host, _clsTls &settings, ZandrelSocket &sock, uint32_t maxWaitMs,
                                   SocketParams &sp, LogBase &log)
{
    sp.clearResultFlags();
    if (sock.isListening()) {
        log.logError("A listening socket carries no connection to secure.");
        return false;
    }
    // The role follows from how the connection arose: an accepted socket gets the server
    // handshake, any other the client one with its checks.
    const bool server = sock.acceptedAsServer();
    // Tested before the reset and the takeover, so a missing chain leaves both the present
    // connection and the caller's socket as they were.
    if (server && !m_serverCertChain) {
        log.logError("No server certificate has been specified.");
        sp.m_connectFailReason = 104;
        sp.m_connectFailed = true;
        return false;
    }
    releaseServerCert();
    terminateAndReset(log);
    auto *mine = new (std::nothrow) ZandrelSocket();
    // The connection moves from the caller's socket into one the channel owns. If the move fails,
    // the new object is deleted here, which is harmless for null.
    if (!mine || !mine->takeOverConnection(sock)) {
        delete mine;
        log.logError("No socket connection.");
        return false;
    }
    m_endpoint.setOwnedSocket(mine);
    if (server) {
        if (!serverHandshakeOnEndpoint(settings, m_serverCertChain, maxWaitMs, sp, log)) {
            log.logError("Server handshake failed. (1)");
            log.logDataLong("connectionClosed", sp.m_connectionClosed ? 1 : 0);
            return false;
        }
        return true;
    }
    if (!handshakeAndCheck(host, settings, maxWaitMs, sp, log, "(1)")) {
        log.logDataLong("connectionClosed", sp.m_connectionClosed ? 1 : 0);
        return false;
    }
    if (log.m_verboseLogging)
        log.logInfo("Secure Channel Established.");
    return true;
}

bool SChannelZandrel::checkServerCertRequirement(SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(&log, "checkServerCertRequirement");
    if (!m_serverCert) {
        log.logError("No server cert.");
        sp.m_connectFailReason = 104;
        return false;
    }
    // Both a name and a value are needed for a requirement; with either one empty, any certificate
    // passes this check.
    if (m_reqName.isEmpty() || m_reqValue.isEmpty())
        return true;
    log.logDataSb("reqName", m_reqName);
    log.logDataSb("reqValue", m_reqValue);
    XString actual;
    bool got = false;
    const char *tag = nullptr;
    // The setter has lowered and trimmed the name, so these comparisons use lower case, and
    // "SubjectDN" from the user arrives as "subjectdn".
    if (m_reqName.equals("subjectdn")) {
        got = m_serverCert->getSubjectDN(actual, log);
        tag = "subjectDN";
    } else if (m_reqName.equals("issuerdn")) {
        got = m_serverCert->getIssuerDN(actual, log);
        tag = "issuerDN";
    } else if (m_reqName.equals("subjectcn")) {
        got = m_serverCert->getX509() && m_serverCert->getX509()->getSubjectCN(actual, log);
        tag = "subjectCN";
    } else if (m_reqName.equals("issuercn")) {
        got = m_serverCert->getX509() && m_serverCert->getX509()->getIssuerCN(actual, log);
        tag = "issuerCN";
    } else {
        // A requirement nothing can check passes nothing.
        log.logError("Unknown server certificate requirement.");
        sp.m_connectFailReason = 108;
        return false;
    }
    // The whole name must be equal: a required CN of "mail" does not accept "mail2". A name that
    // cannot be read fails like one that differs.
    if (!got || !actual.equalsUtf8(m_reqValue.getString())) {
        log.logDataXString(tag, actual);
        log.logError(got ? "SSL server requirement does not match." : "Failed to get the certificate's name.");
        sp.m_connectFailReason = 108;
        return false;
    }
    log.logInfo("SSL server cert matches the requirement.");
    return true;
}

void SChannelZandrel::setServerCertRequirement(const char *name, const char *value)
{
    // Cleared first, so null for either argument removes the requirement and no half of an old one
    // remains.
    m_reqName.clear();
    m_reqValue.clear();
    if (!name || !value)
        return;
    m_reqName.setString(name);
    m_reqName.toLowerCase();
    m_reqName.trimWhitespace();
    // The value is kept exactly as given, with its case and spaces, because it is compared with
    // the certificate's text as it stands.
    m_reqValue.setString(value);
}

void SChannelZandrel::getServerCertRequirement(StringBuffer &name, StringBuffer &value) const
{
    name.setString(m_reqName.getString());
    value.setString(m_reqValue.getString());
}

bool SChannelZandrel::sendBytes(const unsigned char *data, uint32_t len, bool noWait, uint32_t maxWaitMs,
                                uint32_t &sent, LogBase &log, SocketParams &sp)
{
    // The count is all or nothing: len after success and 0 after a failure, even if part of the
    // data had already gone out. Empty input succeeds without touching the connection.
    sent = 0;
    if (!data || len == 0)
        return true;
    if (!m_protocol.sendAppData(data, len, m_endpoint, noWait, maxWaitMs, sp, log))
        return false;
    sent = len;
    return true;
}

bool SChannelZandrel::scReceiveBytes(DataBuffer &out, uint32_t maxWaitMs, bool stopAfterReneg, bool &renegotiated,
                                     SocketParams &sp, LogBase &log, bool &endOfSession)
{
    renegotiated = false;
    endOfSession = false;
    const bool ok =
        m_protocol.receiveApplicationData(m_endpoint, out, maxWaitMs, stopAfterReneg, renegotiated, sp, log);
    // Set after failed reads as well, so the caller can tell a session the peer ended properly
    // from a broken connection.
    endOfSession = m_protocol.m_closeNotifyReceived;
    return ok;
}

bool SChannelZandrel::shutdownChannel(bool forceClose, bool sendCloseNotify, uint32_t maxWaitMs, LogBase &log,
                                      ProgressMonitor *pm)
{
    LogContextExitor ctx(&log, "shutdownChannel");
    if (m_endpoint.isSocketInvalid())
        return true;
    SocketParams sp(pm);
    bool ok = true;
    if (sendCloseNotify) {
        // A failed send is logged and does not stop the shutdown; the result depends on reading
        // the peer's notify.
        if (!m_protocol.sendCloseNotify(m_endpoint, maxWaitMs, sp, log))
            log.logError("Failed to send SSL/TLS close notify.");
        // Closes the sending direction alone, so the peer sees the end while its own close notify
        // can still be read below.
        if (forceClose)
            m_endpoint.sendFinOnly(log);
        // Many peers close without a notify, so the errors of this read go to a discarding log and
        // one verbose line replaces them.
        LogNull quiet;
        ok = m_protocol.readCloseNotify(m_endpoint, maxWaitMs, sp, quiet);
        if (!ok && log.m_verboseLogging)
            log.logInfo("Did not receive SSL/TLS close notify (this is common and not an error).");
    }
    // Comes last because it closes the socket the notify is read from. Without sendCloseNotify
    // nothing is exchanged and the result is true.
    if (forceClose)
        terminateAndReset(log);
    return ok;
}
