// The certificate's public key as a key object, and the private-key
// questions that reach the certificate's CryptoAPI context: the key-provider
// information that names its key container, and linking it to a container.
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "pki/api/ClsCert.h"
#include "pki/capi/MsCertificate.h"
#include "pki/keys/ClsPublicKey.h"
#include "pki/x509/Certificate.h"
#include "text/ClsMethodScope.h"

namespace {

constexpr const char *kLinkedProvider = "Microsoft Base Cryptographic Provider v1.0";

} // namespace

ClsPublicKey *ClsCert::ExportPublicKey()
{
    ClsMethodScope scope(*this, "ExportPublicKey");
    Certificate *cert = getCertificate();
    if (!cert) {
        log().logError("No certificate");
        return nullptr;
    }
    DataBuffer der;
    ClsPublicKey *key = cert->getPublicKeyDer(der, log()) ? ClsPublicKey::createNewCls() : nullptr;
    if (key && !key->loadAnyDer(der, log())) {
        ClsBase::releaseIfValid(key);
        key = nullptr;
    }
    logSuccessFailure(key != nullptr);
    return key;
}

bool ClsCert::isPrivateKeyExportable(LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "isPrivateKeyExportable");
    Certificate *cert = getCertificate();
    if (m_avoidWindowsPkAccess) {
        log.logInfo("Assuming non-exportable because the AvoidWindowsPkAccess property is set to true.");
        return false;
    }
    if (!cert)
        return false;
    if (!cert->hasPrivateKey(true, log)) {
        log.logInfo("This certificate does not have a private key.");
        return false;
    }
    return !cert->privateKeyNotExportable(log);
}

bool ClsCert::get_PrivateKeyExportable()
{
    ClsMethodScope scope(*this, "PrivateKeyExportable");
    const bool exportable = isPrivateKeyExportable(log());
    log().logDataLong("exportable", exportable ? 1 : 0);
    return exportable;
}

MsCertificate *ClsCert::msCertOf(LogBase &log)
{
    Certificate *c = getCertificate();
    return c ? c->getMsCertificate(log) : nullptr;
}

bool ClsCert::get_HasKeyContainer()
{
    ClsMethodScope scope(*this, "HasKeyContainer");
    if (!certOrLog(log()))
        return false;
    MsCertificate *ms = msCertOf(log());
    return ms && ms->hasKeyProviderInfo(log());
}

void ClsCert::keyInfoText(const char *name, bool provider, XString &out)
{
    ClsMethodScope scope(*this, name);
    out.clear();
    MsCertificate *ms = msCertOf(log());
    StringBuffer text;
    if (!ms || !(provider ? ms->getProviderName(text, log()) : ms->getKeyContainerName(text, log())))
        return;
    log().logData("keyContainerName", text.getString());
    out.setFromSbUtf8(text);
}

void ClsCert::get_KeyContainerName(XString &out) { keyInfoText("get_KeyContainerName", false, out); }

void ClsCert::get_CspName(XString &out) { keyInfoText("get_CspName", true, out); }

bool ClsCert::get_MachineKeyset()
{
    ClsMethodScope scope(*this, "MachineKeyset");
    MsCertificate *ms = msCertOf(log());
    bool on = false;
    return ms && ms->getMachineKeyset(on, log()) && on;
}

bool ClsCert::get_Silent()
{
    ClsMethodScope scope(*this, "Silent");
    MsCertificate *ms = msCertOf(log());
    bool on = false;
    return ms && ms->getSilentFlag(on, log()) && on;
}

bool ClsCert::LinkPrivateKey(XString &keyContainer, bool machineKeyset, bool forSigning)
{
    ClsMethodScope scope(*this, "LinkPrivateKey");
    log().logDataXString("keyContainer", keyContainer);
    log().logDataLong("machineKeyset", machineKeyset ? 1 : 0);
    log().logDataLong("forSigning", forSigning ? 1 : 0);
    Certificate *c = certOrLog(log());
    XString provider;
    provider.appendUtf8(kLinkedProvider);
    const bool ok = c && c->linkPrivateKey(provider, keyContainer, machineKeyset, forSigning, log());
    logSuccessFailure(ok);
    return ok;
}
