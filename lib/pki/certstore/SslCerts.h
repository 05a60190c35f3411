// The certificate chain a TLS client presents when the server asks for one:
// from a PFX file, from PEM, or from a certificate object. Each result is a new
// shared chain (one reference, the caller's) whose first certificate is the
// client's, or null with the reason in the log.
#pragma once

class ClsCert;
class LogBase;
class SharedCertChain;
class SystemCerts;
class XString;

class SslCerts {
public:
    virtual ~SslCerts() = default;

    // Every certificate of the PFX joins sysCerts, which then builds the chain
    // of the first one that has a private key (else of the first).
    static SharedCertChain *buildSslClientCertChainPfx(XString &path, XString &password, SystemCerts &sysCerts,
                                                       LogBase &log);
    static SharedCertChain *buildSslClientCertChainPem(XString &pathOrPem, XString &password, SystemCerts &sysCerts,
                                                       LogBase &log);
    // Tries once more with the certificate's own sources merged into sysCerts.
    static SharedCertChain *buildSslClientCertChain(ClsCert &cert, SystemCerts &sysCerts, LogBase &log);
};
