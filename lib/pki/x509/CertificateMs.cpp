// A certificate's CryptoAPI side: its context, found in the system stores or
// made from its DER, and the chain engine's and the revocation check's
// answers about it. The context, once made, stays with the certificate.
#include <memory>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/strings/XString.h"
#include "pki/capi/MsCertificate.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/ZandrelX509.h"

MsCertificate *Certificate::getMsCertificate(LogBase &log)
{
    CritSecExitor lock(*this);
    return buildMsCertContext(log) ? m_msCert : nullptr;
}

bool Certificate::buildMsCertContext(LogBase &log)
{
    CritSecExitor lock(*this);
    if (m_tag != kValidTag)
        return false;
    if (m_msCert)
        return true;
    ZandrelX509 *x = model();
    if (!x)
        return false;
    LogContextExitor ctx(log, "buildMsCertContext");
    DataBuffer der;
    if (!getDer(der) || der.getSize() == 0)
        return false;
    XString serial, issuerCn;
    x->getSerialNumber(serial);
    getIssuerPart("CN", issuerCn, log);
    // A source of its own, with nothing in it: only the system stores take part.
    SystemCerts *stores = SystemCerts::create();
    if (stores) {
        stores->addRef();
        m_msCert = stores->msFindMsCertBySerialAndIssuerCN(serial.getUtf8(), issuerCn.getUtf8(), log);
        stores->release();
    }
    if (!m_msCert)
        m_msCert = MsCertificate::msCert_createFromDer(
            der.getData(), der.getSize(), log,
            m_cspKeyInfo && m_cspKeyInfo->containerName.getSize() ? m_cspKeyInfo : nullptr);
    return m_msCert != nullptr;
}

bool Certificate::ensureMsCertContext()
{
    LogNull quiet;
    return buildMsCertContext(quiet);
}

Certificate *Certificate::createFromMsContext(capi::PCCERT_CONTEXT ctx, bool skipPrivateKey, LogBase &log)
{
    if (!ctx)
        return nullptr;
    LogContextExitor lc(log, "createFromMsContext");
    MsCertificate *ms = MsCertificate::createNew();
    if (!ms)
        return nullptr;
    ms->initializeCert(ctx, false, log);
    return createFromMsCert(ms, skipPrivateKey, log);
}

Certificate *Certificate::createFromMsCert(MsCertificate *ms, bool skipPrivateKey, LogBase &log)
{
    if (!ms)
        return nullptr;
    LogContextExitor ctx(log, "createFromMsCert");
    std::unique_ptr<MsCertificate> owned(ms);
    Certificate *cert = create();
    if (!cert)
        return nullptr;
    cert->m_msCert = owned.release();
    DataBuffer der;
    ZandrelX509 *x = cert->m_x509.getX509();
    if (!cert->m_msCert->getDer(der, &log) || !x || !x->loadX509Der(der, log)) {
        delete cert;
        return nullptr;
    }
    cert->setCspKeyInfo(&cert->m_msCert->getCspKeyInfo());
    cert->takeKeyFromContext(skipPrivateKey);
    return cert;
}

bool Certificate::isTrustedRootMs(LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "isTrustedRootMs");
    return ensureMsCertContext() && m_msCert->msCert_isTrustedRoot(log);
}

bool Certificate::isRevokedMs(LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "isRevokedMs");
    return ensureMsCertContext() && m_msCert->msCert_isRevoked(log);
}

int32_t Certificate::checkRevokedMs(LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "checkRevokedMs");
    if (!buildMsCertContext(log)) {
        log.logError("Failed to create MS certificate object.");
        return -1;
    }
    return m_msCert->msCertCheckRevoked(log);
}
