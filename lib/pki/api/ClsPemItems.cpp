// Taking single items out of the PEM object (as key objects or encoded) and
// putting items in or removing them through the key, certificate and chain objects.
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/progress/ProgressMonitorHolder.h"
#include "core/strings/StringBuffer.h"
#include "pki/api/ClsCert.h"
#include "pki/api/ClsCertChain.h"
#include "pki/api/ClsPem.h"
#include "pki/api/ClsPfx.h"
#include "pki/jks/ClsJavaKeyStore.h"
#include "pki/jks/UnshroudedKey2.h"
#include "pki/keys/ClsPrivateKey.h"
#include "pki/keys/ClsPublicKey.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"
#include "text/ClsMethodScope.h"

namespace {

const _zdPublicKey *keyAt(const ExtPtrArray &list, int32_t index)
{
    return index < 0 || index >= list.getSize() ? nullptr : &static_cast<UnshroudedKey2 *>(list.elementAt(index))->key;
}

// Binary results join what the caller's text already holds.
bool appendEncoded(const DataBuffer &der, const char *encoding, XString &out)
{
    StringBuffer enc;
    enc.setSecure(true);
    return der.encodeDb(encoding, enc) && out.appendSbUtf8(enc);
}

template <class T>
T *loadedOrNull(T *obj, bool (T::*load)(const DataBuffer &, LogBase &), const DataBuffer &der, LogBase &log)
{
    if (obj && (obj->*load)(der, log))
        return obj;
    ClsBase::releaseIfValid(obj);
    return nullptr;
}

} // namespace

bool ClsPem::LoadP7bFile(XString &path, ProgressEvent *progress)
{
    ClsMethodScope scope(*this, "LoadP7bFile");
    DataBuffer der;
    ProgressMonitorHolder pm = callMonitor(progress);
    const bool ok = der.loadFileX(path, log()) && loadP7b(der, pm.getPm(), log());
    logSuccessFailure(ok);
    return ok;
}

ClsPrivateKey *ClsPem::getClsPrivateKey(int32_t index, LogBase &log)
{
    CritSecExitor lock(this);
    const _zdPublicKey *key = keyAt(m_privateKeys, index);
    DataBuffer der;
    der.setSecure(true);
    const bool made = key && key->toPrivKeyDer(true, der, log);
    return made ? loadedOrNull(ClsPrivateKey::createNewCls(), &ClsPrivateKey::loadAnyDer, der, log) : nullptr;
}

ClsPublicKey *ClsPem::getClsPublicKey(int32_t index, LogBase &log)
{
    CritSecExitor lock(this);
    const _zdPublicKey *key = keyAt(m_publicKeys, index);
    DataBuffer der;
    const bool made = key && key->toPubKeyDer(true, der, log);
    return made ? loadedOrNull(ClsPublicKey::createNewCls(), &ClsPublicKey::loadAnyDer, der, log) : nullptr;
}

ClsPrivateKey *ClsPem::GetPrivateKey(int32_t index)
{
    ClsMethodScope scope(*this, "GetPrivateKey");
    log().logDataLong("index", index);
    ClsPrivateKey *key = getClsPrivateKey(index, log());
    logSuccessFailure(key != nullptr);
    return key;
}

ClsPublicKey *ClsPem::GetPublicKey(int32_t index)
{
    ClsMethodScope scope(*this, "GetPublicKey");
    log().logDataLong("index", index);
    ClsPublicKey *key = getClsPublicKey(index, log());
    logSuccessFailure(key != nullptr);
    return key;
}

bool ClsPem::getEncodedItem(const char *itemType, const char *itemSubType, const char *encoding, int32_t index,
                            XString &out, LogBase &log)
{
    CritSecExitor lock(this);
    log.logDataLong("index", index);
    log.logData("itemType", itemType);
    log.logData("itemSubType", itemSubType);
    log.logData("encoding", encoding);
    StringBuffer type(itemType), sub(itemSubType), enc(encoding);
    for (StringBuffer *sb : {&type, &sub, &enc}) {
        sb->toLowerCase();
        sb->trimWhitespace();
    }
    out.clear();
    out.setSecure(true);
    DataBuffer der;
    der.setSecure(true);
    if (type.containsSubstring("public")) {
        const _zdPublicKey *key = keyAt(m_publicKeys, index);
        return key && key->toPubKeyDer(sub.equals("pkcs1"), der, log) && appendEncoded(der, enc.getString(), out);
    }
    if (type.containsSubstring("private")) {
        const _zdPublicKey *key = keyAt(m_privateKeys, index);
        return key && key->toPrivKeyDer(!sub.equals("pkcs8"), der, log) && appendEncoded(der, enc.getString(), out);
    }
    if (type.containsSubstring("cert")) {
        Certificate *cert = certAt(index, log);
        return cert && cert->getDer(der) && appendEncoded(der, enc.getString(), out);
    }
    if (type.containsSubstring("csr")) {
        const StringBuffer *csr = index >= 0 && index < m_csrs.getSize() ? m_csrs.sbAt(index) : nullptr;
        if (!csr)
            return false;
        if (enc.equals("base64"))
            return out.appendSbUtf8(*csr);
        return csr->decodeBinaryToDb("base64", der, log) && appendEncoded(der, enc.getString(), out);
    }
    log.logError("Unrecognized item type");
    return false;
}

bool ClsPem::GetEncodedItem(XString &itemType, XString &itemSubType, XString &encoding, int32_t index, XString &out)
{
    ClsMethodScope scope(*this, "GetEncodedItem");
    const bool ok = getEncodedItem(itemType.getUtf8(), itemSubType.getUtf8(), encoding.getUtf8(), index, out, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsPem::addCertificate(Certificate *cert, LogBase &log)
{
    CritSecExitor lock(this);
    CertificateHolder *holder = cert ? CertificateHolder::createFromCert(cert, log) : nullptr;
    if (!holder)
        return false;
    if (SystemCerts *sources = getSystemCerts())
        sources->addCertificate_2(cert, log);
    return m_certs.appendObject(holder);
}

bool ClsPem::AddCert(ClsCert &cert, bool includeChain)
{
    ClsMethodScope scope(*this, "AddCert");
    bool ok = false;
    if (!includeChain) {
        ok = addCertificate(cert.getCertificate(), log());
    } else if (ClsCertChain *chain = cert.getCertChain(false, log())) {
        ok = addChain(*chain, log());
        ClsBase::releaseIfValid(chain);
    }
    logSuccessFailure(ok);
    return ok;
}

bool ClsPem::addChain(ClsCertChain &chain, LogBase &log)
{
    const int32_t n = chain.getNumCerts();
    for (int32_t i = 0; i < n; ++i)
        if (!addCertificate(chain.getCertificate(i, log), log))
            return false;
    return true;
}

bool ClsPem::addPrivateKey(ClsPrivateKey &key, LogBase &log)
{
    CritSecExitor lock(this);
    DataBuffer der;
    der.setSecure(true);
    UnshroudedKey2 *entry = key.getPkcs1Der(der, log) ? UnshroudedKey2::createNew() : nullptr;
    if (!entry || !entry->key.loadAnyDer(der, log)) {
        delete entry;
        return false;
    }
    return m_privateKeys.appendObject(entry);
}

bool ClsPem::addPrivateKey2(ClsPrivateKey &key, ClsCertChain &chain, LogBase &log)
{
    CritSecExitor lock(this);
    return addPrivateKey(key, log) && addChain(chain, log);
}

bool ClsPem::AddPrivateKey(ClsPrivateKey &key)
{
    ClsMethodScope scope(*this, "AddPrivateKey");
    const bool ok = addPrivateKey(key, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsPem::AddPrivateKey2(ClsPrivateKey &key, ClsCertChain &chain)
{
    ClsMethodScope scope(*this, "AddPrivateKey2");
    const bool ok = addPrivateKey2(key, chain, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsPem::AddPublicKey(ClsPublicKey &key)
{
    ClsMethodScope scope(*this, "AddPublicKey");
    DataBuffer der;
    UnshroudedKey2 *entry = key.getKeyDer(der, log()) ? UnshroudedKey2::createNew() : nullptr;
    const bool ok = entry && entry->key.loadAnyDer(der, log()) && m_publicKeys.appendObject(entry);
    if (!ok)
        delete entry;
    logSuccessFailure(ok);
    return ok;
}

bool ClsPem::RemoveCert(int32_t index)
{
    ClsMethodScope scope(*this, "RemoveCert");
    const bool ok = removeEntry(m_certs, index);
    logSuccessFailure(ok);
    return ok;
}

bool ClsPem::RemovePrivateKey(int32_t index)
{
    ClsMethodScope scope(*this, "RemovePrivateKey");
    const bool ok = removeEntry(m_privateKeys, index);
    logSuccessFailure(ok);
    return ok;
}

bool ClsPem::removeEntry(ExtPtrArray &list, int32_t index)
{
    if (index < 0 || index >= list.getSize())
        return false;
    ZandrelObject::deleteObject(list.removeAt(index));
    return true;
}

ClsPfx *ClsPem::ToPfx()
{
    ClsMethodScope scope(*this, "ToPfx");
    ClsPfx *pfx = ClsPfx::createNewCls();
    if (pfx && !pfx->loadClsPem(*this, log())) {
        ClsBase::releaseIfValid(pfx);
        pfx = nullptr;
    }
    logSuccessFailure(pfx != nullptr);
    return pfx;
}

ClsJavaKeyStore *ClsPem::ToJks(XString &alias, XString &password)
{
    ClsMethodScope scope(*this, "ToJks");
    password.setSecure(true);
    ClsJavaKeyStore *store = ClsJavaKeyStore::createNew();
    if (store) {
        store->put_MustReachRoot(false);
        if (!store->addClsPem(*this, alias, password, log())) {
            ClsBase::releaseIfValid(store);
            store = nullptr;
        }
    }
    logSuccessFailure(store != nullptr);
    return store;
}
