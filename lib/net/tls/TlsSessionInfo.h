// A saved TLS session for resumption: the server's chain, the session id
// and the 48-byte master secret, in buffers wiped when freed, and whether
// that secret is an extended one (a resumption must agree on it).
#pragma once

#include "core/buffers/DataBuffer.h"
#include "core/objects/ZandrelObject.h"

class TlsCertificates;

class TlsSessionInfo : public ZandrelObject {
public:
    TlsSessionInfo();
    ~TlsSessionInfo() override;
    TlsSessionInfo(const TlsSessionInfo &) = delete;
    TlsSessionInfo &operator=(const TlsSessionInfo &) = delete;

    // The saved chain with a reference added for the caller, or null.
    TlsCertificates *getServerCerts() const;
    // Replaces the chain, taking a reference (null clears it).
    void setServerCerts(TlsCertificates *certs);
    void clearSessionInfo();

    DataBuffer m_sessionId;
    DataBuffer m_masterSecret;
    bool m_extendedMasterSecret = false;

private:
    TlsCertificates *m_serverCerts = nullptr;
};
