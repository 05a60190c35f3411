// TLS settings of the public network classes: protocol versions, allowed
// cipher suites, the smallest RSA key accepted, server-certificate checking,
// the pin set, the client certificate chain, and what the last handshake
// negotiated. Only stored and normalised; the TLS engine reads them.
// Its certificate sources (the SystemCertsHolder part) lend intermediates
// for chain checks and build the client certificate chain.
#pragma once

#include <cstdint>
#include <functional>

#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "net/socket/TcpSettings.h"
#include "pki/certstore/SystemCerts.h"

class ClsCert;
class LogBase;
class SharedCertChain;

class _clsTls : public _clsTcp, public SystemCertsHolder {
public:
    _clsTls() = default;
    ~_clsTls() override;

    void get_TlsPinSet(XString &out);
    void put_TlsPinSet(const XString &v);
    void get_AllowedCiphers(XString &out);
    // Lower-cased; "rsa512", "rsa1024" and "rsa2048" set the minimum RSA key size.
    void put_AllowedCiphers(const XString &v);
    void get_TlsProtocol(XString &out);
    void put_TlsProtocol(XString &v);
    int32_t tlsProtocolCode() const { return m_protocolCode; }
    void get_NegotiatedTlsVersion(XString &out);
    void get_NegotiatedCipherSuite(XString &out);
    // Set by the TLS engine when a ServerHello is known (empty at a handshake's start).
    void setNegotiated(const char *version, const char *suite);
    bool get_RequireSslCertVerify() const { return m_requireCertVerify; }
    void put_RequireSslCertVerify(bool v) { m_requireCertVerify = v; }
    int32_t minRsaKeySize() const { return m_minRsaKeySize; }
    void setMinRsaKeySize(int32_t bits) { m_minRsaKeySize = bits; }

    bool SetSslClientCert(ClsCert *cert);
    bool SetSslClientCertPem(XString &path, XString &password);
    bool SetSslClientCertPfx(XString &path, XString &password);
    SharedCertChain *getClientCertChain() const { return m_clientChain; }

    bool checkRsaKeySize(int32_t bits, LogBase &log);
    void copyTlsSettings(_clsTls &other);

    static int32_t parseTlsProtocolName(const char *text);
    static void tlsProtocolName(int32_t code, StringBuffer &out);
    // The name of a wire version (major, minor).
    static const char *negotiatedVersionName(int32_t major, int32_t minor);

private:
    void releaseClientChain();
    // A public setter's frame: the old chain goes, build makes the new one from the sources.
    bool setClientChain(const char *method, const std::function<SharedCertChain *(SystemCerts &)> &build);

    SharedCertChain *m_clientChain = nullptr;
    XString m_pinSet;
    XString m_allowedCiphers;
    int32_t m_protocolCode = 0;
    int32_t m_minRsaKeySize = 1024;
    // A client checks the server it names unless the caller turns checking off.
    bool m_requireCertVerify = true;
    StringBuffer m_negotiatedVersion;
    StringBuffer m_negotiatedSuite;
};
