/*
 * Owns a key through three raw pointers, of which at most one is set. The hold functions,
 * takeKeyFrom and copyFromPublicKey each call clearPublicKey before storing a key, which keeps
 * that rule and frees the old one. Queries test the pointers in the order RSA, DSA, EC, and
 * heldKey returns the common base for the attribute functions.
 */
#include "pki/keys/ZdPublicKey.h"

#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/StringPair.h"
#include "crypto/bignum/ZandrelMp.h"
#include "crypto/dsa/DsaKey.h"
#include "crypto/ec/ZdEccKey.h"
#include "crypto/rsa/RsaKey.h"

_zdPublicKey::~_zdPublicKey()
{
    clearPublicKey();
}

// The pointers are nulled after the deletes, so a second call, or the destructor after a call, has
// nothing left to free.
void _zdPublicKey::clearPublicKey()
{
    delete m_rsa;
    delete m_dsa;
    delete m_ecc;
    m_rsa = nullptr;
    m_dsa = nullptr;
    m_ecc = nullptr;
}

// Without the self test, clearPublicKey would delete the very key being moved. Nulling the
// source's pointers leaves one owner and prevents a double delete.
void _zdPublicKey::takeKeyFrom(_zdPublicKey &other)
{
    if (&other == this)
        return;
    clearPublicKey();
    m_rsa = other.m_rsa;
    m_dsa = other.m_dsa;
    m_ecc = other.m_ecc;
    other.m_rsa = nullptr;
    other.m_dsa = nullptr;
    other.m_ecc = nullptr;
}

bool _zdPublicKey::loadEccPublic(const char *curveName, const DataBuffer &point, LogBase &log)
{
    // The new key is loaded on the side and reaches holdEcc only on success, since holdEcc deletes
    // the old one.
    _zdEccKey *key = new _zdEccKey();
    if (!key->loadSshPubKey(curveName, point, log)) {
        delete key;
        return false;
    }
    holdEcc(key);
    return true;
}

// The key passed in must not be the one already held, because that one is deleted first. The same
// goes for holdDsa and holdEcc.
void _zdPublicKey::holdRsa(rsa_key *key)
{
    clearPublicKey();
    m_rsa = key;
}

void _zdPublicKey::holdDsa(dsa_key *key)
{
    clearPublicKey();
    m_dsa = key;
}

void _zdPublicKey::holdEcc(_zdEccKey *key)
{
    clearPublicKey();
    m_ecc = key;
}

bool _zdPublicKey::isPrivateKey() const
{
    return (m_rsa && m_rsa->isPrivate()) || (m_dsa && m_dsa->isPrivate()) || (m_ecc && m_ecc->isPrivate());
}

// An unknown type returns false and leaves the held key in place.
bool _zdPublicKey::createKeyOfType(int type)
{
    switch (type) {
    case 1: holdRsa(new rsa_key()); return true;
    case 2: holdDsa(new dsa_key()); return true;
    case 3: holdEcc(new _zdEccKey()); return true;
    default: return false;
    }
}

bool _zdPublicKey::copyFromPublicKey(const _zdPublicKey &source, LogBase &log)
{
    // Clearing first would destroy the source if both were the same object.
    if (&source == this)
        return true;
    clearPublicKey();
    bool ok = true;
    if (source.m_rsa) {
        createKeyOfType(1);
        ok = m_rsa->copyFrom(*source.m_rsa);
    } else if (source.m_dsa) {
        createKeyOfType(2);
        ok = m_dsa->copyFrom(*source.m_dsa);
    } else if (source.m_ecc) {
        createKeyOfType(3);
        ok = m_ecc->copyFrom(*source.m_ecc);
    }
    // A partly copied key is dropped, so failure leaves the holder empty and not with its old key.
    if (!ok) {
        log.logError("Failed to copy the key.");
        clearPublicKey();
    }
    return ok;
}

// False means either that no RSA key is held or that the copy failed.
bool _zdPublicKey::copyRsaKeyTo(rsa_key &out) const
{
    return m_rsa && out.copyFrom(*m_rsa);
}

bool _zdPublicKey::copyDsaKeyTo(dsa_key &out) const
{
    return m_dsa && out.copyFrom(*m_dsa);
}

uint32_t _zdPublicKey::getBitLength() const
{
    if (m_rsa)
        return m_rsa->get_ModulusBitLen();
    if (m_dsa)
        return m_dsa->bitLength();
    if (m_ecc)
        return m_ecc->curve().fieldBits();
    return 0;
}

_zdKeyBase *_zdPublicKey::heldKey() const
{
    if (m_rsa)
        return m_rsa;
    if (m_dsa)
        return m_dsa;
    return m_ecc;
}

bool _zdPublicKey::setKeyAttributes(const char *text, LogBase &log)
{
    if (!text)
        return true;
    _zdKeyBase *key = heldKey();
    if (!key) {
        log.logError("No key for the key attributes.");
        return false;
    }
    return key->setKeyAttributes(text, log);
}

bool _zdPublicKey::keyAttributesText(StringBuffer &out, LogBase &) const
{
    _zdKeyBase *key = heldKey();
    // Having nothing to write counts as success and leaves out unchanged.
    if (!key || key->keyAttributes().getSize() == 0)
        return true;
    out.append("Key Attributes\r\n");
    const ExtPtrArray &attrs = key->keyAttributes();
    for (int32_t i = 0; i < attrs.getSize(); ++i) {
        const StringPair *pair = static_cast<const StringPair *>(attrs.elementAt(i));
        if (!pair)
            continue;
        out.append("    ");
        out.append(pair->getKey());
        out.append(": ");
        out.append(pair->getValue());
        out.append("\r\n");
    }
    return true;
}
