// The single-owner handle of one Certificate, or of unparsed text, bytes or
// DER parsed on the first request; lists of certificates are owning
// ExtPtrArrays of holders. Not locked: the owner serialises access.
#pragma once

#include <cstdint>

#include "core/objects/ZandrelObject.h"

namespace zandrel { class StringBuffer; }
using zandrel::StringBuffer;
class Certificate;
class DataBuffer;
class ExtPtrArray;
class LogBase;
class SystemCerts;
class ZandrelX509;

class CertificateHolder : public NonRefCountedObj {
public:
    static constexpr uint32_t kValidTag = 0xFF56A1CD;

    CertificateHolder() = default;
    ~CertificateHolder() override;
    CertificateHolder(const CertificateHolder &) = delete;
    CertificateHolder &operator=(const CertificateHolder &) = delete;

    // --- Factories (null on failure) ---
    static CertificateHolder *createFromCert(Certificate *cert, LogBase &log);
    // The text and byte forms keep a reference to sysCerts (may be null) for their parse.
    static CertificateHolder *createFromText(const char *text, uint32_t n, SystemCerts *sysCerts);
    static CertificateHolder *createFromBinary(const unsigned char *bytes, uint32_t n, SystemCerts *sysCerts);
    static CertificateHolder *createFromDer(const unsigned char *der, uint32_t n, LogBase &log);
    static CertificateHolder *createFromFile(const char *path, SystemCerts *sysCerts, LogBase &log);
    static CertificateHolder *createFromCertPem(const StringBuffer &pem, SystemCerts *sysCerts, LogBase &log);
    static CertificateHolder *createFromX509(ZandrelX509 *x509, LogBase &log);

    // The held certificate (borrowed), parsing a pending form once; null on failure.
    Certificate *getCertPtr(LogBase &log);
    void setCert(Certificate *cert);
    CertificateHolder *clone() const;
    void dropPendingForms();

    // --- Lists of holders ---
    static Certificate *certAt(const ExtPtrArray &holders, int32_t index, LogBase &log);
    static bool appendToList(Certificate *cert, ExtPtrArray &holders, LogBase &log);
    static bool copyList(const ExtPtrArray &from, ExtPtrArray &to);

private:
    static CertificateHolder *holding(Certificate *cert);
    void holdSysCerts(SystemCerts *sysCerts);

    Certificate *m_cert = nullptr;
    StringBuffer *m_text = nullptr;
    DataBuffer *m_bytes = nullptr;
    DataBuffer *m_der = nullptr;
    SystemCerts *m_sysCerts = nullptr;
    uint32_t m_tag = kValidTag;
};
