// A certificate's private key through its CryptoAPI context: whether a key
// container holds it, its export (kept with the certificate afterwards), its
// exportability, and linking the context to a named container.
#include <new>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/strings/XString.h"
#include "pki/capi/MsCertificate.h"
#include "pki/x509/Certificate.h"

bool Certificate::hasPrivateKeyMs(LogBase &log)
{
    CritSecExitor lock(*this);
    return buildMsCertContext(log) && m_msCert->msHasPrivateKey(log);
}

void Certificate::takeKeyFromContext(bool skip)
{
    DataBuffer der;
    bool notExportable = false;
    LogNull quiet;
    if (m_msCert->msCertGetPrivateKey(skip, der, notExportable, quiet) && der.getSize())
        setPrivateKeyDer(der, quiet);
}

bool Certificate::certGetPrivateKeyAsDER(DataBuffer &out, bool &notExportable, LogBase &log)
{
    out.setSecure(true);
    LogContextExitor ctx(log, "certGetPrivateKeyAsDER");
    notExportable = false;
    out.secureClear();
    CritSecExitor lock(*this);
    if (m_tag != kValidTag)
        return false;
    if (!m_privateKey.isEmpty() && m_privateKey.toPrivKeyDer(true, out, log) && out.getSize())
        return true;
    out.secureClear();
    if (log.m_verboseLogging)
        log.logInfo("Checking via Crypto API for a private key...");
    if (!buildMsCertContext(log))
        return false;
    if (!m_msCert->msCertGetPrivateKey(false, out, notExportable, log))
        return false;
    m_privateKey.loadAnyDer(out, log);
    return true;
}

bool Certificate::loadPrivateKeyIfMissing(LogBase &log)
{
    CritSecExitor lock(*this);
    if (!m_privateKey.isEmpty())
        return true;
    DataBuffer scratch;
    bool notExportable = false;
    certGetPrivateKeyAsDER(scratch, notExportable, log);
    scratch.secureClear();
    return !m_privateKey.isEmpty();
}

bool Certificate::privateKeyNotExportable(LogBase &log)
{
    CritSecExitor lock(*this);
    LogContextExitor ctx(log, "privateKeyNotExportable");
    if (!m_privateKey.isEmpty()) {
        if (log.m_verboseLogging)
            log.logInfo("Already have private key DER...");
        return false;
    }
    if (!ensureMsCertContext())
        return true;
    DataBuffer scratch;
    scratch.setSecure(true);
    const bool notExportable = m_msCert->msPrivateKeyNotExportable(scratch, log);
    if (!notExportable && scratch.getSize())
        m_privateKey.loadAnyDer(scratch, log);
    return notExportable;
}

bool Certificate::linkPrivateKey(XString &providerName, XString &containerName, bool machineKeyset, bool forSigning,
                                 LogBase &log)
{
    CritSecExitor lock(*this);
    if (!ensureMsCertContext())
        return false;
    CspKeyInfo info;
    info.providerName.setString(providerName.getUtf8());
    info.containerName.setString(containerName.getUtf8());
    info.providerType = 1;
    info.machineKeyset = machineKeyset;
    info.silent = false;
    info.keyExchange = !forSigning;
    return m_msCert->linkPrivateKey(info, log);
}

void Certificate::setCspKeyInfo(const CspKeyInfo *info)
{
    CritSecExitor lock(*this);
    if (!info)
        return;
    if (!m_cspKeyInfo)
        m_cspKeyInfo = new (std::nothrow) CspKeyInfo();
    if (m_cspKeyInfo)
        m_cspKeyInfo->copyFrom(*info);
}

const CspKeyInfo *Certificate::getCspKeyInfo()
{
    CritSecExitor lock(*this);
    return m_msCert ? &m_msCert->getCspKeyInfo() : m_cspKeyInfo;
}
