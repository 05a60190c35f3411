#include "pki/containers/CertMgr.h"

#include <cstdlib>
#include <new>

#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "crypto/cipher/EasyAes.h"
#include "crypto/rng/ZandrelRand.h"
#include "xml/ClsXml.h"
#include "xml/ClsXmlHandle.h"

const char *CertMgr::defaultVaultPassword()
{
    static const char *const password = [] {
        const char *p = std::getenv("ZANDREL_VAULT_PASSWORD");
        return p && *p ? p : "vantoro";
    }();
    return password;
}

CertMgr::CertMgr() { m_certKeys.setOwnsItems(true); }

CertMgr::~CertMgr()
{
    m_password.wipe();
    ClsBase::releaseIfValid(m_doc);
}

CertMgr *CertMgr::create()
{
    CertMgr *mgr = new (std::nothrow) CertMgr();
    LogNull quiet;
    if (!mgr || !ZandrelRand::genRandomBytes(32, mgr->m_memKey) || !mgr->makeDocument() ||
        !mgr->m_password.setSecString(mgr->m_memKey, defaultVaultPassword(), quiet)) {
        delete mgr;
        return nullptr;
    }
    mgr->addRef();
    return mgr;
}

bool CertMgr::makeDocument()
{
    ClsXml *doc = ClsXml::create();
    if (!doc || !doc->setTag("vault") || !doc->newChild2("certFiles", "") || !doc->newChild2("pfxFiles", "")) {
        ClsBase::releaseIfValid(doc);
        return false;
    }
    doc->setEncoding("utf-8");
    ClsBase::releaseIfValid(m_doc);
    m_doc = doc;
    return true;
}

void CertMgr::clearTables()
{
    m_certKeys.removeAllObjects();
    m_subjectDn.clear();
    m_issuer.clear();
    m_email.clear();
    m_certs.clear();
    m_keys.clear();
}

// --- Keys under the vault password ---

bool CertMgr::encryptKey(const DataBuffer &keyDer, StringBuffer &out, LogBase &log)
{
    StringBuffer password;
    password.setSecure(true);
    getVaultPassword(password);
    DataBuffer cipher, noKey;
    if (!EasyAes::encryptData(256, password.getString(), noKey, keyDer.getData(), keyDer.getSize(), cipher, log))
        return false;
    out.clear();
    return out.appendBase64(cipher.getData(), cipher.getSize());
}

bool CertMgr::decryptKey(const StringBuffer &b64, DataBuffer &keyDer, LogBase &log)
{
    StringBuffer password;
    password.setSecure(true);
    getVaultPassword(password);
    DataBuffer cipher, noKey;
    keyDer.secureClear();
    keyDer.setSecure(true);
    return cipher.appendEncoded(b64.getString(), "base64") && cipher.getSize() > 0 &&
           EasyAes::decryptData(256, password.getString(), noKey, cipher.getData(), cipher.getSize(), keyDer, log) &&
           keyDer.getSize() > 0;
}

// --- Password ---

void CertMgr::getVaultPassword(StringBuffer &out)
{
    CritSecExitor lock(this);
    LogNull quiet;
    out.setSecure(true);
    m_password.getSecStringBytes(m_memKey, out, quiet);
}

bool CertMgr::setVaultPassword(const char *password, LogBase &log)
{
    CritSecExitor lock(this);
    if (!password)
        return true;
    StringBuffer oldPassword, newPassword(password);
    newPassword.setSecure(true);
    getVaultPassword(oldPassword);
    if (oldPassword.equalsSb(newPassword))
        return true;
    // Stored keys follow the password, so that none is left readable under neither.
    int failed = 0;
    bool ok = reEncryptKeys(*m_doc, oldPassword, newPassword, failed, log);
    if (failed > 0) {
        log.logError("Some stored private keys do not open with the vault's current password; they are left as "
                     "they are.");
        log.logDataLong("numKeysNotReEncrypted", failed);
    }
    ok = m_password.setSecString(m_memKey, password, log) && ok;
    clearTables();
    return initializeHashMaps(log) && ok;
}

bool CertMgr::reEncryptKeys(ClsXml &node, const StringBuffer &oldPassword, const StringBuffer &newPassword,
                            int &failed, LogBase &log)
{
    bool ok = true;
    const int32_t n = node.getNumChildren();
    for (int32_t i = 0; i < n; ++i) {
        ClsXmlHandle child(node.getChild(i));
        if (!child.get())
            continue;
        if (!child->tagEquals("encryptedPrivKey")) {
            ok = reEncryptKeys(*child, oldPassword, newPassword, failed, log) && ok;
            continue;
        }
        StringBuffer b64;
        child->getContentSb(b64);
        DataBuffer cipher, plain, again, noKey;
        plain.setSecure(true);
        if (!cipher.appendEncoded(b64.getString(), "base64") ||
            !EasyAes::decryptData(256, oldPassword.getString(), noKey, cipher.getData(), cipher.getSize(), plain,
                                  log)) {
            ++failed;
            continue;
        }
        StringBuffer out;
        ok = EasyAes::encryptData(256, newPassword.getString(), noKey, plain.getData(), plain.getSize(), again, log) &&
             out.appendBase64(again.getData(), again.getSize()) && child->setContent(out.getString()) && ok;
    }
    return ok;
}

// --- Persistence ---

bool CertMgr::loadXml(const StringBuffer &xml, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "CertMgrLoadXml");
    if (!m_doc->loadXml(xml, true, log))
        return false;
    // The tables describe the document: nothing of the one before stays findable.
    clearTables();
    return initializeHashMaps(log);
}

bool CertMgr::loadXmlFile(XString &path, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "CertMgrLoadXmlFile");
    if (!m_doc->loadXmlFile(path, true, log))
        return false;
    clearTables();
    return initializeHashMaps(log);
}

bool CertMgr::saveXml(XString &path, LogBase &log)
{
    CritSecExitor lock(this);
    return m_doc->saveXml(path, log);
}

bool CertMgr::getXml(XString &out, LogBase &log)
{
    CritSecExitor lock(this);
    StringBuffer xml;
    out.clear();
    return m_doc->getXml(false, xml, log) && out.setFromUtf8(xml.getString());
}

bool CertMgr::initializeHashMaps(LogBase &log)
{
    CritSecExitor lock(this);
    bool ok = true;
    ClsXmlHandle pfxFiles(m_doc->getChildWithTag("pfxFiles"));
    for (int32_t i = 0; pfxFiles.get() && i < pfxFiles->getNumChildren(); ++i) {
        ClsXmlHandle pfx(pfxFiles->getChild(i));
        ok = pfx.get() && hashPfx(*pfx, log) && ok;
    }
    ClsXmlHandle certFiles(m_doc->getChildWithTag("certFiles"));
    for (int32_t i = 0; certFiles.get() && i < certFiles->getNumChildren(); ++i) {
        ClsXmlHandle cert(certFiles->getChild(i));
        ok = cert.get() && hashCert(*cert, log) && ok;
    }
    return ok;
}

// --- Holder ---

CertMgrHolder::~CertMgrHolder()
{
    if (m_mgr)
        m_mgr->release();
}

CertMgr *CertMgrHolder::getOrCreateCertMgr()
{
    if (!m_mgr)
        m_mgr = CertMgr::create();
    return m_mgr;
}

void CertMgrHolder::setCertMgr(CertMgr *mgr)
{
    if (mgr == m_mgr || !mgr)
        return;
    mgr->addRef();
    if (m_mgr)
        m_mgr->release();
    m_mgr = mgr;
}
