// The client's check of the server it reached: the chain must end at a
// trust anchor this side holds and the leaf must name the host the caller
// asked for. With verification on, a check that cannot be completed fails.
#include "core/log/LogBase.h"
#include "net/socket/SocketParams.h"
#include "net/tls/SChannelZandrel.h"
#include "net/tls/TlsHostName.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/ZandrelX509.h"

namespace {

constexpr int32_t kFailNoServerCert = 104;
constexpr int32_t kFailServerCertInvalid = 106;

} // namespace

bool SChannelZandrel::checkServerCert(bool requireVerify, SystemCerts *sources, SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(&log, "checkServerCert");
    if (!requireVerify) {
        if (log.m_verboseLogging) {
            log.logInfo("Not verifying server certificate...");
            log.logInfo("Set the RequireSslCertVerify property to enable verification.");
        }
        return true;
    }
    if (!m_serverCert || !m_serverCert->getX509()) {
        log.logError("No server certificate is available.");
        sp.m_connectFailReason = kFailNoServerCert;
        m_endpoint.terminateConnection(300, nullptr, log);
        return false;
    }
    m_serverCertVerified = false;
    if (log.m_verboseLogging)
        log.logInfo("Verifying server certificate...");
    const bool chainOk = m_protocol.validateServerCerts(sources, log);
    const bool hostOk = chainOk && TlsHostName::certMatchesHost(*m_serverCert->getX509(), m_host.getString(), log);
    if (!chainOk || !hostOk) {
        log.logError(chainOk ? "The server certificate does not name the host connected to."
                             : "SSL server certificate verification failed.");
        sp.m_connectFailReason = kFailServerCertInvalid;
        // Nothing of the caller's goes to a server that could not be verified.
        m_endpoint.terminateConnection(300, nullptr, log);
        return false;
    }
    if (log.m_verboseLogging)
        log.logInfo("Server certificate is verified.");
    m_serverCertVerified = true;
    return true;
}

Certificate *SChannelZandrel::getRemoteServerCerts(SystemCerts *sources, LogBase &log)
{
    const int32_t n = sources ? m_protocol.numServerCerts() : 0;
    for (int32_t i = 0; i < n; ++i) {
        ZandrelX509 *x509 = m_protocol.getServerCert(i, log);
        Certificate *cert = x509 ? Certificate::createFromX509Ref(x509, log) : nullptr;
        if (!cert)
            continue;
        sources->addCertificate_2(cert, log);
        cert->release();
    }
    return m_serverCert;
}
