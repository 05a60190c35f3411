// The certificate object's key container: the key-provider information of
// its CryptoAPI context, and linking that context to a named container.
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "pki/api/ClsCert.h"
#include "pki/capi/MsCertificate.h"
#include "pki/x509/Certificate.h"
#include "text/ClsMethodScope.h"

namespace {

constexpr const char *kLinkedProvider = "Microsoft Base Cryptographic Provider v1.0";

} // namespace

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

bool ClsCert::keyInfoText(const char *name, bool provider, XString &out)
{
    ClsMethodScope scope(*this, name);
    LogContextExitor ctx(log(), name);
    out.clear();
    MsCertificate *ms = msCertOf(log());
    StringBuffer text;
    if (!ms || !(provider ? ms->getProviderName(text, log()) : ms->getKeyContainerName(text, log())))
        return false;
    log().logData("keyContainerName", text.getString());
    return out.setFromSbUtf8(text);
}

bool ClsCert::get_KeyContainerName(XString &out) { return keyInfoText("get_KeyContainerName", false, out); }

bool ClsCert::get_CspName(XString &out) { return keyInfoText("get_CspName", true, out); }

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

bool ClsCert::LinkPrivateKey(XString &containerName, bool machineKeyset, bool forSigning)
{
    ClsMethodScope scope(*this, "LinkPrivateKey");
    log().logData("keyContainer", containerName.getUtf8());
    log().logDataLong("machineKeyset", machineKeyset ? 1 : 0);
    log().logDataLong("forSigning", forSigning ? 1 : 0);
    Certificate *c = certOrLog(log());
    XString provider;
    provider.appendUtf8(kLinkedProvider);
    const bool ok = c && c->linkPrivateKey(provider, containerName, machineKeyset, forSigning, log());
    logSuccessFailure(ok);
    return ok;
}
