// Writing a PFX: certificates in a data ContentInfo, keys as shrouded bags in
// a password-encrypted one, and an HMAC-SHA-1 MacData; the algorithms, salt
// sizes and counts are fixed.
#include "pki/containers/Pkcs12.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/mac/Hmac.h"
#include "crypto/rng/ZandrelRand.h"
#include "pki/containers/SafeBagAttributes.h"
#include "pki/jks/UnshroudedKey2.h"
#include "pki/keys/KeyAsn.h"
#include "pki/pkcs7/Pkcs7Content.h"
#include "pki/pkcs7/Pkcs7EncryptedData.h"
#include "pki/x509/AlgorithmIdentifier.h"
#include "pki/x509/Certificate.h"

using keyasn::AsnRef;
using keyasn::newSequenceOf;

namespace {

// PKCS#12 pbeWithSHAAnd3-KeyTripleDES-CBC. pkcs12ToDb hands it down as keyOid, which is used both
// for each shrouded key and for the EncryptedData around them.
const char kShroudedTripleDes[] = "1.2.840.113549.1.12.1.3";
// Used for the MAC key and for each shrouded key. Both places also write the count into the
// output, so a reader takes it from there and a change affects new files only.
const int kIterations = 2000;

Asn1 *octets(const DataBuffer &d) { return Asn1::newOctetString(d.getData(), d.getSize()); }

// Takes over inner. If the tag cannot be made, inner is released here, so a caller has nothing
// left to free when null comes back.
Asn1 *explicitTag0(Asn1 *inner)
{
    Asn1 *tagged = Asn1::newContextConstructed(0);
    if (tagged && inner)
        tagged->appendSubItem(inner);
    else if (inner)
        inner->release();
    return inner ? tagged : nullptr;
}

// The attribute SET of a bag, or null when it cannot be made.
Asn1 *attributeSet(SafeBagAttributes &attrs, LogBase &log)
{
    Asn1 *set = Asn1::newSet();
    // A partly filled SET is released, which leaves null as the one sign of failure.
    if (set && !attrs.addSafeBagAttrsToAsn(set, log)) {
        set->release();
        return nullptr;
    }
    return set;
}

bool encodeSequence(Asn1 *seq, DataBuffer &out, LogBase &log)
{
    return keyasn::encodeTree(seq, out, log);
}

} // namespace

// Builds the AuthenticatedSafe bytes first, since the MAC is computed over them, then wraps bytes
// and MAC in the PFX. A container without certificates is refused even when it holds keys.
bool Pkcs12::pkcs12ToDb(XString &password, DataBuffer &out, LogBase &log)
{
    LogContextExitor ctx(log, "pkcs12ToDb");
    out.clearData();
    password.setSecure(true);
    if (numCerts() == 0) {
        log.logError("No certificates are contained within this PKCS12.");
        return false;
    }
    DataBuffer safe;
    if (!writeAuthenticatedSafe(password, kShroudedTripleDes, safe, log)) {
        log.logError("Failed to write AuthenticatedSafe");
        return false;
    }
    DataBuffer salt, key, mac;
    key.setSecure(true);
    // The kIdMac purpose keeps this key apart from the encryption keys derived from the same
    // password. 20 bytes is the SHA-1 output size.
    if (!ZandrelRand::genRandomBytesLogged(20, salt, log) ||
        !deriveKey(password, false, salt, kIdMac, kIterations, "sha1", 20, key, log))
        return false;
    Hmac::doHMAC(safe.getData(), safe.getSize(), key.getData(), int(key.getSize()), kHashSha1, mac);
    key.secureClear();
    // PFX version 3, the safe as data, then MacData: digest algorithm (SHA-1) with the MAC, salt
    // and count. The salt and count must be the very ones given to deriveKey, or no reader can
    // recompute the MAC.
    Asn1 *pfx = newSequenceOf(
        {Asn1::newIntegerFromInt(3), Pkcs7_Data::buildPkcs7DataAsn(safe.getData(), safe.getSize()),
         newSequenceOf({newSequenceOf({newSequenceOf({Asn1::newOid("1.3.14.3.2.26")}), octets(mac)}), octets(salt),
                        Asn1::newIntegerFromInt(kIterations)})});
    return encodeSequence(pfx, out, log);
}

// Certificates go out unencrypted. Keys are encrypted twice, each in its own bag and then all bags
// together, with the same password and algorithm.
bool Pkcs12::writeAuthenticatedSafe(XString &password, const char *keyOid, DataBuffer &out, LogBase &log)
{
    DataBuffer certs, keys;
    keys.setSecure(true);
    if (!writeCertSafeContents(certs, log)) {
        log.logError("Failed to create certificate SafeContents");
        return false;
    }
    if (!writePrivateKeySafeContents(password, keyOid, keys, log)) {
        log.logError("Failed to create private key SafeContents");
        return false;
    }
    Asn1 *infos = newSequenceOf({Pkcs7_Data::buildPkcs7DataAsn(certs.getData(), certs.getSize())});
    // An empty keys buffer means that no key bag was made, and the safe then has one ContentInfo
    // instead of two.
    if (infos && keys.getSize() != 0) {
        Asn1 *encrypted = Pkcs7_EncryptedData::buildPkcs7EncryptedDataAsn(password.getUtf8(), keyOid, keys, log);
        if (!encrypted) {
            infos->release();
            return false;
        }
        infos->appendSubItem(encrypted);
    }
    return encodeSequence(infos, out, log);
}

bool Pkcs12::writeCertSafeContents(DataBuffer &out, LogBase &log)
{
    if (numCerts() == 0) {
        log.logError("There are no certificates in this PKCS12.");
        return false;
    }
    Asn1 *bags = Asn1::newSequence();
    if (!bags)
        return false;
    // Last to first: a chain held leaf first is written root first.
    for (int32_t i = numCerts() - 1; i >= 0; --i) {
        // One certificate that cannot be fetched or encoded fails the whole write, unlike the key
        // loop, which goes on.
        Asn1 *bag = makeCertSafeBag(certAt(i, log), log);
        if (!bag) {
            log.logError("Failed to create cert SafeBag");
            bags->release();
            return false;
        }
        bags->appendSubItem(bag);
    }
    return encodeSequence(bags, out, log);
}

bool Pkcs12::writePrivateKeySafeContents(XString &password, const char *keyOid, DataBuffer &out, LogBase &log)
{
    out.clearData();
    Asn1 *bags = Asn1::newSequence();
    if (!bags)
        return false;
    int32_t made = 0;
    for (int32_t i = 0; i < numPrivateKeys(); ++i) {
        // A key whose bag cannot be built is left out. The count logged below shows how many went
        // in.
        if (Asn1 *bag = makePrivateKeySafeBag(password, keyOid, privateKeyAt(i), log)) {
            bags->appendSubItem(bag);
            ++made;
        }
    }
    log.logDataLong("numPrivateKeySafeBags", made);
    // No bags is a success with out left empty, which writeAuthenticatedSafe reads as nothing to
    // encrypt.
    if (made == 0) {
        bags->release();
        return true;
    }
    return encodeSequence(bags, out, log);
}

Asn1 *Pkcs12::makeCertSafeBag(Certificate *cert, LogBase &log)
{
    DataBuffer der;
    if (!cert || !cert->getDer(der))
        return nullptr;
    // A certBag holding an x509Certificate. Both the CertBag and the DER octets inside it need
    // their own explicit [0] tag.
    Asn1 *bag = newSequenceOf(
        {Asn1::newOid("1.2.840.113549.1.12.10.1.3"),
         explicitTag0(newSequenceOf({Asn1::newOid("1.2.840.113549.1.9.22.1"), explicitTag0(octets(der))}))});
    // The attribute SET is optional in a SafeBag, so it is left out when there is nothing to put
    // in it.
    if (bag && cert->bagAttributes().hasAny()) {
        Asn1 *set = attributeSet(cert->bagAttributes(), log);
        if (!set) {
            bag->release();
            return nullptr;
        }
        bag->appendSubItem(set);
    }
    return bag;
}

Asn1 *Pkcs12::makePrivateKeySafeBag(XString &password, const char *keyOid, UnshroudedKey2 *key, LogBase &log)
{
    DataBuffer pkcs8, salt, encrypted;
    pkcs8.setSecure(true);
    salt.setSecure(true);
    if (!key || !key->key.toPrivKeyDer(false, pkcs8, log)) {
        log.logError("Failed to create PKCS8 formatted private key.");
        return nullptr;
    }
    AlgorithmIdentifier alg;
    // Each key gets a fresh 8-byte salt, so two keys under one password are encrypted differently.
    // alg must be filled before the encryption, as it supplies the salt and count there and is
    // written out beside the result.
    if (!ZandrelRand::genRandomBytesLogged(8, salt, log) ||
        !alg.setPbeParams(keyOid, salt.getData(), salt.getSize(), kIterations))
        return nullptr;
    if (!Pkcs7_EncryptedData::passwordEncryptData(alg, pkcs8, encrypted, password.getUtf8(), log)) {
        log.logError("Failed to encrypt PKCS8 private key.");
        return nullptr;
    }
    // A pkcs8ShroudedKeyBag: its [0] value is an algorithm SEQUENCE followed by the encrypted
    // octets, the same two-element form that Pkcs8 reads.
    return newSequenceOf({Asn1::newOid("1.2.840.113549.1.12.10.1.2"),
                          explicitTag0(newSequenceOf({alg.toEncryptionAsn(log), octets(encrypted)})),
                          attributeSet(key->attributes, log)});
}
