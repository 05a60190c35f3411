/*
 * Reads the outline of a PKCS#7 message by walking its DER, and separately decrypts an envelope
 * with an RSA key taken from a provider context. The outline stops at the envelope's content type
 * and needs no key. Opening goes through the Pkcs7 class instead: the key is exported as DER, the
 * message loaded, and the recipient picked by index and handed on by serial number and issuer.
 */
#include "pki/capi/CapiMessage.h"

#include <memory>

#include "core/log/LogBase.h"
#include "crypto/rsa/RsaKey.h"
#include "pki/asn1/DerCursor.h"
#include "pki/capi/CryptMsg.h"
#include "pki/capi/DerFields.h"
#include "pki/capi/StandInAdvapi.h"
#include "pki/pkcs7/Pkcs7.h"
#include "pki/pkcs7/Pkcs7EnvelopedData.h"
#include "pki/pkcs7/RecipientInfo.h"
#include "platform/win32/LastError.h"

namespace capi::message {

namespace {

constexpr uint8_t kUniversal = 0, kContext = 2;
constexpr const char *kPkcs7Arc = "1.2.840.113549.1.7.";

// The OID under the cursor as text; "" for an empty one.
bool takeOid(DerCursor &c, std::string &out)
{
    DerSlice oid;
    if (!c.takeContent(kUniversal, 6, oid))
        return false;
    out.clear();
    return oid.n == 0 || oidText(oid, out);
}

bool readRecipients(DerCursor set, std::vector<Recipient> &out)
{
    while (set.n > 0) {
        // ri looks inside the element while set.take steps over it whole, so the continue below
        // still moves on to the next recipient.
        DerCursor ri = set;
        if (!ri.enter(kUniversal, 16))
            return false;
        DerSlice whole, version;
        Tlv t;
        if (!set.take(whole, t) || !ri.takeContent(kUniversal, 2, version))
            return false;
        DerCursor ias = ri;
        if (!ias.enter(kUniversal, 16))
            continue; // named by subject key identifier: not an issuer and serial number
        DerSlice issuer, serial;
        if (!ias.take(issuer, t) || !ias.takeContent(kUniversal, 2, serial))
            return false;
        out.push_back({std::string(reinterpret_cast<const char *>(issuer.p), issuer.n),
                       std::string(reinterpret_cast<const char *>(serial.p), serial.n)});
    }
    return true;
}

// Expects the version, an optional originatorInfo, the recipient SET and then the encrypted
// content's sequence, of which only the leading type OID is read.
bool readEnvelope(DerCursor env, Outline &out)
{
    DerSlice version, set;
    if (!env.enter(kUniversal, 16) || !env.takeContent(kUniversal, 2, version))
        return false;
    if (env.at(kContext, 0) && !env.skip())
        return false; // originatorInfo
    if (!env.takeContent(kUniversal, 17, set) || !readRecipients(DerCursor{set.p, set.n}, out.recipients))
        return false;
    return env.enter(kUniversal, 16) && takeOid(env, out.innerType);
}

} // namespace

bool readOutline(const BYTE *der, DWORD n, Outline &out)
{
    // Clears an earlier result; after a failure out may be partly filled.
    out = {};
    DerCursor c{der, n};
    std::string type;
    if (!c.enter(kUniversal, 16) || !takeOid(c, type))
        return false;
    const std::string arc(kPkcs7Arc);
    // Exactly one digit from 1 to 6 may follow the arc: 1.2.840.113549.1.7.3 gives type 3, an
    // envelope, while a last part of 7 or 10 is refused.
    if (type.size() != arc.size() + 1 || type.compare(0, arc.size(), arc) != 0 || type.back() < '1' ||
        type.back() > '6')
        return false;
    out.type = DWORD(type.back() - '0');
    // For the other types the OID is enough, so their content is not looked at and recipients
    // stays empty.
    if (out.type != CMSG_ENVELOPED)
        return true;
    return c.enter(kContext, 0) && readEnvelope(c, out);
}

bool openEnvelope(const BYTE *der, DWORD n, DWORD recipientIndex, HCRYPTPROV prov, DWORD keySpec, DataBuffer &out)
{
    auto &standIn = static_cast<StandInAdvapi &>(standInAdvapi());
    const std::shared_ptr<rsa_key> key = standIn.keyOfContext(prov, keySpec);
    if (!key)
        return false;
    LogNull quiet;
    DataBuffer keyDer, message;
    keyDer.setSecure(true);
    message.append(der, n);
    Pkcs7 p7;
    bool revert = false;
    // A message that loads but is no envelope ends in the same error as one that does not parse.
    if (!key->toPkcs1PrivateDer(keyDer, quiet) ||
        !p7.loadPkcs7Der(message, false, nullptr, 0, revert, nullptr, quiet) || !p7.getEnvelopedData()) {
        win32::SetLastError(CRYPT_E_MSG_ERROR);
        return false;
    }
    const ExtPtrArray &recipients = p7.getEnvelopedData()->recipientInfos;
    if (int32_t(recipientIndex) >= recipients.getSize()) {
        win32::SetLastError(CRYPT_E_INVALID_INDEX);
        return false;
    }
    auto *r = static_cast<RecipientInfo *>(recipients.elementAt(int32_t(recipientIndex)));
    // Marked before decryption writes the plain text into it.
    out.setSecure(true);
    // The index goes no further: the matching recipient is found again by its serial number and
    // issuer.
    if (!p7.unEnvelope2(r->issuerSerial.serialNumber.getString(), r->issuerSerial.issuerCN.getString(), keyDer, out,
                        quiet)) {
        win32::SetLastError(NTE_BAD_DATA);
        return false;
    }
    return true;
}

} // namespace capi::message
