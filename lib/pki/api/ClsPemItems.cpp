// Taking single items out of the PEM object (as key objects or encoded) and
// putting items in or removing them through the key, certificate and chain objects.
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "pki/api/ClsCert.h"
#include "pki/api/ClsCertChain.h"
#include "pki/api/ClsPem.h"
#include "pki/api/ClsPfx.h"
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

bool ClsPem::LoadP7bFile(XString &path)
{
    ClsMethodScope scope(*this, "LoadP7bFile");
    DataBuffer der;
    const bool ok = der.loadFileX(path, log()) && loadP7b(der, nullptr, log());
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
