// The certificate's public key as a key object, and the private-key
// questions that reach the certificate's CryptoAPI context. This build holds
// no such context: a key is either kept with the certificate or absent, and
// the container members answer their empty value and say why.
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "pki/api/ClsCert.h"
#include "pki/keys/ClsPublicKey.h"
#include "pki/x509/Certificate.h"
#include "text/ClsMethodScope.h"

namespace {

constexpr const char *kNoContext =
    "The certificate has no CryptoAPI context: the CryptoAPI bridge is not part of this build of the library.";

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
    if (cert->hasPrivateKey(false, log))
        return true;
    log.logInfo(kNoContext);
    return false;
}

bool ClsCert::get_PrivateKeyExportable()
{
    ClsMethodScope scope(*this, "PrivateKeyExportable");
    const bool exportable = isPrivateKeyExportable(log());
    log().logDataLong("exportable", exportable ? 1 : 0);
    return exportable;
}

bool ClsCert::get_HasKeyContainer()
{
    ClsMethodScope scope(*this, "HasKeyContainer");
    if (!getCertificate())
        log().logError("No certificate");
    else if (log().m_verboseLogging)
        log().logInfo(kNoContext);
    return false;
}

void ClsCert::get_KeyContainerName(XString &out)
{
    ClsMethodScope scope(*this, "get_KeyContainerName");
    out.clear();
}

void ClsCert::get_CspName(XString &out)
{
    ClsMethodScope scope(*this, "get_CspName");
    out.clear();
}

bool ClsCert::get_MachineKeyset()
{
    CritSecExitor lock(this);
    return false;
}

bool ClsCert::get_Silent()
{
    CritSecExitor lock(this);
    return false;
}

bool ClsCert::LinkPrivateKey(XString &keyContainer, bool machineKeyset, bool forSigning)
{
    ClsMethodScope scope(*this, "LinkPrivateKey");
    log().logDataXString("keyContainer", keyContainer);
    log().logDataLong("machineKeyset", machineKeyset ? 1 : 0);
    log().logDataLong("forSigning", forSigning ? 1 : 0);
    if (!getCertificate()) {
        log().logError("No certificate");
        return false;
    }
    log().logError("Linking a key container needs the CryptoAPI bridge, which this build of the library does not "
                   "include yet.");
    logSuccessFailure(false);
    return false;
}
