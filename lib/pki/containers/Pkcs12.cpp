// The PKCS#12 container's content: its certificates and keys, the digests of
// the keys it holds, and the pairing of keys with certificates.
#include "pki/containers/Pkcs12.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "crypto/hash/Md5.h"
#include "pki/containers/CertMgr.h"
#include "pki/jks/UnshroudedKey2.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"

// Holds what a PFX yields, as two arrays that own their items: certificate holders and private
// keys. A third store, m_known, is one string set with two uses: base64 digests of key DER, which
// stop a key being added twice, and subject DNs, which stop a chain certificate being added twice.
// Loading fills the arrays, then populateWithKeys attaches keys to certificates and
// rememberSubjects records the subjects, so the duplicate test for chain certificates works from
// what was loaded. Pointers handed out by index stay valid only while the arrays keep their items.
Pkcs12::Pkcs12()
{
    m_certs.setOwnsItems(true);
    m_keys.setOwnsItems(true);
}

Pkcs12::~Pkcs12() { clearPkcs12(); }

// Resets the four members together, since they describe the same content: a digest left in m_known
// would make addPrivateKeyIfNew delete a key that is no longer held, and a leftover m_keyFailures
// would fail the next load. Pointers borrowed from certAt or privateKeyAt must not be used
// afterwards.
void Pkcs12::clearPkcs12()
{
    m_certs.removeAllObjects();
    m_keys.removeAllObjects();
    m_known.clear();
    m_keyFailures = 0;
}

Certificate *Pkcs12::certAt(int32_t index, LogBase &log) const
{
    return CertificateHolder::certAt(m_certs, index, log);
}

UnshroudedKey2 *Pkcs12::privateKeyAt(int32_t index) const
{
    return index < 0 || index >= m_keys.getSize() ? nullptr : static_cast<UnshroudedKey2 *>(m_keys.elementAt(index));
}

UnshroudedKey2 *Pkcs12::copyPrivateKeyAt(int32_t index) const
{
    UnshroudedKey2 *key = privateKeyAt(index);
    LogNull quiet;
    return key ? key->clone(quiet) : nullptr;
}

// A key whose clone fails is left out, so out can gain fewer items than numPrivateKeys and its
// positions need not match the indexes here.
void Pkcs12::copyPrivateKeys(ExtPtrArray &out) const
{
    for (int32_t i = 0; i < m_keys.getSize(); ++i)
        if (UnshroudedKey2 *copy = copyPrivateKeyAt(i))
            out.appendObject(copy);
}

// The digest serves as a lookup key for equal DER. Its 16 bytes become 24 base64 characters,
// appended to whatever out already holds.
void Pkcs12::keyHashBase64(const DataBuffer &der, StringBuffer &out)
{
    unsigned char digest[16];
    _zdMd5 md5;
    md5.digestData(der, digest);
    out.appendBase64(digest, 16);
}

void Pkcs12::rememberKeyHash(const DataBuffer &der)
{
    StringBuffer h;
    keyHashBase64(der, h);
    m_known.insertKey(h.getString());
}

bool Pkcs12::hasKeyHash(const DataBuffer &der) const
{
    StringBuffer h;
    keyHashBase64(der, h);
    return m_known.containsKey(h.getString());
}

// True does not tell whether the key was kept or deleted as a duplicate, so the caller must not
// use its pointer after the call. The DER is made in the same form that keepKey hashes on loading;
// with another form, a key loaded from a file would not be recognized here.
bool Pkcs12::addPrivateKeyIfNew(UnshroudedKey2 *key, LogBase &log)
{
    if (!key)
        return false;
    DataBuffer der;
    der.setSecure(true);
    key->key.toPrivKeyDer(true, der, log);
    if (hasKeyHash(der)) {
        delete key;
        return true;
    }
    m_keys.appendObject(key);
    rememberKeyHash(der);
    return true;
}

// Only the subject DN is compared, not the serial number or the key. A null certificate, or one
// whose DN cannot be read, counts as not present.
bool Pkcs12::certAlreadyPresent(Certificate *cert, LogBase &log)
{
    XString dn;
    return cert && cert->getSubjectDN(dn, log) && m_known.containsKey(dn.getUtf8());
}

bool Pkcs12::mergeAdditionalCerts(UnshroudedKey2 *key, ExtPtrArray &holders, LogBase &log)
{
    for (int32_t i = 0; i < holders.getSize(); ++i) {
        Certificate *cert = CertificateHolder::certAt(holders, i, log);
        if (!cert)
            continue;
        // The special case goes by position: if holder 0 gives no certificate, holder 1 is still
        // treated as an ordinary chain member. Without a key, the first certificate goes through
        // the subject test too.
        if (i == 0 && key) {
            CritSecExitor lock(*cert);
            // A key without a local key id leaves the certificate's own id alone. Otherwise the
            // old id is cleared first, because appendDb would add to it; equal ids are what
            // findCertByLocalKeyId pairs by.
            if (key->attributes.localKeyId.getSize() != 0) {
                cert->bagAttributes().localKeyId.clearData();
                cert->bagAttributes().localKeyId.appendDb(key->attributes.localKeyId);
            }
        } else if (certAlreadyPresent(cert, log)) {
            continue;
        }
        if (CertificateHolder *h = CertificateHolder::createFromCert(cert, log))
            m_certs.appendObject(h);
    }
    return true;
}

// The first match wins. Certificates without an id are passed over, so an empty id finds nothing
// rather than the first certificate lacking one.
Certificate *Pkcs12::findCertByLocalKeyId(const DataBuffer &id) const
{
    LogNull quiet;
    for (int32_t i = 0; i < m_certs.getSize(); ++i) {
        Certificate *cert = certAt(i, quiet);
        if (cert && cert->bagAttributes().localKeyId.getSize() != 0 && cert->bagAttributes().localKeyId.equals(id))
            return cert;
    }
    return nullptr;
}

Certificate *Pkcs12::getPrimaryCert(CertMgr &vault, LogBase &log) const
{
    return getPrimaryCert([&vault](const char *serialHex, const char *issuerCn, DataBuffer &keyDer,
                                   LogBase &l) { return vault.findPrivateKey(serialHex, issuerCn, keyDer, l); },
                          log);
}

// Although const, this changes the certificates: a key found in the vault is set on the
// certificate itself. The loop does not stop at the first match, so later certificates get their
// vault keys too. With three certificates of which the second and third have keys, the second is
// returned.
Certificate *Pkcs12::getPrimaryCert(const PrivateKeyLookup &vault, LogBase &log) const
{
    log.logDataLong("numCerts", m_certs.getSize());
    Certificate *withKey = nullptr;
    for (int32_t i = 0; i < m_certs.getSize(); ++i) {
        Certificate *cert = certAt(i, log);
        if (!cert)
            continue;
        XString serial, issuerCn;
        cert->getSerialNumber(serial, log);
        // Gives the serial whole bytes in hex, so that "1A3" is looked up as "01A3".
        serial.prependZeroIfOdd();
        cert->getIssuerPart("CN", issuerCn, log);
        log.logDataXString("SerialNumber", serial);
        log.logDataXString("IssuerCN", issuerCn);
        if (!cert->hasPrivateKey(false, log) && vault) {
            DataBuffer der;
            der.setSecure(true);
            if (vault(serial.getUtf8(), issuerCn.getUtf8(), der, log))
                cert->setPrivateKeyDer(der, log);
        }
        // Asked again, because the vault may just have supplied the key.
        const bool has = cert->hasPrivateKey(false, log);
        log.logDataLong("HasPrivateKey", has ? 1 : 0);
        if (has && !withKey)
            withKey = cert;
    }
    return withKey ? withKey : certAt(0, log);
}

// Pairs by local key id first, the explicit link in the file, and falls back to comparing the
// key's id with each certificate's modulus. A key that matches nothing stays in m_keys without a
// certificate; one with no DER form is skipped.
void Pkcs12::populateWithKeys(LogBase &log)
{
    log.logDataLong("numPrivateKeys", m_keys.getSize());
    for (int32_t k = 0; k < m_keys.getSize(); ++k) {
        UnshroudedKey2 *key = privateKeyAt(k);
        DataBuffer der;
        der.setSecure(true);
        if (!key->key.toPrivKeyDer(true, der, log))
            continue;
        Certificate *target = nullptr;
        if (key->attributes.localKeyId.getSize() != 0)
            target = findCertByLocalKeyId(key->attributes.localKeyId);
        StringBuffer id;
        if (!target && key->key.getKeyIdBase64(id, log) && id.getSize() != 0) {
            for (int32_t i = 0; i < m_certs.getSize() && !target; ++i) {
                Certificate *cert = certAt(i, log);
                StringBuffer modulus;
                if (cert && cert->getKeyModulus(modulus, log) && modulus.equals(id.getString()))
                    target = cert;
            }
        }
        if (target)
            target->setPrivateKeyDer(der, log);
    }
}

// Supplies the subjects that certAlreadyPresent looks up.
void Pkcs12::rememberSubjects(LogBase &log)
{
    for (int32_t i = 0; i < m_certs.getSize(); ++i) {
        XString dn;
        Certificate *cert = certAt(i, log);
        if (cert && cert->getSubjectDN(dn, log))
            m_known.insertKey(dn.getUtf8());
    }
}

// An item without bag attributes is a success that appends nothing, so true does not mean that out
// has grown.
bool Pkcs12::exportItemBagAttributes(bool key, int32_t index, StringBuffer &out, LogBase &log)
{
    if (key) {
        UnshroudedKey2 *k = privateKeyAt(index);
        if (!k)
            return false;
        if (k->attributes.hasAny())
            return k->attributes.exportPemBagAttributes(out, log) && k->key.keyAttributesText(out, log);
        return true;
    }
    Certificate *cert = certAt(index, log);
    if (!cert)
        return false;
    return !cert->bagAttributes().hasAny() || cert->bagAttributes().exportPemBagAttributes(out, log);
}
