// Opening an EnvelopedData: the recipient whose private key is at hand, the
// content-encryption key by RSA (PKCS#1 v1.5 or OAEP), the content by the
// envelope's cipher with its padding checked.
#include "pki/pkcs7/Pkcs7EnvelopedData.h"

#include <memory>

#include "core/log/LogBase.h"
#include "pki/containers/CertMgr.h"
#include "crypto/cipher/Crypt.h"
#include "crypto/cipher/SymSettings.h"
#include "crypto/rsa/Rsa2.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/pkcs7/Pkcs7.h"
#include "pki/pkcs7/RecipientInfo.h"

namespace {

// The object identifiers of RSA encryption with PKCS#1 v1.5 padding and with OAEP. openWith
// accepts these two and refuses any other key-encryption algorithm.
constexpr const char *kRsaV15 = "1.2.840.113549.1.1.1";
constexpr const char *kRsaOaep = "1.2.840.113549.1.1.7";

// A DER integer whose top bit is set carries a leading zero byte, so the same serial can be
// written as "00A1B2" or "A1B2". One such byte (two hex digits) is dropped: "00A1B2" becomes
// "A1B2", "0000A1" becomes "00A1", and "A1B2" stays as it is.
void dropLeadingZeroByte(StringBuffer &serial)
{
    if (serial.beginsWith("00"))
        serial.removeRange(0, 2);
}

} // namespace

// Finds the recipient by serial number and issuer CN. The serial is compared without case and
// without a leading zero byte on either side, but the CN must match exactly. A null argument
// counts as an empty string. The result points at an element of recipientInfos, so it is usable
// only as long as that element is; null means no match.
RecipientInfo *Pkcs7_EnvelopedData::findMatchingRecipientInfo(const char *serialHex, const char *issuerCn,
                                                              LogBase &log)
{
    LogContextExitor ctx(log, "findMatchingRecipientInfo");
    StringBuffer wanted(serialHex ? serialHex : "");
    dropLeadingZeroByte(wanted);
    log.logDataSb("NeedSerial", wanted);
    log.logData("NeedIssuerCN", issuerCn ? issuerCn : "");
    log.logDataLong("NumRecipientInfos", recipientInfos.getSize());
    for (int32_t i = 0; i < recipientInfos.getSize(); ++i) {
        auto *r = static_cast<RecipientInfo *>(recipientInfos.elementAt(i));
        // The serial is copied because the zero byte is cut off in place, and the recipient must
        // keep its own form.
        StringBuffer serial(r->issuerSerial.serialNumber.getString());
        dropLeadingZeroByte(serial);
        if (serial.equalsIgnoreCaseSb(wanted) && r->issuerSerial.issuerCN.equals(issuerCn ? issuerCn : "")) {
            log.logInfo("Found matching RecipientInfo");
            return r;
        }
    }
    return nullptr;
}

// Walks the recipients in order and stops at the first one for which systemCerts yields a private
// key. Each recipient gets up to three tries: by subject key identifier if it has one, then by
// serial without its leading zero byte, then by the serial as written. On success privateKeyDer
// holds the key for the returned recipient.
RecipientInfo *Pkcs7_EnvelopedData::findMatchingPrivateKeyFromSysCerts(SystemCerts &systemCerts,
                                                                       DataBuffer &privateKeyDer, DataBuffer &certDer,
                                                                       bool &notExportable, LogBase &log)
{
    LogContextExitor ctx(log, "findMatchingPrivateKeyFromSysCerts");
    notExportable = false;
    // Key bytes left from an earlier call are cleared before the search starts.
    privateKeyDer.setSecure(true);
    privateKeyDer.secureClear();
    log.logDataLong("numRecipientInfos", recipientInfos.getSize());
    for (int32_t i = 0; i < recipientInfos.getSize(); ++i) {
        auto *r = static_cast<RecipientInfo *>(recipientInfos.elementAt(i));
        const IssuerAndSerialNumber &is = r->issuerSerial;
        log.logDataSb("certSerialNumber", is.serialNumber);
        log.logDataSb("certIssuerCN", is.issuerCN);
        log.logDataSb("certIssuerDN", is.issuerDN);
        log.logDataSb("subjectKeyIdentifier", r->subjectKeyId);
        bool cannotExport = false;
        bool found = !r->subjectKeyId.isEmpty() &&
                     systemCerts.findPrivateKeyBySubjectKeyId(r->subjectKeyId.getString(), privateKeyDer, &certDer,
                                                              cannotExport, log);
        // The flag gathers over all tries, since cannotExport is reported for each lookup. If
        // recipient 0 has a key that cannot be exported and recipient 1 has none, the caller gets
        // null with notExportable true, which tells this case from having no key at all.
        notExportable = notExportable || cannotExport;
        // The offset of 2 skips the two hex digits of the zero byte: "00A1B2" is looked up as
        // "A1B2" here, and as "00A1B2" below if that fails.
        if (!found && is.serialNumber.beginsWith("00")) {
            found = systemCerts.findPrivateKey(is.serialNumber.getString() + 2, is.issuerCN.getString(),
                                               is.issuerDN.getString(), privateKeyDer, &certDer, cannotExport, log);
            notExportable = notExportable || cannotExport;
        }
        if (!found) {
            found = systemCerts.findPrivateKey(is.serialNumber.getString(), is.issuerCN.getString(),
                                               is.issuerDN.getString(), privateKeyDer, &certDer, cannotExport, log);
            notExportable = notExportable || cannotExport;
        }
        if (found) {
            // A usable key was found, so what earlier recipients or tries reported no longer
            // matters.
            notExportable = false;
            return r;
        }
    }
    return nullptr;
}

// The same search against a CertMgr. Here the subject key identifier and the serial are
// alternatives: a recipient that has an identifier is not tried again by serial and issuer CN.
// certDer is optional and is filled from the same identity that found the key; the result of that
// certificate lookup is not checked, so a key without its certificate still counts as found.
RecipientInfo *Pkcs7_EnvelopedData::findMatchingPrivateKey(CertMgr *vault, DataBuffer &privateKeyDer,
                                                           DataBuffer *certDer, LogBase &log)
{
    LogContextExitor ctx(log, "findMatchingPrivateKey");
    privateKeyDer.setSecure(true);
    privateKeyDer.secureClear();
    log.logDataLong("NumRecipientInfos", recipientInfos.getSize());
    // With a null vault the loop never runs, and the caller sees the same null as for no match.
    for (int32_t i = 0; vault && i < recipientInfos.getSize(); ++i) {
        auto *r = static_cast<RecipientInfo *>(recipientInfos.elementAt(i));
        const IssuerAndSerialNumber &is = r->issuerSerial;
        bool found = false;
        if (!r->subjectKeyId.isEmpty()) {
            found = vault->findPrivateKeyBySubjectKeyId(r->subjectKeyId.getString(), privateKeyDer, log);
            if (found && certDer)
                vault->getCertDerBySubjectKeyId(r->subjectKeyId.getString(), *certDer, log);
        } else {
            // The adjusted copy serves both the key lookup and the certificate lookup, so both ask
            // for the same serial, while the recipient's own stays unchanged.
            StringBuffer serial(is.serialNumber);
            serial.prependZeroIfOdd();
            found = vault->findPrivateKey(serial.getString(), is.issuerCN.getString(), privateKeyDer, log);
            if (found && certDer)
                vault->getCertDerBySerialIssuer(serial.getString(), is.issuerCN.getString(), *certDer, log);
        }
        if (found) {
            log.logDataSb("RecipientCertSerialNum", is.serialNumber);
            log.logDataSb("RecipientCertIssuerCN", is.issuerCN);
            log.logInfo("Found matching private key");
            return r;
        }
    }
    return nullptr;
}

// Decrypts encryptedContent into out with the content key that openWith recovered. Returns false
// if contentEncAlg gives no cipher or the decryption fails.
bool Pkcs7_EnvelopedData::symmetricDecrypt(DataBuffer &key, DataBuffer &out, LogBase &log)
{
    LogContextExitor ctx(log, "symmetricDecrypt");
    // This identifier is RC4, whose key length varies, so the length is taken from the recovered
    // key: 16 bytes give 128 bits. It has to be set before the cipher is built from contentEncAlg
    // just below.
    if (contentEncAlg.m_oid.equals("1.2.840.113549.3.4"))
        contentEncAlg.m_keyLengthInBits = int32_t(key.getSize() * 8);
    _zdSymSettings settings;
    std::unique_ptr<_zdCrypt> crypt(contentEncAlg.getByAlgorithmIdentifier(settings, true, log));
    if (!crypt)
        return false;
    if (log.m_verboseLogging)
        log.logDataUint32("symmetricKeySizeInBytes", key.getSize());
    // Set after getByAlgorithmIdentifier has worked on settings, so the size of the key actually
    // recovered decides: 24 bytes give 192 bits.
    settings.m_keyLength = int32_t(key.getSize() * 8);
    settings.m_secretKey.setSecure(true);
    settings.m_secretKey.secureClear();
    settings.m_secretKey.appendDb(key);
    if (log.m_verboseLogging)
        log.logDataUint32("numBytesToDecrypt", encryptedContent.getSize());
    // A wrong key shows as bad padding: the result is false, not garbage.
    if (!crypt->decryptAll(settings, encryptedContent, out, log)) {
        log.logError("Symmetric decryption failed.");
        return false;
    }
    if (log.m_verboseLogging)
        log.logDataUint32("symmetricDecryptOutputSize", out.getSize());
    return true;
}

// The common last stage of the three ways to open an envelope: RSA recovers the content key from
// the recipient's encryptedKey, then symmetricDecrypt opens the content. n only marks log texts
// with the route taken: 1 for unEnvelope_encrypted, 2 for UnEnvelope, 3 for unEnvelope2.
bool Pkcs7_EnvelopedData::openWith(RecipientInfo &recipient, DataBuffer &privateKeyDer, int n, DataBuffer &out,
                                   LogBase &log)
{
    recipient.keyEncAlg.logParams(log);
    const StringBuffer &oid = recipient.keyEncAlg.m_oid;
    StringBuffer text;
    // Checked before the private key is used, because the call below knows only OAEP or not: any
    // other algorithm would be treated as v1.5.
    if (!oid.equals(kRsaV15) && !oid.equals(kRsaOaep)) {
        text.append("Unsupported public key algorithm (");
        text.appendInt(n);
        text.append(")");
        log.logError(text.getString());
        return false;
    }
    if (log.m_verboseLogging) {
        text.append("Decrypting symmetric key...(");
        text.appendInt(n);
        text.append(")");
        log.logInfo(text.getString());
    }
    DataBuffer key;
    key.setSecure(true);
    if (!Rsa2::decryptWithDerKey(privateKeyDer, oid.equals(kRsaOaep), recipient.keyEncAlg.m_rsaPaddingHashAlg,
                                 recipient.encryptedKey, key, log))
        return false;
    if (log.m_verboseLogging) {
        text.setString("Decrypting data using symmetric key (");
        text.appendInt(n);
        text.append(")");
        log.logInfo(text.getString());
        text.setString("decryptedSymmetricKeyLen");
        text.appendInt(n);
        log.logDataUint32(text.getString(), key.getSize());
    }
    return symmetricDecrypt(key, out, log);
}

// Opens the envelope with a key found through systemCerts. When this fails, notExportable tells
// the caller whether a lookup met a key that could not be exported.
bool Pkcs7_EnvelopedData::unEnvelope_encrypted(SystemCerts &systemCerts, DataBuffer &out, DataBuffer &certDer,
                                               bool &notExportable, LogBase &log)
{
    LogContextExitor ctx(log, "unEnvelope_encrypted");
    notExportable = false;
    DataBuffer key;
    RecipientInfo *r = findMatchingPrivateKeyFromSysCerts(systemCerts, key, certDer, notExportable, log);
    if (!r) {
        log.logError("No certificate with private key found.");
        if (log.m_verboseLogging)
            logRecipientInfos(log);
        return false;
    }
    return openWith(*r, key, 1, out, log);
}

bool Pkcs7_EnvelopedData::UnEnvelope(CertMgr *vault, DataBuffer &out, DataBuffer *certDer, LogBase &log)
{
    LogContextExitor ctx(log, "UnEnvelope");
    // findMatchingPrivateKey marks this buffer secure before it puts a key in it.
    DataBuffer key;
    RecipientInfo *r = findMatchingPrivateKey(vault, key, certDer, log);
    if (!r) {
        log.logError("No certificate with private key found.");
        if (log.m_verboseLogging)
            logRecipientInfos(log);
        return false;
    }
    return openWith(*r, key, 2, out, log);
}

// The caller brings the private key, so the serial and issuer CN only choose which recipient's
// encrypted key to try it on.
bool Pkcs7_EnvelopedData::unEnvelope2(const char *serialHex, const char *issuerCn, DataBuffer &privateKeyDer,
                                      DataBuffer &out, LogBase &log)
{
    LogContextExitor ctx(log, "unEnvelope2");
    RecipientInfo *r = findMatchingRecipientInfo(serialHex, issuerCn, log);
    // Without a match the last recipient is taken: with three recipients, the one at index 2.
    // Whether the key fits it shows only in openWith. The size check keeps lastElement from being
    // asked of an empty list, which ends in the error below instead.
    if (!r && recipientInfos.getSize() > 0) {
        log.logInfo("Using the last RecipientInfo by default...");
        r = static_cast<RecipientInfo *>(recipientInfos.lastElement());
    }
    if (!r) {
        log.logError("No matching RecipientInfo found.");
        return false;
    }
    const bool ok = openWith(*r, privateKeyDer, 3, out, log);
    if (!ok)
        log.logError("Failed to decrypt symmetric key.");
    return ok;
}

// envelopedData is null when the message is of another type; that is logged and gives false.
bool Pkcs7::UnEnvelope(CertMgr *vault, DataBuffer &out, DataBuffer *certDer, LogBase &log)
{
    if (!envelopedData) {
        log.logError("Cannot unenvelope (1) -- not a PKCS7 EnvelopedData object.");
        return false;
    }
    return envelopedData->UnEnvelope(vault, out, certDer, log);
}

bool Pkcs7::unEnvelope2(const char *serialHex, const char *issuerCn, DataBuffer &privateKeyDer, DataBuffer &out,
                        LogBase &log)
{
    if (!envelopedData) {
        log.logError("Cannot unenvelope (2) -- not a PKCS7 EnvelopedData object.");
        return false;
    }
    return envelopedData->unEnvelope2(serialHex, issuerCn, privateKeyDer, out, log);
}
