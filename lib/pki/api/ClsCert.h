// The certificate object: at most one certificate, through a holder, and its
// own certificate source. Loading and export are here; PFX files, key
// containers and the Windows stores wait for the PKCS#12 containers and the
// CryptoAPI bridge. A load fails when its input is not a certificate.
#pragma once

#include <cstdint>

#include "core/objects/ClsBase.h"
#include "pki/certstore/SystemCerts.h"

class Certificate;
class CertificateHolder;
class ClsCertChain;
class DataBuffer;
class LogBase;
class XString;

class ClsCert : public ClsBase, public SystemCertsHolder {
public:
    ClsCert();
    ~ClsCert() override;

    static ClsCert *createNewCls();
    // A new object holding cert, with cert in its own source; null for none.
    static ClsCert *createFromCertificate(Certificate *cert, LogBase &log);
    ClsCert *clone(LogBase &log);
    // The loaded certificate (borrowed), or null.
    Certificate *getCertificate();
    bool injectCert(Certificate *cert, LogBase &log);
    bool toString(XString &out) override;

    // --- Loading ---
    bool LoadFromFile(XString &path);
    bool LoadFromBase64(XString &text);
    bool LoadPem(XString &text);
    bool LoadFromBinary(DataBuffer &bytes);
    bool loadFromBinary(const unsigned char *bytes, uint32_t n, LogBase &log);
    bool SetFromEncoded(XString &text);
    bool LoadByEmailAddress(XString &email);
    bool LoadByIssuerAndSerialNumber(XString &issuerCn, XString &serialHex);

    // --- Export ---
    bool GetEncoded(XString &out);
    bool ExportCertPEM(XString &out);
    bool ExportCertPEMFile(XString &path);
    bool ExportCertDer(DataBuffer &out);
    bool ExportCertDERFile(XString &path);
    bool ExportCertXml(XString &out);
    bool SaveToFile(XString &path);
    bool PemFileToDerFile(XString &pemPath, XString &derPath);

    bool get_AvoidWindowsPkAccess() const { return m_avoidWindowsPkAccess; }
    void put_AvoidWindowsPkAccess(bool on) { m_avoidWindowsPkAccess = on; }

private:
    // Drops the certificate and the cached chain and verdict; a fresh source when asked.
    void dropCertificate(bool freshSource);
    // Takes h as the holder, parses it and adds its certificate to the source;
    // false (and no holder) when no certificate comes out.
    bool adoptHolder(CertificateHolder *h, LogBase &log);
    bool loadText(XString &text, bool freshSource);
    // The PEM text of the certificate; false with "No certificate" when none.
    bool pemText(StringBuffer &out, LogBase &log);
    Certificate *certOrLog(LogBase &log);

    bool m_avoidWindowsPkAccess = false;
    CertificateHolder *m_holder = nullptr;
    ClsCertChain *m_cachedChain = nullptr;
    bool m_cachedVerified = false;
};
