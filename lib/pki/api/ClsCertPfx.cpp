// The certificate object loaded from a PFX: every certificate goes into a
// fresh source, and the one with a private key (else the first) is loaded.
#include "pki/api/ClsCert.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "pki/api/ClsXmlCertVault.h"
#include "pki/x509/CertificateHolder.h"
#include "text/ClsMethodScope.h"

bool ClsCert::loadPfxData(const DataBuffer &pfx, XString &password, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "loadPfxData");
    password.setSecure(true);
    resetSystemCerts();
    SystemCerts *sources = getSystemCerts();
    if (!sources) {
        log.logError("No sysCerts.");
        return false;
    }
    CertificateHolder *holder = nullptr;
    sources->addPfxSource(pfx, password.getUtf8(), &holder, log);
    Certificate *cert = holder ? holder->getCertPtr(log) : nullptr;
    const bool ok = cert && injectCert(cert, log);
    if (!cert)
        log.logError("No primary certificate found.");
    delete holder;
    return ok;
}

bool ClsCert::LoadPfxFile(XString &path, XString &password)
{
    ClsMethodScope scope(*this, "LoadPfxFile");
    log().logData("class", "Cert");
    log().logData("pfxPath", path.getUtf8());
    DataBuffer bytes;
    bytes.setSecure(true);
    const bool ok = bytes.loadFileX(path, log()) && loadPfxData(bytes, password, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsCert::LoadPfxData(DataBuffer &bytes, XString &password)
{
    ClsMethodScope scope(*this, "LoadPfxData");
    const bool ok = loadPfxData(bytes, password, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsCert::LoadPfxData2(DataBuffer &bytes, XString &password)
{
    ClsMethodScope scope(*this, "LoadPfxData2");
    const bool ok = loadPfxData(bytes, password, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsCert::UseCertVault(ClsXmlCertVault &vault)
{
    ClsMethodScope scope(*this, "UseCertVault");
    const bool ok = useCertVault(vault.getCertMgr(), log());
    logSuccessFailure(ok);
    return ok;
}
