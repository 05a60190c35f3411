// Password-encrypted content: PKCS#12 PBE (SHA-1 derivation) over RC2, RC4 or triple DES.
#include "pki/pkcs7/Pkcs7EncryptedData.h"

#include <cstring>

#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "crypto/rng/ZandrelRand.h"
#include "pki/asn1/Asn1.h"
#include "pki/containers/Pkcs12.h"
#include "pki/keys/KeyAsn.h"
#include "pki/pkcs7/Pkcs7.h"
#include "pki/pkcs7/Pkcs7Xml.h"
#include "pki/x509/AlgorithmIdentifier.h"
#include "xml/ClsXml.h"

namespace {

// Reads and builds password-encrypted messages, with a table that turns a PBE OID into the cipher
// settings handed to Pkcs12. Loading checks the outer OID, reads the algorithm identifier, gathers
// the ciphertext and decrypts it straight into content; getData later just copies that plaintext.
// Building goes the other way, from a random salt through encryption to the ASN.1 tree. Both
// directions share the one table lookup, so an OID outside the table is refused by each.
struct PbeAlgorithm {
    const char *oid;
    int cipherId;
    int keyBits;
    int blockSize;
    const char *decryptError;
    const char *encryptError;
};

// Two-key and three-key triple DES share a cipher id and differ only in key bits, 128 against 192,
// parity bits included. RC4 is a stream cipher, hence its block size of 1. The block size is used
// for encryption only.
const PbeAlgorithm kPbeAlgorithms[] = {
    {"1.2.840.113549.1.12.1.6", 8, 40, 8, "PKCS12 decryption failed (SHA1 and 40-bit RC2)",
     "PKCS12 encryption failed (SHA1 and 40-bit RC2)"},
    {"1.2.840.113549.1.12.1.1", 9, 128, 1, "PKCS12 decryption failed (SHA1 and 128-bit RC4)",
     "PKCS12 encryption failed (SHA1 and 128-bit RC4)"},
    {"1.2.840.113549.1.12.1.2", 9, 40, 1, "PKCS12 decryption failed (SHA1 and 40-bit RC4)",
     "PKCS12 encryption failed (SHA1 and 40-bit RC4)"},
    {"1.2.840.113549.1.12.1.3", 7, 192, 8, "PKCS12 decryption failed (SHA1 and 3 key triple DES)",
     "PKCS12 encryption failed (SHA1 and 3 key triple DES)"},
    {"1.2.840.113549.1.12.1.4", 7, 128, 8, "PKCS12 decryption failed (SHA1 and 2 key triple DES)",
     "PKCS12 encryption failed (SHA1 and 2 key triple DES)"},
    {"1.2.840.113549.1.12.1.5", 8, 128, 8, "PKCS12 decryption failed (SHA1 and 128-bit RC2)",
     "PKCS12 encryption failed (SHA1 and 128-bit RC2)"},
};

// The result points into the static table, so callers must not free it; null means the OID is not
// listed.
const PbeAlgorithm *pbeAlgorithm(const StringBuffer &oid)
{
    for (const PbeAlgorithm &a : kPbeAlgorithms)
        if (oid.equals(a.oid))
            return &a;
    return nullptr;
}

// The encrypted content: the parts of a constructed [0], or a primitive [0] read as octets.
bool readEncryptedContent(ClsXml &xml, ExtPtrArray *outsideList, DataBuffer &out, LogBase &log)
{
    // The path goes through the outer [0], the EncryptedData and the EncryptedContentInfo to the
    // inner [0]. The final octets step matches only the constructed form.
    if (pkcs7xml::moveAlong(xml, "contextSpecific|sequence|sequence|contextSpecific|octets|$")) {
        // The match stands on an octets element, and the loop needs its parent to reach all the
        // parts.
        xml.moveToParent();
        bool ok = true;
        // The parts are pieces of one ciphertext, so they are joined in order: 1000, 1000 and 48
        // bytes give 2048. A part that cannot be read ends the loop with failure, because a gap
        // would spoil the decryption.
        for (int32_t i = 0; ok && i < xml.getNumChildren(); ++i) {
            pkcs7xml::Handle part(xml.getChild(i));
            ok = part && Pkcs7::getOctetsFromXml(*part, outsideList, false, out, log);
        }
        return ok;
    }
    // With no octets child, the element's own content holds the bytes.
    if (pkcs7xml::moveAlong(xml, "contextSpecific|sequence|sequence|contextSpecific|$"))
        return Pkcs7::getOctetsFromXml(xml, outsideList, false, out, log);
    log.logError("Failed to get encrypted data from PKCS7 EncryptedData");
    return false;
}

} // namespace

bool Pkcs7_EncryptedData::loadEncryptedDataXml(ClsXml &xml, ExtPtrArray *outsideList, const char *password,
                                               LogBase &log)
{
    LogContextExitor ctx(log, "Pkcs7_EncryptedData");
    if (!xml.tagEquals("sequence")) {
        log.logError("PKCS7 EncryptedData root tag must be a sequence.");
        return false;
    }
    // Both lookups may give null, for example on an empty sequence, and strcmp must not be given
    // null.
    const char *first = xml.getChildTagAt(0);
    const char *oid = xml.getChildContentAt(0);
    if (!first || std::strcmp(first, "oid") != 0 || !oid || std::strcmp(oid, "1.2.840.113549.1.7.6") != 0) {
        log.logError("PKCS7 EncryptedData must begin with the OID 1.2.840.113549.1.7.6");
        return false;
    }
    return pkcs7_passwordDecrypt(xml, outsideList, password, log);
}

bool Pkcs7_EncryptedData::pkcs7_passwordDecrypt(ClsXml &xml, ExtPtrArray *outsideList, const char *password,
                                                LogBase &log)
{
    LogContextExitor ctx(log, "pkcs7_passwordDecrypt");
    // Wiped before anything can fail, so an error ahead of the decryption does not leave the
    // plaintext of an earlier load for getData to return.
    content.secureClear();
    if (!pkcs7xml::moveAlong(xml, "contextSpecific|sequence|sequence|sequence|$")) {
        log.logError("Failed to navigate to AlgorithmIdentifier in PKCS7 EncryptedData.");
        return false;
    }
    AlgorithmIdentifier alg;
    const bool loaded = alg.loadXml(xml, log);
    // The path to the ciphertext also starts at the root, so the handle must go back before the
    // next step. It goes back before the result is tested, so a rejected identifier leaves it at
    // the root too.
    xml.GetRoot2();
    if (!loaded)
        return false;
    DataBuffer encrypted;
    const bool found = readEncryptedContent(xml, outsideList, encrypted, log);
    xml.GetRoot2();
    if (!found)
        return false;
    log.logDataUint32("numEncryptedBytes", encrypted.getSize());
    return passwordDecryptData(alg, encrypted, content, password, log);
}

void Pkcs7_EncryptedData::getData(DataBuffer &out, LogBase &)
{
    out.clearData();
    out.appendDb(content);
}

bool Pkcs7_EncryptedData::passwordDecryptData(AlgorithmIdentifier &alg, DataBuffer &in, DataBuffer &out,
                                              const char *password, LogBase &log)
{
    LogContextExitor ctx(log, "passwordDecryptData");
    const PbeAlgorithm *a = pbeAlgorithm(alg.m_oid);
    if (!a) {
        log.logError("Cannot password decrypt using this algorithm");
        log.logDataSb("oid", alg.m_oid);
        return false;
    }
    // The table supplies cipher and key size, while the salt and iteration count come from the
    // message, since the key must be derived exactly as the sender derived it.
    const bool ok = Pkcs12::decryptPkcs12(password, "sha1", a->cipherId, a->keyBits, alg.m_salt, alg.m_numIterations,
                                          in, out, log);
    if (!ok)
        log.logError(a->decryptError);
    return ok;
}

bool Pkcs7_EncryptedData::passwordEncryptData(AlgorithmIdentifier &alg, DataBuffer &in, DataBuffer &out,
                                              const char *password, LogBase &log)
{
    const PbeAlgorithm *a = pbeAlgorithm(alg.m_oid);
    if (!a) {
        log.logError("Cannot password encrypt using this algorithm");
        log.logDataSb("oid", alg.m_oid);
        return false;
    }
    XString pw;
    // A null password is treated as the empty one.
    pw.setFromUtf8(password ? password : "");
    const bool ok = Pkcs12::encryptPkcs12(pw, "sha1", a->cipherId, a->keyBits, a->blockSize, alg.m_salt,
                                          alg.m_numIterations, in, out, log);
    // Wiped before the result is looked at, so the copy of the password is cleared on success and
    // failure alike.
    pw.secureClear();
    if (!ok)
        log.logError(a->encryptError);
    return ok;
}

Asn1 *Pkcs7_EncryptedData::buildPkcs7EncryptedDataAsn(const char *password, const char *pbeOid, DataBuffer &plain,
                                                      LogBase &log)
{
    DataBuffer salt;
    // A fresh salt makes two encryptions of the same data under the same password differ.
    if (!ZandrelRand::genRandomBytesLogged(8, salt, log))
        return nullptr;
    AlgorithmIdentifier alg;
    // The same identifier drives the encryption and is then written into the tree, so a reader
    // finds the salt and count that derive the key.
    alg.setPbeParams(pbeOid, salt.getData(), salt.getSize(), 2000);
    // Allocated on the heap because the tree node takes it over below. Until then each failing
    // path has to delete it.
    DataBuffer *encrypted = DataBuffer::createNew();
    if (!encrypted)
        return nullptr;
    if (!passwordEncryptData(alg, plain, *encrypted, password, log)) {
        delete encrypted;
        log.logError("Failed to PBE encrypt data for PCKS7 EncryptedData.");
        return nullptr;
    }
    // The ciphertext sits directly under the [0] tag with no OCTET STRING inside, the primitive
    // form that readEncryptedContent tries second.
    Asn1 *encryptedContent = Asn1::newContextPrimitive(0, encrypted);
    Asn1 *contentInfo = keyasn::newSequenceOf(
        {Asn1::newOid("1.2.840.113549.1.7.1"), alg.toEncryptionAsn(log), encryptedContent});
    return keyasn::newSequenceOf(
        {Asn1::newOid("1.2.840.113549.1.7.6"),
         Asn1::withChildren(Asn1::newContextConstructed(0),
                            {keyasn::newSequenceOf({Asn1::newIntegerFromInt(0), contentInfo})})});
}
