/*
 * Keeps a Java key store in memory as three owning lists: trusted certificates, private keys with
 * their chains, and secret keys. The public methods that add, read or change entries open a
 * ClsMethodScope and mostly leave the work to internal methods that take a log. Private and secret
 * keys are stored sealed under a password given for the single entry, so reading one needs that
 * password again. Lookups by alias first find an index and then read by it. A new entry is filled
 * completely before a list takes it over, so a failed addition leaves the lists as they were.
 */
#include "pki/jks/ClsJavaKeyStore.h"

#include <memory>
#include <new>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/objects/ClsOwner.h"
#include "core/platform/Psdk.h"
#include "core/strings/XString.h"
#include "pki/api/ClsCert.h"
#include "pki/api/ClsCertChain.h"
#include "pki/api/ClsPfx.h"
#include "pki/api/ClsXmlCertVault.h"
#include "pki/jks/JksEntries.h"
#include "pki/keys/ClsPrivateKey.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"
#include "text/ClsMethodScope.h"

namespace {

// Whole seconds, as milliseconds.
int64_t nowMillis() { return Psdk::currentUnixTime() * 1000; }

// The first non-empty candidate, trimmed.
void firstAliasCandidate(Certificate &cert, ClsCert &owner, StringBuffer &alias, LogBase &log)
{
    // An alias that is already set wins. Otherwise the common name, the e-mail address, the
    // friendly name and the serial number are tried in that order.
    XString part;
    if (alias.isEmpty() && cert.getSubjectPart("CN", part, log))
        alias.setString(part.getUtf8());
    // Trimming before the next test makes a blank common name count as missing; the same holds
    // after each later candidate.
    alias.trimWhitespace();
    if (alias.isEmpty() && cert.getSubjectPart("E", part, log))
        alias.setString(part.getUtf8());
    alias.trimWhitespace();
    if (alias.isEmpty() && owner.getFriendlyName(part, log))
        alias.setString(part.getUtf8());
    alias.trimWhitespace();
    if (alias.isEmpty() && cert.getSerialNumber(part, log))
        alias.setString(part.getUtf8());
    alias.trimWhitespace();
}

// Hands the result back unchanged, so a method can log its outcome and return it in one statement.
bool logBool(ClsBase &obj, bool ok)
{
    obj.logSuccessFailure(ok);
    return ok;
}

// The pointer form of logBool: null is logged as failure, and ownership passes through untouched.
template <class T> T *logPtr(ClsBase &obj, T *p)
{
    obj.logSuccessFailure(p != nullptr);
    return p;
}

// The index of the first entry with the alias (used as given), or -1.
template <class Entry> int32_t findAlias(const ExtPtrArray &list, XString &alias, bool caseSensitive)
{
    // Neither side is trimmed. Adding an entry does not look for an equal alias, so with
    // duplicates the lowest index wins and a later one has to be read by its index.
    const StringBuffer &wanted = alias.getUtf8Sb();
    for (int32_t i = 0; i < list.getSize(); ++i) {
        const StringBuffer &a = jksEntryAt<Entry>(list, i)->alias;
        if (caseSensitive ? a.equalsSb(wanted) : a.equalsIgnoreCaseSb(wanted))
            return i;
    }
    return -1;
}

} // namespace

ClsJavaKeyStore::ClsJavaKeyStore()
{
    m_classId = kClassId;
    // The lists delete their entries when they are cleared, so an entry handed to a list must not
    // be freed elsewhere.
    m_trustedCerts.setOwnsItems(true);
    m_privateKeys.setOwnsItems(true);
    m_secretKeys.setOwnsItems(true);
}

ClsJavaKeyStore::~ClsJavaKeyStore()
{
    m_secretKeys.removeAllObjects();
    m_privateKeys.removeAllObjects();
    m_trustedCerts.removeAllObjects();
}

ClsJavaKeyStore *ClsJavaKeyStore::createNew() { return new (std::nothrow) ClsJavaKeyStore(); }

void ClsJavaKeyStore::resetContent()
{
    // Only the entries go; the RequireKeyedDigest and MustReachRoot settings survive a reset.
    CritSecExitor lock(this);
    m_secretKeys.removeAllObjects();
    m_privateKeys.removeAllObjects();
    m_trustedCerts.removeAllObjects();
}

int32_t ClsJavaKeyStore::get_NumPrivateKeys()
{
    CritSecExitor lock(this);
    return m_privateKeys.getSize();
}

int32_t ClsJavaKeyStore::get_NumTrustedCerts()
{
    CritSecExitor lock(this);
    return m_trustedCerts.getSize();
}

int32_t ClsJavaKeyStore::get_NumSecretKeys()
{
    CritSecExitor lock(this);
    return m_secretKeys.getSize();
}

bool ClsJavaKeyStore::get_RequireKeyedDigest() { return m_requireKeyedDigest; }
void ClsJavaKeyStore::put_RequireKeyedDigest(bool on) { m_requireKeyedDigest = on; }
// This setting acts when a private key is added: it is passed to the chain builder and checked
// again in appendPrivateKey. Entries already stored are not tested when it changes.
bool ClsJavaKeyStore::get_MustReachRoot() { return m_mustReachRoot; }
void ClsJavaKeyStore::put_MustReachRoot(bool on) { m_mustReachRoot = on; }

// --- Adding ---

bool ClsJavaKeyStore::AddPrivateKey(ClsCert &cert, XString &alias, XString &password)
{
    ClsMethodScope scope(*this, "AddPrivateKey");
    Certificate *c = cert.getCertificate();
    if (c) {
        XString dn;
        c->getSubjectDN(dn, log());
        log().logDataXString("certSubjectDN", dn);
    }
    // The probe for a private key uses a silent log, since a missing key is reported just below in
    // this method's own words. A null certificate takes the same path.
    LogNull quiet;
    if (!c || !c->hasPrivateKey(false, quiet)) {
        log().logError("This cert has no private key.");
        return logBool(*this, false);
    }
    log().logInfo("has private key...");
    // The given alias takes precedence here, and there is no PFX to draw further certificates
    // from.
    return logBool(*this, addJksPrivateKey(false, nullptr, cert, alias, password, log()));
}

bool ClsJavaKeyStore::addJksPrivateKey(bool ignoreGivenAlias, ClsPfx *source, ClsCert &cert, XString &alias,
                                       XString &password, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "addJksPrivateKey");
    Certificate *c = cert.getCertificate();
    if (!c)
        return false;
    StringBuffer name;
    // When the given alias is ignored, name stays empty and firstAliasCandidate derives it from
    // the certificate.
    if (!ignoreGivenAlias)
        name.setString(alias.getUtf8());
    name.trimWhitespace();
    firstAliasCandidate(*c, cert, name, log);
    // Quotes and equals signs are taken out of given and derived aliases alike, so "Bob's key" is
    // stored as "Bobs key".
    name.removeChar('\'');
    name.removeChar('"');
    name.removeChar('=');
    log.logDataSb("alias", name);
    // The key is exported before the chain is built, so a certificate without a usable key fails
    // before anything is merged into it.
    ClsHandle<ClsPrivateKey> key(cert.exportPrivateKey(log));
    if (!key) {
        log.logError("Failed to export private key.");
        return false;
    }
    // The certificates of the PFX, if there is one, and of this store are merged into the caller's
    // cert object. The chain is built from that object's sources, so the merge must come first for
    // issuers held there to be found.
    if (source)
        cert.mergeFrom(*source, log);
    cert.mergeFrom(*this, log);
    SystemCerts *sources = cert.getSystemCerts();
    ClsHandle<ClsCertChain> chain(sources ? Certificate::constructCertChain(c, *sources, m_mustReachRoot, log)
                                          : nullptr);
    if (!chain) {
        log.logError("Failed to get cert chain.");
        return false;
    }
    ExtPtrArray holders;
    // The array owns the holders until appendPrivateKey takes them over, so they are freed if that
    // method fails early.
    holders.setOwnsItems(true);
    chain->copyToChain(holders, log);
    return appendPrivateKey(*key, holders, name, password, log);
}

bool ClsJavaKeyStore::addPrivateKey2(ClsPrivateKey &key, ClsCertChain &chain, XString &alias, XString &password,
                                     LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "addPrivateKey2");
    if (log.m_verboseLogging)
        log.logDataXString("xAlias0", alias);
    log.logDataLong("numCertsInChain", chain.getNumCerts());
    // The chain is used as the caller gives it, with no search for missing issuers. The first
    // certificate is needed for the default alias, and an empty chain is refused.
    Certificate *first = chain.getCertificate(0, log);
    if (!first) {
        log.logError("The certificate chain is empty.");
        return false;
    }
    StringBuffer name(alias.getUtf8());
    // Without an alias the subject DN in lower case is used, for example "cn=test" for "CN=Test".
    // Equals signs are kept here, unlike in addJksPrivateKey, because a DN is built from them.
    if (name.isEmpty()) {
        XString dn;
        first->getSubjectDN(dn, log);
        name.setString(dn.getUtf8());
        name.trimWhitespace();
        name.toLowerCase();
    }
    name.removeChar('\'');
    name.removeChar('"');
    log.logDataSb("alias", name);
    ExtPtrArray holders;
    holders.setOwnsItems(true);
    chain.copyToChain(holders, log);
    // The MustReachRoot check still applies to the supplied chain inside this call.
    return appendPrivateKey(key, holders, name, password, log);
}

bool ClsJavaKeyStore::appendPrivateKey(ClsPrivateKey &key, ExtPtrArray &chain, const StringBuffer &alias,
                                       XString &password, LogBase &log)
{
    // The unique_ptr frees the half-built entry on each early return; it gives up ownership only
    // after the list has accepted the entry.
    std::unique_ptr<JksPrivateKey> entry(new (std::nothrow) JksPrivateKey());
    if (!entry) {
        log.logError("out of memory.");
        return false;
    }
    // The key is stored only in its password-protected form, the same form that getPrivateKeyAt
    // and reKey load.
    if (!key.toJksProtectedKey(password, entry->protectedKey, log)) {
        log.logError("Failed to create JKS protected key.");
        return false;
    }
    LogNull quiet;
    // The last certificate must be self-issued when a root is required. For an empty chain the
    // index is -1, and a null result counts as not reaching a root.
    Certificate *last = CertificateHolder::certAt(chain, chain.getSize() - 1, quiet);
    if (m_mustReachRoot && !(last && last->isSelfIssued(quiet))) {
        log.logError("The certificate chain was not completed to a root.");
        return false;
    }
    entry->alias.setSb(alias);
    entry->date = nowMillis();
    // The chain is moved only after the checks, so a refusal leaves the caller's array as it was.
    entry->certChain.transferFrom(chain);
    log.logDataLong("privateKeyCertChainLen", entry->certChain.getSize());
    if (!m_privateKeys.appendObject(entry.get())) {
        log.logError("out of memory.");
        return false;
    }
    // The list owns the entry from here on; without this release it would be deleted twice.
    entry.release();
    log.logInfo("success.");
    return true;
}

bool ClsJavaKeyStore::AddTrustedCert(ClsCert &cert, XString &alias)
{
    ClsMethodScope scope(*this, "AddTrustedCert");
    return logBool(*this, addTrustedCert(cert, alias, log()));
}

bool ClsJavaKeyStore::addTrustedCert(ClsCert &cert, XString &alias, LogBase &log)
{
    LogContextExitor ctx(log, "addTrustedCert");
    Certificate *c = cert.getCertificate();
    if (!c) {
        log.logError("no certificate.");
        return false;
    }
    // The alias is passed on as given: no trimming, no removal of quotes and no default taken from
    // the certificate.
    return addTrustedCertificate(c, alias.getUtf8(), log);
}

bool ClsJavaKeyStore::addTrustedCertificate(Certificate *cert, const char *alias, LogBase &log)
{
    CritSecExitor lock(this);
    std::unique_ptr<JksTrustedCert> entry(new (std::nothrow) JksTrustedCert());
    if (!entry || !cert)
        return false;
    // The entry keeps its own holder for the certificate, and the entry is dropped if that holder
    // cannot be made.
    entry->cert = CertificateHolder::createFromCert(cert, log);
    if (!entry->cert) {
        log.logError("out of memory failure");
        return false;
    }
    entry->alias.setString(alias);
    // X.509 is the certificate type name that Java key stores record with a certificate.
    entry->certType.setString("X.509");
    entry->date = nowMillis();
    if (!m_trustedCerts.appendObject(entry.get()))
        return false;
    entry.release();
    return true;
}

bool ClsJavaKeyStore::AddSecretKey(XString &encodedKey, XString &encoding, XString &algorithm, XString &alias,
                                   XString &password)
{
    ClsMethodScope scope(*this, "AddSecretKey");
    return logBool(*this, addSecretKey(encodedKey, encoding, algorithm, alias, password, log()));
}

bool ClsJavaKeyStore::addSecretKey(XString &encodedKey, XString &encoding, XString &algorithm, XString &alias,
                                   XString &password, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "addSecretKey");
    // The caller's password and key text are marked secure too, not just the local copy of the
    // key.
    password.setSecure(true);
    encodedKey.setSecure(true);
    DataBuffer key;
    key.setSecure(true);
    // The key text is secret: only its length and the encoding are logged.
    if (!key.appendEncoded(encodedKey.getUtf8(), encoding.getUtf8())) {
        log.logError("Invalid encoded string.");
        log.logDataUint32("encodedKeyLen", encodedKey.getUtf8Sb().getSize());
        log.logDataXString("encoding", encoding);
        log.logDataXString("algorithm", algorithm);
        return false;
    }
    // The limit applies to the decoded bytes, not to the text: the hex 001122 gives three bytes
    // and is refused, while 00112233 gives four and passes.
    if (key.getSize() < 4) {
        log.logError("Invalid secret key.");
        log.logDataUint32("keyLen", key.getSize());
        log.logDataXString("algorithm", algorithm);
        return false;
    }
    std::unique_ptr<JksSecretKey> entry(new (std::nothrow) JksSecretKey());
    if (!entry)
        return false;
    entry->alias.setString(alias.getUtf8());
    entry->date = nowMillis();
    StringBuffer alg(algorithm.getUtf8());
    // The entry receives the sealed key, not the plain bytes. If sealing fails, the unfinished
    // entry is freed and the list is untouched.
    if (!entry->sealKey(password.getAnsi(), key, alg, log)) {
        log.logError("Unable to seal key.");
        return false;
    }
    if (!m_secretKeys.appendObject(entry.get()))
        return false;
    entry.release();
    return true;
}

// --- Reading by index ---

ClsPrivateKey *ClsJavaKeyStore::getPrivateKeyAt(XString &password, int32_t index, LogBase &log)
{
    CritSecExitor lock(this);
    JksPrivateKey *entry = jksEntryAt<JksPrivateKey>(m_privateKeys, index);
    // No key object is made for a missing entry, so the method then returns null without trying
    // the password.
    ClsHandle<ClsPrivateKey> key(entry ? ClsPrivateKey::createNewCls() : nullptr);
    // A wrong password or damaged data ends here, and the handle releases the unfinished key
    // object.
    if (key && !key->loadPrivateKey(entry->protectedKey, password, 3, log))
        return nullptr;
    // Ownership passes to the caller; without the release the handle would free the key on return.
    return key.release();
}

bool ClsJavaKeyStore::getPrivateKeyAliasAt(int32_t index, XString &out)
{
    CritSecExitor lock(this);
    out.clear();
    JksPrivateKey *entry = jksEntryAt<JksPrivateKey>(m_privateKeys, index);
    return entry && out.setFromUtf8(entry->alias.getString());
}

ClsCertChain *ClsJavaKeyStore::getCertChainAt(int32_t index, LogBase &log)
{
    CritSecExitor lock(this);
    // Chains belong to private key entries, so the index is the one used for GetPrivateKey, not a
    // position among the trusted certificates.
    JksPrivateKey *entry = jksEntryAt<JksPrivateKey>(m_privateKeys, index);
    ClsCertChain *chain = entry ? ClsCertChain::create() : nullptr;
    if (chain)
        chain->copyChain(entry->certChain, log);
    return chain;
}

ClsCert *ClsJavaKeyStore::getTrustedCertAt(int32_t index, LogBase &log)
{
    CritSecExitor lock(this);
    JksTrustedCert *entry = jksEntryAt<JksTrustedCert>(m_trustedCerts, index);
    Certificate *cert = entry && entry->cert ? entry->cert->getCertPtr(log) : nullptr;
    ClsCert *out = cert ? ClsCert::createFromCertificate(cert, log) : nullptr;
    // The returned certificate is given the store's certificate sources, which addJksPrivateKey
    // also consults when it builds a chain from a cert object.
    if (out)
        out->setSystemCerts(getSystemCerts());
    return out;
}

ClsPrivateKey *ClsJavaKeyStore::GetPrivateKey(XString &password, int32_t index)
{
    ClsMethodScope scope(*this, "GetPrivateKey");
    return logPtr(*this, getPrivateKeyAt(password, index, log()));
}

bool ClsJavaKeyStore::GetPrivateKeyAlias(int32_t index, XString &out)
{
    ClsMethodScope scope(*this, "GetPrivateKeyAlias");
    return logBool(*this, getPrivateKeyAliasAt(index, out));
}

ClsCertChain *ClsJavaKeyStore::GetCertChain(int32_t index)
{
    ClsMethodScope scope(*this, "GetCertChain");
    return logPtr(*this, getCertChainAt(index, log()));
}

ClsCert *ClsJavaKeyStore::GetTrustedCert(int32_t index)
{
    ClsMethodScope scope(*this, "GetTrustedCert");
    return logPtr(*this, getTrustedCertAt(index, log()));
}

bool ClsJavaKeyStore::GetTrustedCertAlias(int32_t index, XString &out)
{
    ClsMethodScope scope(*this, "GetTrustedCertAlias");
    // Clearing first keeps an old alias from remaining in out when the index has no entry.
    out.clear();
    JksTrustedCert *entry = jksEntryAt<JksTrustedCert>(m_trustedCerts, index);
    return logBool(*this, entry && out.setFromUtf8(entry->alias.getString()));
}

bool ClsJavaKeyStore::GetSecretKeyAlias(int32_t index, XString &out)
{
    ClsMethodScope scope(*this, "GetSecretKeyAlias");
    log().logDataLong("index", index);
    out.clear();
    JksSecretKey *entry = jksEntryAt<JksSecretKey>(m_secretKeys, index);
    return entry && out.setFromUtf8(entry->alias.getString());
}

bool ClsJavaKeyStore::GetSecretKey(XString &password, int32_t index, XString &encoding, XString &out)
{
    ClsMethodScope scope(*this, "GetSecretKey");
    password.setSecure(true);
    log().logDataLong("index", index);
    // The output must be emptied before the work: a failure then leaves no old key text, and the
    // final step appends to it.
    out.clear();
    JksSecretKey *entry = jksEntryAt<JksSecretKey>(m_secretKeys, index);
    if (!entry) {
        log().logError("No secret key at the given index.");
        return false;
    }
    DataBuffer key;
    // The plain key, its encoded text and the output string are each marked secure before key
    // material is written to them.
    key.setSecure(true);
    StringBuffer algorithm;
    if (!entry->unsealKey(password.getAnsi(), key, algorithm, log())) {
        log().logError("Failed to unseal key.");
        return logBool(*this, false);
    }
    StringBuffer text;
    text.setSecure(true);
    out.setSecure(true);
    // Success needs both steps: encoding the bytes in the requested encoding and storing the text
    // in out.
    return logBool(*this, key.encodeDb(encoding.getUtf8(), text) && out.appendUtf8(text.getString()));
}

// --- Reading by alias ---

ClsPrivateKey *ClsJavaKeyStore::FindPrivateKey(XString &password, XString &alias, bool caseSensitive)
{
    ClsMethodScope scope(*this, "FindPrivateKey");
    const int32_t i = findAlias<JksPrivateKey>(m_privateKeys, alias, caseSensitive);
    // An unknown alias gives null before the password is tried, so a caller cannot tell it from a
    // wrong password by the return value alone.
    return logPtr(*this, i < 0 ? nullptr : getPrivateKeyAt(password, i, log()));
}

ClsCertChain *ClsJavaKeyStore::FindCertChain(XString &alias, bool caseSensitive)
{
    ClsMethodScope scope(*this, "FindCertChain");
    // The search runs over the private keys, because a chain is stored with its key and shares its
    // alias.
    const int32_t i = findAlias<JksPrivateKey>(m_privateKeys, alias, caseSensitive);
    return logPtr(*this, i < 0 ? nullptr : getCertChainAt(i, log()));
}

ClsCert *ClsJavaKeyStore::FindTrustedCert(XString &alias, bool caseSensitive)
{
    ClsMethodScope scope(*this, "FindTrustedCert");
    const int32_t i = findAlias<JksTrustedCert>(m_trustedCerts, alias, caseSensitive);
    return logPtr(*this, i < 0 ? nullptr : getTrustedCertAt(i, log()));
}

// --- Changing ---

ExtPtrArray *ClsJavaKeyStore::listByCode(int32_t entryType, int32_t index, LogBase &log)
{
    // Only trusted certificates and private keys have a code here. Secret keys therefore cannot be
    // removed or renamed through RemoveEntry and SetAlias.
    ExtPtrArray *list = entryType == int32_t(JksListCode::TrustedCert)  ? &m_trustedCerts
                        : entryType == int32_t(JksListCode::PrivateKey) ? &m_privateKeys
                                                                        : nullptr;
    if (!list) {
        log.logDataLong("invalidEntryType", entryType);
        return nullptr;
    }
    // The index is checked against the chosen list, so callers may use it without a test of their
    // own once they get a list back.
    if (index < 0 || index >= list->getSize()) {
        log.logDataLong("indexOutOfRange", index);
        return nullptr;
    }
    return list;
}

bool ClsJavaKeyStore::RemoveEntry(int32_t entryType, int32_t index)
{
    ClsMethodScope scope(*this, "RemoveEntry");
    ExtPtrArray *list = listByCode(entryType, index, log());
    // removeAt takes the entry out of the list without deleting it, so it has to be deleted here.
    if (list)
        delete list->removeAt(index);
    return logBool(*this, list != nullptr);
}

bool ClsJavaKeyStore::SetAlias(int32_t entryType, int32_t index, XString &alias)
{
    ClsMethodScope scope(*this, "SetAlias");
    StringBuffer name(alias.getUtf8());
    // Trimming comes before the test, so an alias of blanks is refused. Quotes and equals signs
    // are kept, unlike when a key is added.
    name.trimWhitespace();
    if (name.isEmpty()) {
        log().logError("Alias cannot be the empty string.");
        return logBool(*this, false);
    }
    ExtPtrArray *list = listByCode(entryType, index, log());
    if (!list)
        return logBool(*this, false);
    // The list's address tells which entry type it holds. listByCode returns one of two lists, so
    // the other branch is the trusted certificates.
    if (list == &m_privateKeys)
        jksEntryAt<JksPrivateKey>(*list, index)->alias.setSb(name);
    else
        jksEntryAt<JksTrustedCert>(*list, index)->alias.setSb(name);
    return logBool(*this, true);
}

bool ClsJavaKeyStore::ChangePassword(int32_t index, XString &oldPassword, XString &newPassword)
{
    ClsMethodScope scope(*this, "ChangePassword");
    oldPassword.setSecure(true);
    newPassword.setSecure(true);
    XString oldPw, newPw;
    oldPw.setSecure(true);
    newPw.setSecure(true);
    // One secure buffer trims both passwords in turn. " abc " is used as "abc", and a password of
    // blanks fails the empty test below.
    StringBuffer trimmed(oldPassword.getUtf8());
    trimmed.setSecure(true);
    trimmed.trimWhitespace();
    oldPw.setFromUtf8(trimmed.getString());
    trimmed.setString(newPassword.getUtf8());
    trimmed.trimWhitespace();
    newPw.setFromUtf8(trimmed.getString());
    if (oldPw.isEmpty() || newPw.isEmpty()) {
        log().logError("Password cannot be the empty string.");
        return logBool(*this, false);
    }
    // The index counts private keys; the passwords of secret keys are not changed here.
    JksPrivateKey *entry = jksEntryAt<JksPrivateKey>(m_privateKeys, index);
    if (!entry) {
        log().logDataLong("indexOutOfRange", index);
        return logBool(*this, false);
    }
    return logBool(*this, reKey(*entry, oldPw, newPw, log()));
}

bool ClsJavaKeyStore::reKey(JksPrivateKey &entry, XString &oldPassword, XString &newPassword, LogBase &log)
{
    LogContextExitor ctx(log, "reKey");
    ClsHandle<ClsPrivateKey> key(ClsPrivateKey::createNewCls());
    // The old password is verified by opening the stored key with it, so a wrong one stops the
    // change here.
    if (!key || !key->loadPrivateKey(entry.protectedKey, oldPassword, 3, log)) {
        log.logError("Failed to load private key.");
        return false;
    }
    // The new protected form is built in a separate buffer. Until it is complete the entry keeps
    // its old data, so a failure leaves the key readable with the old password.
    DataBuffer fresh;
    if (!key->toJksProtectedKey(newPassword, fresh, log)) {
        log.logError("Failed to create JKS protected key..");
        return false;
    }
    // The old protected bytes are wiped before the new ones take their place.
    entry.protectedKey.secureClear();
    return entry.protectedKey.takeDb(fresh);
}

bool ClsJavaKeyStore::UseCertVault(ClsXmlCertVault &vault)
{
    ClsMethodScope scope(*this, "UseCertVault");
    // Only the vault's certificate manager is passed on; this method does not keep the vault
    // itself.
    const bool ok = useCertVault(vault.getCertMgr(), log());
    logSuccessFailure(ok);
    return ok;
}
