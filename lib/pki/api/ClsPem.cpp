#include "pki/api/ClsPem.h"

#include <new>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/progress/ProgressMonitorHolder.h"
#include "core/strings/StringBuffer.h"
#include "pki/api/ClsCert.h"
#include "pki/api/ClsCertChain.h"
#include "pki/x509/Certificate.h"
#include "pki/jks/UnshroudedKey2.h"
#include "pki/x509/CertificateHolder.h"
#include "text/ClsMethodScope.h"

ClsPem::ClsPem()
{
    m_classId = kClassId;
    m_privateKeys.setOwnsItems(true);
    m_publicKeys.setOwnsItems(true);
    m_certs.setOwnsItems(true);
    m_csrs.setOwnsItems(true);
    m_publicKeyForm.setFromUtf8("pkcs8");
    m_privateKeyForm.setFromUtf8("pkcs8");
}

ClsPem *ClsPem::createNewCls() { return new (std::nothrow) ClsPem(); }

ProgressMonitorHolder ClsPem::callMonitor(ProgressEvent *progress)
{
    return {progress, uint32_t(get_HeartbeatIntervalMs()), uint32_t(get_PercentScale()), 0};
}

bool ClsPem::LoadPem(XString &text, XString &password, ProgressEvent *progress)
{
    ClsMethodScope scope(*this, "LoadPem");
    password.setSecure(true);
    ProgressMonitorHolder pm = callMonitor(progress);
    const bool ok = loadPem(text, password, pm.getPm(), log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsPem::LoadPemFile(XString &path, XString &password, ProgressEvent *progress)
{
    ClsMethodScope scope(*this, "LoadPemFile");
    log().logData("path", path.getUtf8());
    password.setSecure(true);
    StringBuffer text;
    text.setSecure(true);
    if (!text.loadFileUtf8(path, &log())) {
        log().logError("Failed to load PEM file.");
        logSuccessFailure(false);
        return false;
    }
    XString x;
    x.setSecure(true);
    x.setFromSbUtf8(text);
    ProgressMonitorHolder pm = callMonitor(progress);
    const bool ok = loadPem(x, password, pm.getPm(), log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsPem::LoadP7b(DataBuffer &der, ProgressEvent *progress)
{
    ClsMethodScope scope(*this, "LoadP7b");
    ProgressMonitorHolder pm = callMonitor(progress);
    const bool ok = loadP7b(der, pm.getPm(), log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsPem::Clear()
{
    ClsMethodScope scope(*this, "Clear");
    logSuccessFailure(true);
    return clearItems();
}

bool ClsPem::get_AppendOnLoad()
{
    CritSecExitor lock(this);
    return m_appendOnLoad;
}

void ClsPem::put_AppendOnLoad(bool on)
{
    CritSecExitor lock(this);
    m_appendOnLoad = on;
}

int32_t ClsPem::get_PrivateKeyCount()
{
    CritSecExitor lock(this);
    return m_privateKeys.getSize();
}

int32_t ClsPem::get_PublicKeyCount()
{
    CritSecExitor lock(this);
    return m_publicKeys.getSize();
}

int32_t ClsPem::get_CertCount()
{
    CritSecExitor lock(this);
    return m_certs.getSize();
}

int32_t ClsPem::get_CsrCount()
{
    CritSecExitor lock(this);
    return m_csrs.getSize();
}

Certificate *ClsPem::certAt(int32_t index, LogBase &log)
{
    CritSecExitor lock(this);
    return CertificateHolder::certAt(m_certs, index, log);
}

ClsCert *ClsPem::GetCert(int32_t index)
{
    ClsMethodScope scope(*this, "GetCert");
    log().logDataLong("index", index);
    ClsCert *cert = ClsCert::createFromCertificate(certAt(index, log()), log());
    logSuccessFailure(cert != nullptr);
    return cert;
}

UnshroudedKey2 *ClsPem::getPrivateKey(int32_t index)
{
    CritSecExitor lock(this);
    return index < 0 || index >= m_privateKeys.getSize() ? nullptr
                                                          : static_cast<UnshroudedKey2 *>(m_privateKeys.elementAt(index));
}

namespace {

// The key of the entry, through its DER (the traditional form for a private key).
bool loadEntry(const ExtPtrArray &list, int32_t index, bool isPrivate, _zdPublicKey &out, LogBase &log)
{
    out.clearPublicKey();
    if (index < 0 || index >= list.getSize())
        return false;
    const _zdPublicKey &key = static_cast<UnshroudedKey2 *>(list.elementAt(index))->key;
    DataBuffer der;
    der.setSecure(true);
    const bool made = isPrivate ? key.toPrivKeyDer(true, der, log) : key.toPubKeyDer(true, der, log);
    return made && out.loadAnyDer(der, log);
}

} // namespace

bool ClsPem::loadPrivateKey(int32_t index, _zdPublicKey &out, LogBase &log)
{
    CritSecExitor lock(this);
    return loadEntry(m_privateKeys, index, true, out, log);
}

bool ClsPem::loadPublicKey(int32_t index, _zdPublicKey &out, LogBase &log)
{
    CritSecExitor lock(this);
    return loadEntry(m_publicKeys, index, false, out, log);
}

bool ClsPem::getFirstValidPublicKey(_zdPublicKey &out, LogBase &log)
{
    CritSecExitor lock(this);
    if (m_publicKeys.getSize() > 0)
        return loadPublicKey(0, out, log);
    return m_privateKeys.getSize() > 0 && loadPrivateKey(0, out, log);
}

bool ClsPem::getFirstValidPrivateKey(_zdPublicKey &out, LogBase &log)
{
    CritSecExitor lock(this);
    return m_privateKeys.getSize() > 0 && loadPrivateKey(0, out, log);
}

bool ClsPem::loadFirstKey(const char *text, XString &password, bool wantPrivate, _zdPublicKey &out, LogBase &log)
{
    ClsPem pem;
    XString x;
    x.setSecure(true);
    x.setFromUtf8(text);
    pem.loadPem(x, password, nullptr, log);
    if (wantPrivate ? pem.getFirstValidPrivateKey(out, log) : pem.getFirstValidPublicKey(out, log))
        return true;
    log.logError(wantPrivate ? "No private key was found in the PEM." : "No key was found in the PEM.");
    return false;
}

ClsCertChain *ClsPem::getPrivateKeyChain(int32_t index, LogBase &log)
{
    CritSecExitor lock(this);
    SystemCerts *sources = getSystemCerts();
    if (!sources) {
        log.logError("No certs available for building a cert chain.");
        return nullptr;
    }
    UnshroudedKey2 *key = getPrivateKey(index);
    StringBuffer id;
    if (!key || !key->key.getKeyIdBase64(id, log) || id.getSize() == 0)
        return nullptr;
    for (int32_t i = 0; i < m_certs.getSize(); ++i) {
        Certificate *cert = certAt(i, log);
        StringBuffer modulus;
        if (cert && cert->getKeyModulus(modulus, log) && modulus.equalsIgnoreCase(id.getString()))
            return Certificate::constructCertChain(cert, *sources, false, log);
    }
    log.logError("Failed to find/build certificate chain for a private key.");
    return nullptr;
}
