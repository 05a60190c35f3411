// Creating an EnvelopedData: the content streamed once through a CBC block
// cipher (or ARC4) under a fresh random key, that key encrypted for each RSA
// recipient by PKCS#1 v1.5 or OAEP; the tree is encoded once at the end.
#include "pki/pkcs7/Pkcs7.h"

#include <memory>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "crypto/cipher/Crypt.h"
#include "crypto/cipher/SymSettings.h"
#include "crypto/rng/ZandrelRand.h"
#include "crypto/rsa/Rsa2.h"
#include "os/io/DataSource.h"
#include "os/io/OutputDataBuffer.h"
#include "pki/asn1/Asn1.h"
#include "pki/keys/KeyAsn.h"
#include "pki/x509/AlgorithmIdentifier.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"

using keyasn::AsnRef;
using keyasn::newSequenceOf;

namespace {

// Wipes the content key whatever way the call ends.
struct KeyWiper {
    // A reference, so the caller's own buffer is wiped. The buffer must be declared before the
    // wiper: locals are destroyed in reverse order, and the key has to be alive when the
    // destructor runs.
    DataBuffer &key;
    ~KeyWiper() { key.secureClear(); }
};

} // namespace

Asn1 *Pkcs7::buildOneRecipientInfo(DataBuffer &contentKey, Certificate &cert, int oaepHash, bool usePkcs15,
                                   LogBase &log)
{
    LogContextExitor ctx(log, "buildOneRecipientInfo");
    Asn1 *issuerSerial = buildIssuerAndSerial(cert, log);
    if (!issuerSerial) {
        log.logError("Failed to create IssuerAndSerial ASN.1");
        return nullptr;
    }
    AlgorithmIdentifier keyAlg;
    // The OID has to match the padding that simpleEncrypt uses below: rsaEncryption for PKCS#1
    // v1.5, otherwise RSAES-OAEP. The hash goes to both places for the same reason, as the
    // recipient unpads by what the identifier says.
    keyAlg.m_oid.setString(usePkcs15 ? "1.2.840.113549.1.1.1" : "1.2.840.113549.1.1.7");
    keyAlg.m_rsaPaddingHashAlg = oaepHash;
    // The sequence starts with three of its four fields; the encrypted key is appended last, once
    // it exists. The AsnRef holds the unfinished sequence so that the early returns below release
    // it.
    AsnRef info(newSequenceOf({Asn1::newIntegerFromInt(0), issuerSerial, keyAlg.toEncryptionAsn(log)}));
    DataBuffer spki, encryptedKey;
    if (!cert.getPublicKeyDer(spki, log)) {
        log.logInfo("Failed to get public key.");
        return nullptr;
    }
    if (!Rsa2::simpleEncrypt(spki, oaepHash, usePkcs15, contentKey, encryptedKey, log)) {
        log.logInfo("Failed to RSA encrypt symmetric key.");
        return nullptr;
    }
    if (!info.node || !info.node->appendSubItem(Asn1::newOctetString(encryptedKey.getData(), encryptedKey.getSize())))
        return nullptr;
    // Detached from the AsnRef, so the finished node outlives it and passes to the caller.
    Asn1 *done = info.node;
    info.node = nullptr;
    return done;
}

Asn1 *Pkcs7::buildRecipientInfos(DataBuffer &contentKey, ExtPtrArray &recipients, int oaepHash, bool usePkcs15,
                                 LogBase &log)
{
    AsnRef set(Asn1::newSet());
    bool allWell = set.node != nullptr;
    for (int32_t i = 0; set.node && i < recipients.getSize(); ++i) {
        // An entry without a certificate is skipped, but one whose info cannot be built fails the
        // whole call. Of three entries with one lacking a certificate, two infos result; if either
        // of those fails, the result is null. The loop still runs on after a failure, so every
        // failing recipient is logged.
        Certificate *cert = CertificateHolder::certAt(recipients, i, log);
        if (!cert)
            continue;
        Asn1 *info = buildOneRecipientInfo(contentKey, *cert, oaepHash, usePkcs15, log);
        if (!info) {
            log.logError("Failed to build RecipientInfo ASN.1");
            allWell = false;
            continue;
        }
        set.node->appendSubItem(info);
    }
    if (!allWell)
        return nullptr;
    // A content key nobody receives would lock the content away for good.
    if (set.node->numSubItems() == 0) {
        log.logError("No recipient: the envelope needs at least one recipient certificate.");
        return nullptr;
    }
    Asn1 *done = set.node;
    set.node = nullptr;
    return done;
}

bool Pkcs7::bulkEncryptData(DataSource &source, int cipherId, int keyBits, DataBuffer &contentKey,
                            const DataBuffer &iv, DataBuffer &encrypted, LogBase &log)
{
    LogContextExitor ctx(log, "bulkEncryptData");
    contentKey.setSecure(true);
    std::unique_ptr<_zdCrypt> crypt(_zdCrypt::createNewCrypt(cipherId));
    if (!crypt) {
        log.logError("Invalid cryptAlg");
        log.logDataLong("cryptAlg", cipherId);
        return false;
    }
    _zdSymSettings settings;
    settings.setCbcPadded(keyBits, cipherId);
    // Marked before the key is copied in, so the copy is under the secure setting from its first
    // byte.
    settings.m_secretKey.setSecure(true);
    settings.m_secretKey.appendDb(contentKey);
    settings.setIv(iv);
    // The cipher writes directly into encrypted while it reads the source, so the plaintext need
    // not be gathered in a buffer here first.
    OutputDataBuffer sink(&encrypted);
    return crypt->encryptSourceToOutput(settings, source, sink, nullptr, log);
}

bool Pkcs7::createPkcs7Enveloped(DataSource &source, bool closeSource, int cipherId, int keyBits,
                                 ExtPtrArray &recipients, int oaepHash, bool usePkcs15, DataBuffer &out, LogBase &log)
{
    LogContextExitor ctx(log, "createPkcs7Enveloped");
    // Any other DES size is raised to 192, so a request for 128 becomes 192. This must come before
    // the identifier is set, because the key length used below is taken from the identifier.
    if (cipherId == kCipherDes && keyBits != 40 && keyBits != 192)
        keyBits = 192;
    AlgorithmIdentifier alg;
    if (!alg.setPkcs7EncryptionAlg(cipherId, keyBits, log)) {
        log.logError("Unsupported PKCS7 encryption algorithm");
        return false;
    }
    if (log.m_verboseLogging)
        alg.logParams(log);
    Asn1 *algNode = alg.toEncryptionAsn(log);
    if (!algNode) {
        log.logError("Unsupported encryption algorithm OID");
        return false;
    }
    // Holds the subtree while later steps can still fail; recipientsRef does the same for the
    // recipients.
    AsnRef algRef(algNode);
    DataBuffer key;
    key.setSecure(true);
    KeyWiper wiper{key};
    // The length is in bits: 192 gives 24 random bytes, 40 gives 5.
    if (!ZandrelRand::genRandomBytesLogged(uint32_t(alg.m_keyLengthInBits / 8), key, log))
        return false;
    // Built before the content is encrypted, so an unusable recipient certificate is found before
    // any of the source is read.
    Asn1 *recipientInfos = buildRecipientInfos(key, recipients, oaepHash, usePkcs15, log);
    if (!recipientInfos) {
        log.logError("Failed to build PKCS7 enveloped.");
        return false;
    }
    AsnRef recipientsRef(recipientInfos);
    DataBuffer *encrypted = DataBuffer::createNew();
    if (!encrypted)
        return false;
    // Uses the identifier's key length and IV rather than the caller's keyBits, so the ciphertext
    // agrees with the generated key and with what the message declares.
    const bool ok = bulkEncryptData(source, cipherId, alg.m_keyLengthInBits, key, alg.m_iv, *encrypted, log);
    // Comes before the test of ok, so a failed encryption closes the source as well.
    if (closeSource)
        source.closeSource();
    if (!ok) {
        log.logError("Symmetric encryption of data failed.");
        delete encrypted;
        return false;
    }
    log.logDataUint32("symmetricEncryptedDataSize", encrypted->getSize());
    Asn1 *encryptedContent = Asn1::newContextPrimitive(0, encrypted);
    // Both subtrees are about to become part of the larger tree. Without letting go here, the
    // AsnRefs would release nodes that the tree also owns.
    algRef.node = nullptr;
    recipientsRef.node = nullptr;
    // Version, recipients, then content info: the third place is where loadEncryptedContentInfo
    // looks first when it reads an envelope.
    Asn1 *enveloped = newSequenceOf(
        {Asn1::newIntegerFromInt(0), recipientInfos,
         newSequenceOf({Asn1::newOid("1.2.840.113549.1.7.1"), algNode, encryptedContent})});
    return keyasn::encodeTree(newSequenceOf({Asn1::newOid("1.2.840.113549.1.7.3"),
                                             Asn1::withChildren(Asn1::newContextConstructed(0), {enveloped})}),
                              out, log);
}
