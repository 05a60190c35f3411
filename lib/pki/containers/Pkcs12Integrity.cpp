// The check of a PFX's MacData: HMAC-SHA-1 over the authenticated safe's data
// under the key derived from the password (RFC 7292 B.4).
#include "pki/containers/Pkcs12.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/mac/Hmac.h"
#include "pki/asn1/Asn1.h"
#include "pki/keys/KeyAsn.h"

namespace {

// The data OCTET STRING's content, or the concatenation of its parts when constructed.
void digestedData(Asn1 &octets, DataBuffer &out, LogBase &log)
{
    octets.getContentBytes(out);
    if (!out.isEmpty())
        return;
    const int parts = octets.numSubItems();
    log.logDataLong("numOctetParts", parts);
    for (int i = 0; i < parts; ++i) {
        Asn1 *part = octets.getSubItem(i);
        DataBuffer bytes;
        if (part && part->getContentBytes(bytes))
            out.appendDb(bytes);
    }
}

bool macMatches(XString &password, bool nullPassword, bool cutForm, const DataBuffer &salt, int iterations,
                const DataBuffer &data, const DataBuffer &stored, DataBuffer &computed, LogBase &log)
{
    DataBuffer key;
    if (!Pkcs12::deriveKey(password, nullPassword, salt, Pkcs12::kIdMac, iterations, "sha1", 20, key, log, cutForm))
        return false;
    computed.clearData();
    Hmac::doHMAC(data.getData(), data.getSize(), key.getData(), int(key.getSize()), kHashSha1, computed);
    return computed.equals(stored);
}

} // namespace

bool Pkcs12::verifyMacWithNullRetry(const DataBuffer &pfxDer, const char *passwordUtf8, bool &usedNullPassword,
                                    LogBase &log)
{
    usedNullPassword = false;
    const char *password = passwordUtf8 ? passwordUtf8 : "";
    if (verifyHmacIntegrity(pfxDer, password, false, log))
        return true;
    if (*password)
        return false;
    usedNullPassword = true;
    log.logInfo("Retry with NULL password instead of zero-length password.");
    return verifyHmacIntegrity(pfxDer, password, true, log);
}

bool Pkcs12::verifyHmacIntegrity(const DataBuffer &pfxDer, const char *passwordUtf8, bool nullPassword, LogBase &log)
{
    if (!passwordUtf8) {
        log.logError("Cannot verify PFX integrity, no password provided.");
        return false;
    }
    uint32_t consumed = 0;
    Asn1 *top = Asn1::DecodeToAsn(pfxDer.getData(), pfxDer.getSize(), consumed, log);
    if (!top) {
        log.logError("Failed to decode PFX ASN.1 for integrity verification.");
        return false;
    }
    keyasn::AsnRef owner(top);
    if (top->numSubItems() != 3) {
        log.logInfo("PFX does not have MacData for integrity verification.");
        return true;
    }
    Asn1 *authSafe = top->getSubItem(1);
    Asn1 *wrapper = authSafe ? authSafe->getSubItem(1) : nullptr;
    Asn1 *octets = wrapper ? wrapper->getSubItem(0) : nullptr;
    if (!authSafe || !wrapper || !octets) {
        log.logError(!authSafe ? "Unexpected ASN.1 (1)" : !wrapper ? "Unexpected ASN.1 (2)" : "Unexpected ASN.1 (3)");
        return false;
    }
    DataBuffer data;
    digestedData(*octets, data, log);
    if (data.isEmpty())
        log.logError("Failed to get data to be digested for password verification.");

    Asn1 *macData = top->getSubItem(2);
    Asn1 *saltNode = macData ? macData->getSubItem(1) : nullptr;
    if (!macData || !saltNode) {
        log.logError(!macData ? "Unexpected ASN.1 (4)" : "Unexpected ASN.1 (5)");
        return false;
    }
    DataBuffer salt;
    saltNode->getContentBytes(salt);
    log.logDataLong("saltNumBytes", int32_t(salt.getSize()));
    log.logDataBase64("saltBase64", salt.getData(), salt.getSize());
    int iterations = 1;
    if (!macData->getSubItemInt(2, iterations) || iterations < 1)
        iterations = 1;
    log.logDataLong("numIterations", iterations);

    StringBuffer macOid;
    macData->getOidAtPath("11", macOid);
    log.logDataSb("macHashOid", macOid);
    DataBuffer stored;
    Asn1 *digestInfo = macData->getSubItem(0);
    if (digestInfo)
        digestInfo->getSubItemContent(1, stored);
    log.logDataHex("macStoredDigest", stored);

    XString password;
    password.setFromUtf8(passwordUtf8);
    DataBuffer computed;
    bool ok = macMatches(password, nullPassword, false, salt, iterations, data, stored, computed, log);
    if (!ok && isCutByOldRule(password)) {
        log.logInfo("Retrying with the password cut to its first 32 characters, as older writers derived the keys.");
        ok = macMatches(password, nullPassword, true, salt, iterations, data, stored, computed, log);
    }
    if (ok) {
        log.logInfo("Password and HMAC verified.");
        return true;
    }
    log.logInfo("Failed to verify PFX HMAC with password.");
    log.logDataHex("computedDigest", computed);
    return false;
}
