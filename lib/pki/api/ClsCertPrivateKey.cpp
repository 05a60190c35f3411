// The private key kept with the certificate object's certificate: handed
// out (from the certificate's key container when only it holds the key),
// replaced, in PEM, and exported with the certificate as a PFX.
#include <memory>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "pki/api/ClsCert.h"
#include "pki/api/ClsPfx.h"
#include "pki/keys/ClsPrivateKey.h"
#include "pki/x509/Certificate.h"
#include "text/ClsMethodScope.h"

ClsPrivateKey *ClsCert::exportPrivateKey(LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "exportPrivateKey");
    Certificate *cert = getCertificate();
    if (!cert) {
        log.logError("No certificate");
        return nullptr;
    }
    DataBuffer der;
    der.setSecure(true);
    if (!cert->getPrivateKeyDer(der, log)) {
        if (m_avoidWindowsPkAccess) {
            log.logError("Avoiding Windows private key access because the AvoidWindowPkAccess property is true.");
            return nullptr;
        }
        bool notExportable = false;
        if (!cert->certGetPrivateKeyAsDER(der, notExportable, log)) {
            log.logError("Failed to export private key.");
            if (notExportable)
                log.logError("The private key is not exportable from the Windows protected store.");
            return nullptr;
        }
    }
    ClsPrivateKey *key = ClsPrivateKey::createNewCls();
    if (key && !key->loadAnyDer(der, log)) {
        ClsBase::releaseIfValid(key);
        return nullptr;
    }
    return key;
}

ClsPrivateKey *ClsCert::ExportPrivateKey()
{
    ClsMethodScope scope(*this, "ExportPrivateKey");
    ClsPrivateKey *key = exportPrivateKey(log());
    logSuccessFailure(key != nullptr);
    return key;
}

bool ClsCert::setPrivateKey(ClsPrivateKey &key, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "setPrivateKey");
    Certificate *cert = getCertificate();
    if (!cert) {
        log.logError("No certificate");
        return false;
    }
    DataBuffer der;
    der.setSecure(true);
    const bool ok = key.getPkcs1Der(der, log);
    if (ok && der.getSize() != 0)
        cert->setPrivateKeyDer(der, log);
    else
        log.logError("Private key DER is empty.");
    return ok;
}

bool ClsCert::SetPrivateKey(ClsPrivateKey &key)
{
    ClsMethodScope scope(*this, "SetPrivateKey");
    const bool ok = setPrivateKey(key, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsCert::GetPrivateKeyPem(XString &out)
{
    ClsMethodScope scope(*this, "GetPrivateKeyPem");
    out.clear();
    out.setSecure(true);
    Certificate *cert = getCertificate();
    StringBuffer pem;
    pem.setSecure(true);
    if (!cert)
        log().logError("No certificate");
    const bool ok = cert && cert->getPrivateKeyPem(pem, log()) && out.setFromSbUtf8(pem);
    logSuccessFailure(ok);
    return ok;
}

bool ClsCert::SetPrivateKeyPem(XString &pem)
{
    ClsMethodScope scope(*this, "SetPrivateKeyPem");
    Certificate *cert = getCertificate();
    const bool ok = cert && cert->setPrivateKeyPem(pem, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsCert::exportToPfx(XString &password, bool includeChain, DataBuffer &out, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "exportToPfx");
    password.setSecure(true);
    out.clearData();
    std::unique_ptr<ClsPfx, void (*)(ClsPfx *)> pfx(ClsPfx::createNewCls(),
                                                    [](ClsPfx *p) { ClsBase::releaseIfValid(p); });
    if (!pfx)
        return false;
    pfx->mergeFrom(*this, log);
    return pfx->addCert(*this, includeChain, false, log) && pfx->pfxToDb(password, out, log);
}

bool ClsCert::ExportToPfxData(XString &password, bool includeChain, DataBuffer &out)
{
    ClsMethodScope scope(*this, "ExportToPfxData");
    const bool ok = exportToPfx(password, includeChain, out, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsCert::ExportToPfxFile(XString &path, XString &password, bool includeChain)
{
    ClsMethodScope scope(*this, "ExportToPfxFile");
    log().logData("pfxFilename", path.getUtf8());
    log().logDataLong("includeCertChain", includeChain);
    DataBuffer der;
    const bool ok = exportToPfx(password, includeChain, der, log()) && der.saveToFile(path.getUtf8(), &log());
    logSuccessFailure(ok);
    return ok;
}
