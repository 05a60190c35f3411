// The PFX object written as PFX DER, and keys with their chains added to it.
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "pki/api/ClsCertChain.h"
#include "pki/api/ClsPfx.h"
#include "pki/jks/UnshroudedKey2.h"
#include "pki/keys/ClsPrivateKey.h"
#include "text/ClsMethodScope.h"

bool ClsPfx::pfxToDb(XString &password, DataBuffer &out, LogBase &log)
{
    CritSecExitor lock(this);
    password.setSecure(true);
    out.clearData();
    return m_pkcs12.pkcs12ToDb(password, out, log);
}

bool ClsPfx::ToBinary(XString &password, DataBuffer &out)
{
    ClsMethodScope scope(*this, "ToBinary");
    const bool ok = pfxToDb(password, out, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsPfx::ToFile(XString &password, XString &path)
{
    ClsMethodScope scope(*this, "ToFile");
    log().logData("outPath", path.getUtf8());
    DataBuffer der;
    const bool ok = pfxToDb(password, der, log()) && der.saveToFile(path.getUtf8(), &log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsPfx::ToEncodedString(XString &password, XString &encoding, XString &out)
{
    ClsMethodScope scope(*this, "ToEncodedString");
    out.clear();
    log().logData("encoding", encoding.getUtf8());
    DataBuffer der;
    StringBuffer text;
    const bool ok = pfxToDb(password, der, log()) && der.encodeDb(encoding.getUtf8(), text) && out.setFromSbUtf8(text);
    logSuccessFailure(ok);
    return ok;
}

bool ClsPfx::AddPrivateKey(ClsPrivateKey &key, ClsCertChain &chain)
{
    ClsMethodScope scope(*this, "AddPrivateKey");
    const bool ok = addPfxPrivateKey(key, chain, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsPfx::addPfxPrivateKey(ClsPrivateKey &key, ClsCertChain &chain, LogBase &log)
{
    CritSecExitor lock(this);
    UnshroudedKey2 *entry = UnshroudedKey2::createNew();
    if (!entry || !key.copyKeyTo(entry->key, log)) {
        delete entry;
        return false;
    }
    return addUnshroudedKey(entry, chain, log);
}

bool ClsPfx::addUnshroudedKey(UnshroudedKey2 *key, ClsCertChain &chain, LogBase &log)
{
    CritSecExitor lock(this);
    if (!key)
        return false;
    const int32_t before = m_pkcs12.numCerts();
    ExtPtrArray holders;
    holders.setOwnsItems(true);
    chain.copyToChain(holders, log);
    if (holders.getSize() == 0) {
        delete key;
        log.logError("Certificate chain is empty.");
        return false;
    }
    if (!key->computeLocalKeyId(log) || !m_pkcs12.mergeAdditionalCerts(key, holders, log)) {
        delete key;
        return false;
    }
    if (!m_pkcs12.addPrivateKeyIfNew(key, log))
        return false;
    addCertsToSystemCerts(before, log);
    return true;
}
