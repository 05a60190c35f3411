// PFX content into the certificate sources: every certificate of a PKCS#12
// container, with the key kept with it, and the one that stands for it.
#include "pki/certstore/SystemCerts.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "pki/containers/Pkcs12.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"

bool SystemCerts::addPkcs12(Pkcs12 &pfx, CertificateHolder **outHolder, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "addPkcs12");
    if (outHolder)
        *outHolder = nullptr;
    CertificateHolder *chosen = nullptr;
    log.logDataLong("numCerts", pfx.numCerts());
    for (int32_t i = 0; i < pfx.numCerts(); ++i) {
        Certificate *cert = pfx.certAt(i, log);
        if (!cert)
            continue;
        if (!addCertificate_2(cert, log)) {
            log.logError("Failed to add certificate.");
            delete chosen;
            return false;
        }
        if (outHolder && !chosen && cert->hasPrivateKey(false, log))
            chosen = CertificateHolder::createFromCert(cert, log);
    }
    if (!outHolder)
        return true;
    if (!chosen && pfx.numCerts() > 0)
        if (Certificate *first = pfx.certAt(0, log))
            chosen = CertificateHolder::createFromCert(first, log);
    *outHolder = chosen;
    return true;
}

bool SystemCerts::addPfxSource(const DataBuffer &pfxDer, const char *passwordUtf8, CertificateHolder **outHolder,
                               LogBase &log)
{
    if (pfxDer.getSize() == 0)
        return false;
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "addPfxSource");
    if (outHolder)
        *outHolder = nullptr;
    Pkcs12 pfx;
    bool revert = false;
    if (!pfx.pkcs12FromDb(pfxDer, passwordUtf8, revert, log)) {
        log.logError("Failed to load and parse PCKS12.");
        return false;
    }
    return addPkcs12(pfx, outHolder, log);
}
