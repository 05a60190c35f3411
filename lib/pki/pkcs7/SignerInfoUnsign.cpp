// What a signer's signature says before it is compared: for RSA the DigestInfo
// recovered from the PKCS#1 v1.5 block; for DSA and ECC the signature itself.
#include "pki/pkcs7/SignerInfo.h"

#include "core/log/LogBase.h"
#include "crypto/rsa/Rsa2.h"
#include "pki/asn1/Asn1.h"
#include "pki/keys/KeyAsn.h"
#include "pki/keys/ZdPublicKey.h"

bool SignerInfo::unsignDigest(_zdPublicKey &key, StringBuffer &digestOid, DataBuffer &digest, DataBuffer &digestInfo,
                              LogBase &log)
{
    LogContextExitor ctx(log, "unsignDigest");
    // Cleared first, so a call that fails early cannot leave the results of a previous one behind.
    digestOid.clear();
    digest.clearData();
    digestInfo.clearData();
    // These schemes cannot give back the digest that was signed, so digest carries the signature
    // bytes and digestInfo stays empty. The caller has to read the outputs by key type.
    if (key.isDsa() || key.isEcc()) {
        digest.appendDb(m_encryptedDigest);
        digestOid.setString(m_digestAlgOid.getUtf8());
        return true;
    }
    if (!key.isRsa()) {
        log.logError("Unrecognized key");
        return false;
    }
    if (!Rsa2::unsignSslSig(m_encryptedDigest, *key.getRsaKey(), digestInfo, log)) {
        log.logError("Failed to RSA unsign digest.");
        return false;
    }
    uint32_t consumed = 0;
    keyasn::AsnRef info(Asn1::DecodeToAsn(digestInfo.getData(), digestInfo.getSize(), consumed, log));
    if (!info.node) {
        log.logError("Failed to decode digest ASN.1.");
        return false;
    }
    // The structure must use up the whole recovered block: 51 bytes with 49 consumed is refused,
    // since comparing digests would not notice the other two.
    bool valid = consumed == digestInfo.getSize();
    if (!valid) {
        log.logError("ASN.1 has additional data.");
        log.logDataUint32("asnSize", digestInfo.getSize());
        log.logDataUint32("numAsnBytesConsumed", consumed);
    }
    // The path "11" counts from one, the first child of the first child, while getSubItemContent
    // counts from zero, so 1 is the second child, the digest.
    valid = valid && info.node->numSubItems() == 2 && info.node->getOidAtPath("11", digestOid) &&
            !digestOid.isEmpty() && info.node->getSubItemContent(1, digest) && !digest.isEmpty();
    if (!valid) {
        log.logError("Invalid digest ASN.1");
        log.logDataHex("ASN1_data", digestInfo);
        // The checks may have filled these before a later one failed; digestInfo keeps the
        // recovered bytes.
        digestOid.clear();
        digest.clearData();
        return false;
    }
    return true;
}
