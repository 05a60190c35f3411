// The PFX object written as PFX DER, and keys with their chains added to it.
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "pki/api/ClsCert.h"
#include "pki/api/ClsCertChain.h"
#include "pki/x509/CertificateHolder.h"
#include "pki/api/ClsPem.h"
#include "pki/api/ClsPfx.h"
#include "pki/x509/Certificate.h"
#include "pki/jks/ClsJavaKeyStore.h"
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

bool ClsPfx::pfxToPem(bool extendedAttrs, bool noKeys, bool noCerts, bool noCaCerts, XString &encryptAlg,
                      XString &password, XString &outText, LogBase &log)
{
    CritSecExitor lock(this);
    password.setSecure(true);
    outText.clear();
    outText.setSecure(true);
    StringBuffer out, alg(encryptAlg.getUtf8());
    out.setSecure(true);
    alg.trimWhitespace();
    alg.toLowerCase();
    bool ok = true;
    if (!noKeys) {
        log.logDataLong("numKeys", m_pkcs12.numPrivateKeys());
        for (int32_t i = 0; ok && i < m_pkcs12.numPrivateKeys(); ++i) {
            ok = ClsPem::writePrivateKey(*m_pkcs12.privateKeyAt(i), extendedAttrs, false, alg, password, out, log);
        }
    }
    if (ok && !noCerts) {
        int32_t count = m_pkcs12.numCerts();
        log.logDataLong("numCerts", count);
        if (noCaCerts && count > 1) {
            log.logInfo("Only exporting the client cert...");
            count = 1;
        }
        for (int32_t i = 0; ok && i < count; ++i)
            if (Certificate *cert = m_pkcs12.certAt(i, log))
                ok = ClsPem::writeCertificate(*cert, extendedAttrs, out, log);
    }
    outText.setFromSbUtf8(out);
    return ok;
}

bool ClsPfx::ToPem(XString &out)
{
    ClsMethodScope scope(*this, "ToPem");
    XString none, nopw;
    const bool ok = pfxToPem(false, false, false, false, none, nopw, out, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsPfx::ToPemEx(bool extendedAttrs, bool noKeys, bool noCerts, bool noCaCerts, XString &encryptAlg,
                     XString &password, XString &out)
{
    ClsMethodScope scope(*this, "ToPemEx");
    log().logDataLong("bExtendedAttrs", extendedAttrs);
    log().logDataLong("bNoKeys", noKeys);
    log().logDataLong("bNoCerts", noCerts);
    log().logDataLong("bNoCaCerts", noCaCerts);
    log().logDataXString("encryptAlg", encryptAlg);
    const bool ok = pfxToPem(extendedAttrs, noKeys, noCerts, noCaCerts, encryptAlg, password, out, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsPfx::addCert(ClsCert &cert, bool includeChain, bool mustReachRoot, LogBase &log)
{
    CritSecExitor lock(this);
    ClsCertChain *chain = nullptr;
    if (includeChain) {
        chain = cert.getCertChain(mustReachRoot, log);
    } else if (Certificate *c = cert.getCertificate()) {
        chain = ClsCertChain::create();
        ExtPtrArray holders;
        holders.setOwnsItems(true);
        holders.appendObject(CertificateHolder::createFromCert(c, log));
        if (chain)
            chain->copyChain(holders, log);
    }
    ClsPrivateKey *key = chain ? cert.exportPrivateKey(log) : nullptr;
    const bool ok = key && addPfxPrivateKey(*key, *chain, log);
    ClsBase::releaseIfValid(key);
    ClsBase::releaseIfValid(chain);
    return ok;
}

bool ClsPfx::AddCert(ClsCert &cert, bool includeChain)
{
    ClsMethodScope scope(*this, "AddCert");
    const bool ok = addCert(cert, includeChain, false, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsPfx::loadClsPem(ClsPem &pem, LogBase &log)
{
    CritSecExitor lock(this);
    m_pkcs12.clearPkcs12();
    if (pem.get_PrivateKeyCount() == 0) {
        log.logError("At least one private key must be present in the PEM to convert to PKCS12/PFX");
        return false;
    }
    for (int32_t i = 0; i < pem.get_PrivateKeyCount(); ++i) {
        UnshroudedKey2 *key = UnshroudedKey2::createNew();
        if (!key || !pem.loadPrivateKey(i, key->key, log)) {
            delete key;
            return false;
        }
        // The PEM's bag attributes (friendly name) travel with the key.
        key->attributes.copyFrom(pem.getPrivateKey(i)->attributes);
        ClsCertChain *chain = pem.getPrivateKeyChain(i, log);
        const bool ok = chain && addUnshroudedKey(key, *chain, log);
        if (!chain)
            delete key;
        ClsBase::releaseIfValid(chain);
        if (!ok)
            return false;
    }
    addCertsToSystemCerts(0, log);
    return true;
}

bool ClsPfx::LoadPem(XString &text, XString &password)
{
    ClsMethodScope scope(*this, "LoadPem");
    password.setSecure(true);
    ClsPem pem;
    const bool ok = pem.loadPem(text, password, nullptr, log()) && loadClsPem(pem, log());
    logSuccessFailure(ok);
    return ok;
}

ClsJavaKeyStore *ClsPfx::ToJavaKeyStore(XString &alias, XString &password)
{
    ClsMethodScope scope(*this, "ToJavaKeyStore");
    password.setSecure(true);
    ClsJavaKeyStore *store = ClsJavaKeyStore::createNew();
    if (store && !store->addPfx(*this, alias, password, log())) {
        ClsBase::releaseIfValid(store);
        store = nullptr;
    }
    logSuccessFailure(store != nullptr);
    return store;
}
