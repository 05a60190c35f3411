// The key store converted to and from PFX, PEM and JWK sets.
#include <functional>

#include "core/buffers/DataBuffer.h"
#include "core/objects/ClsOwner.h"
#include "core/log/LogBase.h"
#include "core/strings/ClsStringBuilder.h"
#include "core/strings/XString.h"
#include "json/ClsJsonObject.h"
#include "pki/api/ClsCert.h"
#include "pki/api/ClsCertChain.h"
#include "pki/api/ClsPem.h"
#include "pki/api/ClsPfx.h"
#include "pki/jks/ClsJavaKeyStore.h"
#include "pki/jks/JksEntries.h"
#include "pki/keys/ClsPrivateKey.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"
#include "text/ClsMethodScope.h"

namespace {

// Moves keys and certificates between the store and PFX, PEM and JWK containers. On the way in,
// each source key is paired with its certificate chain and handed to the store's own add methods.
// On the way out, PFX and PEM share one walk over the private keys and trusted certificates, which
// calls back to fill the target, while JWK output builds JSON text in two passes joined by a
// shared comma flag. Sealed secret keys travel only through the JWK path. Failures stop a
// conversion at once, and the export methods release a new object to the caller only on full
// success.
void lowerDn(Certificate &cert, StringBuffer &out, LogBase &log)
{
    XString dn;
    cert.getSubjectDN(dn, log);
    out.setString(dn.getUtf8());
    // The image writer lower-cases aliases as well, so an alias made here reads the same after the
    // store is saved and loaded again.
    out.toLowerCase();
}

// Whether a container already holds the certificate (the same DER).
template <class Container> bool holdsCert(Container &c, int32_t count, Certificate &cert, LogBase &log)
{
    DataBuffer want, have;
    // Comparing the encoded bytes rather than names keeps two certificates with the same subject,
    // such as a renewed one and its predecessor, apart.
    cert.getDer(want);
    for (int32_t i = 0; i < count; ++i) {
        Certificate *other = c.certAt(i, log);
        // The buffer is reused for each candidate, so the previous certificate's bytes are dropped
        // first.
        have.clearData();
        if (other && other->getDer(have) && have.equals(want))
            return true;
    }
    return false;
}

// Logs the outcome and hands it back, so that addClsPem can log and return in one statement.
bool logResult(bool ok, LogBase &log)
{
    ClsBase::logSuccessFailureTo(ok, log);
    return ok;
}

} // namespace

// --- Into the store ---

bool ClsJavaKeyStore::AddPfx(ClsPfx &pfx, XString &alias, XString &password)
{
    ClsMethodScope scope(*this, "AddPfx");
    const bool ok = addPfx(pfx, alias, password, log());
    logSuccessFailure(ok);
    return ok;
}

// Walks the PFX by certificate, not by key, and adds an entry for each certificate that has a
// private key. A PFX with no such certificate adds nothing and still returns true. The first key
// that cannot be added ends the walk with false, and entries added before it are not taken back.
bool ClsJavaKeyStore::addPfx(ClsPfx &pfx, XString &alias, XString &password, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "addPfx");
    password.setSecure(true);
    log.logDataLong("numPfxCerts", pfx.get_NumCerts());
    log.logDataLong("numPfxPrivateKeys", pfx.get_NumPrivateKeys());
    int32_t numKeys = 0;
    bool ok = true;
    for (int32_t i = 0; ok && i < pfx.get_NumCerts(); ++i) {
        LogContextExitor certCtx(log, "certWithinPfx");
        ClsHandle<ClsCert> cert(pfx.getCert(i, log));
        Certificate *c = cert ? cert->getCertificate() : nullptr;
        if (!c)
            continue;
        XString dn;
        c->getSubjectDN(dn, log);
        log.logDataXString("certSubjectDN", dn);
        // A certificate without a key is an ordinary case here, so the probe logs to a null log
        // and leaves no errors in the real one.
        LogNull quiet;
        if (!c->hasPrivateKey(false, quiet))
            continue;
        log.logInfo("has private key...");
        // The first argument tells addJksPrivateKey to ignore the given alias. With keys at
        // certificates 0 and 2, certificate 0 passes false and takes the caller's alias, and
        // certificate 2 passes true, so one alias is not given to both.
        ok = addJksPrivateKey(numKeys > 0, &pfx, *cert, alias, password, log);
        if (!ok)
            break;
        ++numKeys;
        StringBuffer trustedAlias;
        lowerDn(*c, trustedAlias, log);
        // The key's certificate also becomes a trusted entry under its lower-cased subject. The
        // result is not counted in ok: the key entry is already in place.
        addTrustedCertificate(c, trustedAlias.getString(), log);
    }
    log.logDataLong("numCertsWithPrivateKeys", numKeys);
    return ok;
}

// Works in one of two modes. If the PEM has private keys, only they and their chains are added,
// and loose certificates are passed over; otherwise each certificate becomes a trusted entry.
// Since ok starts as false, a PEM with neither keys nor certificates returns false, as does one
// where no item could be fetched.
bool ClsJavaKeyStore::addClsPem(ClsPem &pem, XString &alias, XString &password, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "addClsPem");
    password.setSecure(true);
    bool ok = false;
    const int32_t numKeys = pem.get_PrivateKeyCount();
    if (numKeys > 0) {
        log.logDataLong("numPrivateKeys", numKeys);
        XString name;
        // A copy is used because the name is cleared after the first key, and the caller's alias
        // must stay as it was.
        name.copyFromX(alias);
        for (int32_t i = 0; i < numKeys; ++i) {
            ClsHandle<ClsPrivateKey> key(pem.getClsPrivateKey(i, log));
            if (!key) {
                log.logDataLong("failedToGetPrivateKey", i);
                continue;
            }
            ClsHandle<ClsCertChain> chain(pem.getPrivateKeyChain(i, log));
            if (!chain) {
                log.logDataLong("failedToGetCertChain", i);
                return logResult(false, log);
            }
            ok = addPrivateKey2(*key, *chain, name, password, log);
            if (!ok)
                return logResult(false, log);
            // Only the first key added gets the alias. If key 0 of three cannot be fetched, key 1
            // takes the alias and key 2 is passed an empty one.
            name.clear();
        }
        return logResult(ok, log);
    }
    log.logDataLong("numTrustedCerts", pem.get_CertCount());
    for (int32_t i = 0; i < pem.get_CertCount(); ++i) {
        Certificate *cert = pem.certAt(i, log);
        if (!cert) {
            log.logDataLong("failedToGetTrustedCert", i);
            continue;
        }
        ok = addTrustedCertificate(cert, alias.getUtf8(), log);
        if (!ok) {
            log.logDataLong("failedToAddTrustedCert", i);
            return logResult(false, log);
        }
    }
    return logResult(ok, log);
}

// --- Out of the store ---
// Every entry must convert: a key that does not open with the password fails
// the conversion (after naming its alias) rather than leaving a partial copy.

bool ClsJavaKeyStore::eachEntryInto(XString &password, const std::function<bool(ClsPrivateKey &, ClsCertChain &)> &addKey,
                                    const std::function<bool(Certificate &)> &addCert, LogBase &log)
{
    password.setSecure(true);
    // Keys must come before trusted certificates: the callbacks of ToPfx and ToPem skip a
    // certificate the target already holds, which works only once the key chains are in it.
    for (int32_t i = 0; i < m_privateKeys.getSize(); ++i) {
        ClsHandle<ClsPrivateKey> key(getPrivateKeyAt(password, i, log));
        // The chain is fetched only when the key opened, so the single test of chain below also
        // covers the dereference of key.
        ClsHandle<ClsCertChain> chain(key ? getCertChainAt(i, log) : nullptr);
        if (!chain || !addKey(*key, *chain)) {
            log.logDataSb("failedPrivateKeyAlias", jksEntryAt<JksPrivateKey>(m_privateKeys, i)->alias);
            return false;
        }
    }
    for (int32_t i = 0; i < m_trustedCerts.getSize(); ++i) {
        auto *entry = jksEntryAt<JksTrustedCert>(m_trustedCerts, i);
        Certificate *cert = entry->cert ? entry->cert->getCertPtr(log) : nullptr;
        if (!cert || !addCert(*cert)) {
            log.logDataSb("failedTrustedCertAlias", entry->alias);
            return false;
        }
    }
    return true;
}

// Returns a new PFX that the caller owns, or null on failure. Secret keys are not carried over,
// since eachEntryInto does not visit them.
ClsPfx *ClsJavaKeyStore::ToPfx(XString &password)
{
    ClsMethodScope scope(*this, "ToPfx");
    ClsHandle<ClsPfx> pfx(ClsPfx::createNewCls());
    // Trusted certificates have no key: they go in as certificate bags of their
    // own, unless a key's chain brought them already.
    const bool ok =
        pfx && eachEntryInto(
                   password,
                   [&](ClsPrivateKey &key, ClsCertChain &chain) { return pfx->addPfxPrivateKey(key, chain, log()); },
                   [&](Certificate &cert) {
                       // Returning true for a certificate that is already present counts as
                       // success, so the walk goes on.
                       if (holdsCert(pfx->getPkcs12(), pfx->get_NumCerts(), cert, log()))
                           return true;
                       ExtPtrArray holders;
                       // The list owns what is appended to it, so the holder needs no delete of
                       // its own after that.
                       holders.setOwnsItems(true);
                       CertificateHolder *copy = CertificateHolder::createFromCert(&cert, log());
                       return copy && holders.appendObject(copy) &&
                              pfx->getPkcs12().mergeAdditionalCerts(nullptr, holders, log());
                   },
                   log());
    if (pfx)
        pfx->addCertsToSystemCerts(0, log());
    logSuccessFailure(ok);
    // On failure the handle keeps the partly filled object and drops it at the end of the method.
    return ok ? pfx.release() : nullptr;
}

// Returns a new PEM that the caller owns, or null on failure; like ToPfx it carries no secret
// keys.
ClsPem *ClsJavaKeyStore::ToPem(XString &password)
{
    ClsMethodScope scope(*this, "ToPem");
    ClsHandle<ClsPem> pem(ClsPem::createNewCls());
    const bool ok =
        pem && eachEntryInto(
                   password,
                   [&](ClsPrivateKey &key, ClsCertChain &chain) { return pem->addPrivateKey2(key, chain, log()); },
                   [&](Certificate &cert) {
                       return holdsCert(*pem, pem->get_CertCount(), cert, log()) || pem->addCertificate(&cert, log());
                   },
                   log());
    logSuccessFailure(ok);
    return ok ? pem.release() : nullptr;
}

// --- JWK sets ---

bool ClsJavaKeyStore::LoadJwkSet(XString &password, ClsJsonObject &jwkSet)
{
    ClsMethodScope scope(*this, "LoadJwkSet");
    password.setSecure(true);
    // The set replaces the store's contents rather than adding to them, and the old entries are
    // gone even if the load then fails.
    resetContent();
    const int n = jwkSet.sizeOfArray("keys", log());
    // The "keys[i]" path below is resolved through the object's own index, which belongs to the
    // caller's state. It is saved here and put back after the loop, also when the loop stops
    // early.
    const int savedI = jwkSet.getI();
    bool ok = true;
    // If the array has no elements the loop does not run, and the load succeeds with an empty
    // store.
    for (int i = 0; ok && i < n; ++i) {
        jwkSet.setI(i);
        ClsHandle<ClsJsonObject> jwk(jwkSet.objectOf("keys[i]", log()));
        if (!jwk) {
            log().logError("Failed to get key at index.");
            log().logDataLong("index", i);
            ok = false;
            break;
        }
        ok = loadJwk(*jwk, i, password, log());
    }
    jwkSet.setI(savedI);
    logSuccessFailure(ok);
    return ok;
}

// Adds one JWK, with kid in lower case as its alias and kty choosing the kind of entry. EC and RSA
// keys need a loadable x5c chain as well, because a private key entry is stored with its chain;
// oct keys become secret key entries. A missing or other kty returns false, which makes LoadJwkSet
// fail the whole set.
bool ClsJavaKeyStore::loadJwk(ClsJsonObject &jwk, int32_t index, XString &password, LogBase &log)
{
    StringBuffer kid, kty;
    jwk.stringOfSb("kid", kid, log);
    kid.toLowerCase();
    jwk.stringOfSb("kty", kty, log);
    XString alias;
    alias.setFromUtf8(kid.getString());
    if (kty.equalsIgnoreCase("EC") || kty.equalsIgnoreCase("RSA")) {
        StringBuffer text;
        // The JSON text contains the private key, so both strings are marked secure before it is
        // written to them.
        text.setSecure(true);
        jwk.emitToSb(text, log);
        XString json;
        json.setSecure(true);
        json.setFromUtf8(text.getString());
        ClsHandle<ClsPrivateKey> key(ClsPrivateKey::createNewCls());
        if (!key || !key->loadJwk(json, log)) {
            log.logError("Failed to load Nth JWK");
            log.logDataLong("index", index);
            return false;
        }
        ClsHandle<ClsCertChain> chain(ClsCertChain::create());
        if (!chain || !chain->loadX5C(jwk, log)) {
            log.logError("Failed to load x5c cert chain");
            log.logDataLong("index", index);
            return false;
        }
        if (!addPrivateKey2(*key, *chain, alias, password, log)) {
            log.logError("Failed to load EC or RSA private key.");
            log.logDataLong("index", index);
            return false;
        }
        // As in addPfx, the key's own certificate, first in the chain, is also added as a trusted
        // entry, and the result of that is not checked.
        if (Certificate *first = chain->getCertificate(0, log)) {
            StringBuffer trustedAlias;
            lowerDn(*first, trustedAlias, log);
            addTrustedCertificate(first, trustedAlias.getString(), log);
        }
        return true;
    }
    if (kty.equalsIgnoreCase("oct")) {
        StringBuffer k, alg;
        k.setSecure(true);
        jwk.stringOfSb("k", k, log);
        jwk.stringOfSb("alg", alg, log);
        // A JWK carries the k value of an oct key in base64url, so the encoding is fixed here.
        XString key, encoding("base64url"), algorithm;
        key.setSecure(true);
        key.setFromUtf8(k.getString());
        algorithm.setFromUtf8(alg.getString());
        if (!addSecretKey(key, encoding, algorithm, alias, password, log)) {
            log.logError("Failed to load symmetric key.");
            log.logDataLong("index", index);
            return false;
        }
        return true;
    }
    log.logDataSb("unsupportedKeyType", kty);
    return false;
}

bool ClsJavaKeyStore::ToJwkSet(XString &password, ClsStringBuilder &out)
{
    ClsMethodScope scope(*this, "ToJwkSet");
    password.setSecure(true);
    StringBuffer set;
    set.setSecure(true);
    set.append("{\"keys\":[");
    // One flag serves both passes, so the comma is right across their border. With one private and
    // one secret key, the first element is written bare and clears the flag, and the secret key
    // then puts a comma before itself. If there are no private keys, the first secret key is
    // written bare instead.
    bool first = true;
    const bool ok = privateKeysToJwk(password, set, first, log()) && secretKeysToJwk(password, set, first, log());
    set.append("]}");
    out.text().setSecure(true);
    // The set is appended, so text already in the builder stays in front of it.
    out.text().appendUtf8(set.getString());
    logSuccessFailure(ok);
    return ok;
}

bool ClsJavaKeyStore::privateKeysToJwk(XString &password, StringBuffer &out, bool &first, LogBase &log)
{
    log.logDataLong("numPrivateKeys", m_privateKeys.getSize());
    for (int32_t i = 0; i < m_privateKeys.getSize(); ++i) {
        auto *entry = jksEntryAt<JksPrivateKey>(m_privateKeys, i);
        ClsHandle<ClsPrivateKey> key(getPrivateKeyAt(password, i, log));
        XString jwkText;
        jwkText.setSecure(true);
        ClsHandle<ClsJsonObject> jwk(ClsJsonObject::createNewCls());
        // The key's JWK text is parsed back into an object so that kid and x5c can be added as
        // members.
        if (!key || !jwk || !key->getJwk(jwkText, log) || !jwk->Load(jwkText)) {
            log.logError("Failed to convert a private key entry.");
            log.logDataSb("alias", entry->alias);
            return false;
        }
        StringBuffer kid(entry->alias.getString());
        kid.trimWhitespace();
        // An alias that is empty or only whitespace gives an element without a kid.
        if (!kid.isEmpty())
            jwk->appendString("kid", kid.getString());
        entry->addX5c(*jwk, log);
        StringBuffer element;
        element.setSecure(true);
        jwk->emitToSb(element, log);
        if (!first)
            out.appendChar(',');
        first = false;
        out.appendSb(element);
    }
    return true;
}

bool ClsJavaKeyStore::secretKeysToJwk(XString &password, StringBuffer &out, bool &first, LogBase &log)
{
    log.logDataLong("numSecretKeys", m_secretKeys.getSize());
    for (int32_t i = 0; i < m_secretKeys.getSize(); ++i) {
        auto *entry = jksEntryAt<JksSecretKey>(m_secretKeys, i);
        DataBuffer key;
        key.setSecure(true);
        StringBuffer algorithm, k;
        k.setSecure(true);
        ClsHandle<ClsJsonObject> jwk(ClsJsonObject::createNewCls());
        if (!jwk || !entry->unsealKey(password.getAnsi(), key, algorithm, log) ||
            !key.encodeDb("base64url", k)) {
            log.logError("Failed to convert a secret key entry.");
            log.logDataSb("alias", entry->alias);
            return false;
        }
        // JWK values carry no base64 padding. A 16-byte key encodes to 22 characters, which
        // padding would bring to 24; the loop takes off whatever padding is there and does nothing
        // if there is none.
        while (k.lastChar() == '=')
            k.shorten(1);
        // Built as a JSON object so that names and aliases are escaped.
        jwk->appendString("kty", "oct");
        jwk->appendString("alg", algorithm.getString());
        jwk->appendString("k", k.getString());
        if (!entry->alias.isEmpty())
            jwk->appendString("kid", entry->alias.getString());
        StringBuffer element;
        element.setSecure(true);
        jwk->emitToSb(element, log);
        if (!first)
            out.appendChar(',');
        first = false;
        out.appendSb(element);
    }
    return true;
}
