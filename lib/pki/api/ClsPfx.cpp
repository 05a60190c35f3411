#include "pki/api/ClsPfx.h"

#include <new>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "pki/api/ClsCert.h"
#include "pki/api/ClsXmlCertVault.h"
#include "pki/jks/UnshroudedKey2.h"
#include "pki/keys/ClsPrivateKey.h"
#include "text/ClsMethodScope.h"

ClsPfx::ClsPfx() { m_classId = kClassId; }

ClsPfx::~ClsPfx()
{
    m_secret.wipe();
    m_secretKey.secureClear();
}

ClsPfx *ClsPfx::createNewCls() { return new (std::nothrow) ClsPfx(); }

bool ClsPfx::loadPfx(DataBuffer &bytes, XString &password, LogBase &log)
{
    CritSecExitor lock(this);
    password.setSecure(true);
    bytes.setSecure(true);
    bool revert = false;
    if (!m_pkcs12.pkcs12FromDb(bytes, password.getUtf8(), revert, log))
        return false;
    // Kept for the vault's import of this object, which re-protects the keys under it.
    m_secret.setSecString(m_secretKey, password.getUtf8(), log);
    addCertsToSystemCerts(0, log);
    return true;
}

void ClsPfx::getPfxPassword(XString &out)
{
    CritSecExitor lock(this);
    out.setSecure(true);
    LogNull quiet;
    m_secret.getSecString(m_secretKey, out, quiet);
}

bool ClsPfx::LoadPfxBytes(DataBuffer &bytes, XString &password)
{
    ClsMethodScope scope(*this, "LoadPfxBytes");
    const bool ok = loadPfx(bytes, password, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsPfx::LoadPfxFile(XString &path, XString &password)
{
    ClsMethodScope scope(*this, "LoadPfxFile");
    log().logData("path", path.getUtf8());
    DataBuffer bytes;
    bytes.setSecure(true);
    const bool ok = bytes.loadFileX(path, log()) && loadPfx(bytes, password, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsPfx::LoadPfxEncoded(XString &text, XString &encoding, XString &password)
{
    ClsMethodScope scope(*this, "LoadPfxEncoded");
    DataBuffer bytes;
    bytes.setSecure(true);
    const bool ok = bytes.appendEncoded(text.getUtf8(), encoding.getUtf8()) && loadPfx(bytes, password, log());
    logSuccessFailure(ok);
    return ok;
}

int32_t ClsPfx::get_NumCerts()
{
    CritSecExitor lock(this);
    return m_pkcs12.numCerts();
}

int32_t ClsPfx::get_NumPrivateKeys()
{
    CritSecExitor lock(this);
    return m_pkcs12.numPrivateKeys();
}

ClsCert *ClsPfx::getCert(int32_t index, LogBase &log)
{
    CritSecExitor lock(this);
    log.logDataLong("index", index);
    ClsCert *cert = ClsCert::createFromCertificate(m_pkcs12.certAt(index, log), log);
    if (cert)
        cert->setSystemCerts(getSystemCerts());
    return cert;
}

ClsPrivateKey *ClsPfx::pfxGetPrivateKey(int32_t index, LogBase &log)
{
    CritSecExitor lock(this);
    log.logDataLong("index", index);
    UnshroudedKey2 *key = m_pkcs12.privateKeyAt(index);
    ClsPrivateKey *out = key ? ClsPrivateKey::createNewCls() : nullptr;
    if (out && !out->loadFromKey(key->key, log)) {
        ClsBase::releaseIfValid(out);
        out = nullptr;
    }
    return out;
}

ClsCert *ClsPfx::GetCert(int32_t index)
{
    ClsMethodScope scope(*this, "GetCert");
    ClsCert *cert = getCert(index, log());
    logSuccessFailure(cert != nullptr);
    return cert;
}

ClsPrivateKey *ClsPfx::GetPrivateKey(int32_t index)
{
    ClsMethodScope scope(*this, "GetPrivateKey");
    ClsPrivateKey *key = pfxGetPrivateKey(index, log());
    logSuccessFailure(key != nullptr);
    return key;
}

void ClsPfx::addCertsToSystemCerts(int32_t first, LogBase &log)
{
    CritSecExitor lock(this);
    SystemCerts *sources = getSystemCerts();
    for (int32_t i = first; sources && i < m_pkcs12.numCerts(); ++i)
        if (Certificate *cert = m_pkcs12.certAt(i, log))
            sources->addCertificate_2(cert, log);
}

bool ClsPfx::UseCertVault(ClsXmlCertVault &vault)
{
    ClsMethodScope scope(*this, "UseCertVault");
    const bool ok = useCertVault(vault.getCertMgr(), log());
    logSuccessFailure(ok);
    return ok;
}
