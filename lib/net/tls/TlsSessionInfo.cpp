/*
 * Manages the lifetime of a saved session: both secret buffers are marked for wiping at
 * construction, and the destructor uses the same clearing as an explicit reset.
 */
#include "net/tls/TlsSessionInfo.h"

#include "net/tls/TlsCertificateMessages.h"

TlsSessionInfo::TlsSessionInfo()
{
    m_sessionId.setSecure(true);
    m_sessionId.ensureBuffer(128);
    m_masterSecret.setSecure(true);
    m_masterSecret.ensureBuffer(64);
}

TlsSessionInfo::~TlsSessionInfo() { clearSessionInfo(); }

TlsCertificates *TlsSessionInfo::getServerCerts() const
{
    if (m_serverCerts)
        m_serverCerts->addRef();
    return m_serverCerts;
}

void TlsSessionInfo::setServerCerts(TlsCertificates *certs)
{
    // The new reference comes first, so setting the chain already held cannot free it.
    if (certs)
        certs->addRef();
    if (m_serverCerts)
        m_serverCerts->release();
    m_serverCerts = certs;
}

void TlsSessionInfo::clearSessionInfo()
{
    m_sessionId.secureClear();
    m_masterSecret.secureClear();
    m_extendedMasterSecret = false;
    setServerCerts(nullptr);
}
