// Key blobs to DER and key XML to blobs. Private components never reach the
// log: verbose logging shows their lengths only.
#include "pki/capi/MsCryptoKey.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "crypto/bignum/ZandrelMp.h"
#include "crypto/rsa/RsaKey.h"
#include "pki/asn1/Asn1.h"
#include "pki/capi/RsaKeyBlob.h"
#include "pki/keys/ZdPublicKey.h"
#include "platform/win32/LastError.h"

using namespace capi;

namespace {

constexpr int kImportAttempts = 100;
constexpr uint32_t kBusyPauseMs = 100;

// An INTEGER of big-endian magnitude bytes, leading zero bytes dropped so the DER stays minimal.
bool appendInteger(Asn1 &seq, const unsigned char *bytes, uint32_t n)
{
    while (n > 1 && bytes[0] == 0) {
        ++bytes;
        --n;
    }
    Asn1 *i = Asn1::newIntegerFromBytes(bytes, n);
    return i && seq.appendSubItem(i);
}

bool appendInteger(Asn1 &seq, const DataBuffer &bytes) { return appendInteger(seq, bytes.getData(), bytes.getSize()); }

bool appendExponent(Asn1 &seq, DWORD e)
{
    const unsigned char be[4] = {BYTE(e >> 24), BYTE(e >> 16), BYTE(e >> 8), BYTE(e)};
    return appendInteger(seq, be, 4);
}

bool encodeSequence(Asn1 *seq, DataBuffer &out, LogBase &log)
{
    const bool ok = seq->encodeToDer(out, false, log);
    seq->release();
    return ok;
}

// Two-call CryptExportKey into blob.
bool exportBlob(HCRYPTKEY key, DWORD type, DataBuffer &blob, bool sizeOnly, DWORD &size)
{
    if (sizeOnly)
        return CryptExportKey(key, 0, type, 0, nullptr, &size);
    if (!blob.ensureBuffer(size))
        return false;
    if (!CryptExportKey(key, 0, type, 0, blob.getData(), &size))
        return false;
    blob.setSize(size);
    return true;
}

} // namespace

bool MsCryptoKey::exportPublicKeyDer(HCRYPTKEY key, DataBuffer &out, LogBase &log)
{
    out.clearData();
    if (!key) {
        log.logError("No key");
        return false;
    }
    DWORD size = 0;
    DataBuffer blob;
    if (!exportBlob(key, PUBLICKEYBLOB, blob, true, size)) {
        log.logError("Failed to export public key blob (3)");
        return false;
    }
    keyblob::RsaBlob b;
    if (!exportBlob(key, PUBLICKEYBLOB, blob, false, size) || !keyblob::readBlob(blob.getData(), blob.getSize(), b)) {
        log.logError("Failed to export public key blob (4)");
        return false;
    }
    Asn1 *seq = Asn1::newSequence();
    if (!seq)
        return false;
    if (!appendInteger(*seq, b.modulus) || !appendExponent(*seq, b.pubExp)) {
        seq->release();
        return false;
    }
    return encodeSequence(seq, out, log);
}

bool MsCryptoKey::cryptoKeyExport(HCRYPTKEY key, DataBuffer &out, bool &notExportable, LogBase &log)
{
    LogContextExitor ctx(log, "cryptoKeyExport");
    notExportable = false;
    out.setSecure(true);
    out.secureClear();
    if (!key) {
        log.logError("No key");
        return false;
    }
    DWORD size = 0;
    DataBuffer blob;
    blob.setSecure(true);
    if (!exportBlob(key, PRIVATEKEYBLOB, blob, true, size)) {
        const uint32_t code = win32::GetLastError();
        notExportable = true;
        switch (code) {
        case NTE_BAD_KEY_STATE:
            log.logError("(warning) Cannot access private key because when installed, it was not marked as exportable.");
            log.logError("(optional) Re-install the certificate and private key from a PFX.");
            log.logError("(optional) Make sure to mark the key as exportable.");
            break;
        case NTE_BAD_KEY:
            log.logWindowsError(code);
            log.logError("(warning) Cannot export private key blob (bad key error)");
            break;
        case win32::ERROR_INVALID_PARAMETER_CODE:
            log.logWindowsError(code);
            log.logError("(warning) Cannot export private key blob (10)");
            break;
        case 0x80004001: // E_NOTIMPL
            log.logWindowsError(code);
            log.logError("Unable access/export private key (on smart card?)");
            break;
        default:
            log.logWindowsError(code);
            log.logError("Failed to access private key blob (7)");
        }
        return false;
    }
    keyblob::RsaBlob b;
    if (!exportBlob(key, PRIVATEKEYBLOB, blob, false, size) || !keyblob::readBlob(blob.getData(), blob.getSize(), b) ||
        b.type != PRIVATEKEYBLOB) {
        log.logLastWindowsError();
        log.logError("Failed to access private key blob (8)");
        return false;
    }
    Asn1 *seq = Asn1::newSequence();
    if (!seq)
        return false;
    const unsigned char zero = 0;
    bool ok = appendInteger(*seq, &zero, 1) && appendInteger(*seq, b.modulus) && appendExponent(*seq, b.pubExp);
    for (const DataBuffer *part : {&b.d, &b.p, &b.q, &b.dp, &b.dq, &b.inverseQ})
        ok = ok && appendInteger(*seq, *part);
    if (!ok) {
        seq->release();
        return false;
    }
    return encodeSequence(seq, out, log);
}

bool MsCryptoKey::exportPrivateKeyXml(HCRYPTKEY key, StringBuffer &out, bool &notExportable, LogBase &log)
{
    DataBuffer der;
    der.setSecure(true);
    if (!cryptoKeyExport(key, der, notExportable, log))
        return false;
    _zdPublicKey pk;
    return pk.loadAnyDer(der, log) && pk.toPrivKeyXml(out, log);
}

void MsCryptoKey::checkFixLeadingZero(DataBuffer &bigEndian, LogBase &log)
{
    const uint32_t n = bigEndian.getSize();
    for (uint32_t odd : {65u, 129u, 257u, 513u, 769u, 1025u})
        if (n == odd && bigEndian.getData()[0] == 0) {
            bigEndian.removeFront(1);
            log.logDataLong("checkFixLeadingZero_len", int32_t(n));
            return;
        }
}

void MsCryptoKey::padToLength(DataBuffer &bytes, uint32_t length)
{
    if (bytes.getSize() >= length)
        return;
    DataBuffer zeros;
    zeros.appendCharN(0, length - bytes.getSize());
    bytes.prepend(zeros.getData(), zeros.getSize());
}

bool MsCryptoKey::importPublicKeyXml(HCRYPTPROV prov, bool keyExchange, const StringBuffer &xml, LogBase &log,
                                     HCRYPTKEY *key, uint32_t *bitLen)
{
    return importXml(false, prov, keyExchange, xml, log, key, bitLen);
}

bool MsCryptoKey::msCryptoKey_import(HCRYPTPROV prov, bool keyExchange, const StringBuffer &xml, LogBase &log,
                                     HCRYPTKEY *key, uint32_t *bitLen)
{
    LogContextExitor ctx(log, "msCryptoKey_import");
    return importXml(true, prov, keyExchange, xml, log, key, bitLen);
}

bool MsCryptoKey::importXml(bool isPrivate, HCRYPTPROV prov, bool keyExchange, const StringBuffer &xml,
                            LogBase &log, HCRYPTKEY *key, uint32_t *bitLen)
{
    if (!key) {
        log.logError(isPrivate ? "Cannot import private key, hKey is null" : "Cannot import public key, hKey is null");
        return false;
    }
    if (xml.getSize() == 0) {
        log.logError(isPrivate ? "Cannot import private key, XML is empty" : "Cannot import public key, XML is empty");
        return false;
    }
    *key = 0;
    if (bitLen)
        *bitLen = 0;
    _zdPublicKey pk;
    const rsa_key *rsa = pk.loadAnyXml(xml, log) ? pk.getRsaKey() : nullptr;
    if (!rsa || (isPrivate && !rsa->isPrivate()))
        return false;
    const uint32_t bits = rsa->get_ModulusBitLen();
    log.logDataLong("modulusBitLen", int32_t(bits));
    if (ZandrelMp::unsignedBinSize(rsa->e) > 4) {
        log.logError("The public exponent does not fit a key blob.");
        return false;
    }
    keyblob::RsaBlob parts;
    parts.pubExp = ZandrelMp::getInt(rsa->e);
    struct Component {
        const mp_int *value;
        DataBuffer *out;
        const char *lenTag;
        uint32_t length;
    };
    const uint32_t full = bits / 8, half = bits / 16;
    const Component all[] = {
        {&rsa->N, &parts.modulus, "modulus_len", full}, {&rsa->p, &parts.p, "P_len", half},
        {&rsa->q, &parts.q, "Q_len", half},             {&rsa->dP, &parts.dp, "DP_len", half},
        {&rsa->dQ, &parts.dq, "DQ_len", half},          {&rsa->qInv, &parts.inverseQ, "inverseQ_len", half},
        {&rsa->d, &parts.d, "D_len", full},
    };
    for (const Component &c : all) {
        if (!isPrivate && c.out != &parts.modulus)
            break;
        c.out->setSecure(true);
        ZandrelMp::toUnsignedBin(*c.value, *c.out);
        if (log.m_verboseLogging) {
            log.logDataLong(c.lenTag, int32_t(c.out->getSize()));
            if (c.out == &parts.modulus)
                log.logDataHex("modulus", *c.out);
        }
        checkFixLeadingZero(*c.out, log);
        padToLength(*c.out, c.length);
        if (c.out->getSize() != c.length) {
            log.logError("A key component does not fit its key blob field.");
            return false;
        }
    }
    if (isPrivate)
        log.logDataUint32("exponent", parts.pubExp);
    DataBuffer blob;
    blob.setSecure(true);
    if (!keyblob::writeBlob(isPrivate, keyExchange ? CALG_RSA_KEYX : CALG_RSA_SIGN, parts, blob))
        return false;
    if (bitLen)
        *bitLen = parts.modulus.getSize() * 8;
    if (importBlob(isPrivate, prov, blob, log, key))
        return true;
    if (bitLen)
        *bitLen = 0;
    return false;
}

bool MsCryptoKey::importBlob(bool isPrivate, HCRYPTPROV prov, const DataBuffer &blob, LogBase &log, HCRYPTKEY *key)
{
    if (!isPrivate) {
        if (CryptImportKey(prov, blob.getData(), blob.getSize(), 0, CRYPT_EXPORTABLE, key))
            return true;
        log.logError("Failed to import public key (1)");
        return false;
    }
    for (int attempt = 1;; ++attempt) {
        if (CryptImportKey(prov, blob.getData(), blob.getSize(), 0, CRYPT_EXPORTABLE, key))
            return true;
        const uint32_t code = win32::GetLastError();
        if ((code != ERROR_BUSY_CODE && code != RPC_S_SERVER_TOO_BUSY_CODE) || attempt == kImportAttempts) {
            log.logError("Failed to import private key (2)");
            log.logDataHex32("errorCode", code);
            return false;
        }
        advapi().sleepMs(kBusyPauseMs);
    }
}
