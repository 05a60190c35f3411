// The server's side of the key exchange: the signed ServerKeyExchange of a
// DHE or ECDHE suite with its ephemeral key, and the pre-master secret from
// the client's ClientKeyExchange.
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "core/log/LogBase.h"
#include "core/platform/ByteOrder.h"
#include "crypto/bignum/ZandrelBignum.h"
#include "crypto/dh/ZandrelDh.h"
#include "crypto/ec/ZdEccKey.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/rng/ZandrelRand.h"
#include "crypto/rsa/Pkcs1.h"
#include "crypto/rsa/Rsa2.h"
#include "crypto/rsa/RsaKey.h"
#include "net/tls/TlsHelloMessages.h"
#include "net/tls/TlsKeyExchangeMessages.h"
#include "net/tls/TlsProtocol.h"
#include "net/tls/TlsRecordProtection.h"
#include "net/tls/TlsSettings.h"
#include "pki/api/SharedCertChain.h"
#include "pki/keys/ZdPublicKey.h"
#include "pki/x509/Certificate.h"

namespace {

using zandrel::crypto::secureZero;

constexpr uint32_t kPreMasterLen = 48;
constexpr int kDhGroup14 = 14;
constexpr uint32_t kDhExponentBits = 2048;

void append16(DataBuffer &out, uint32_t v)
{
    out.appendChar(uint8_t(v >> 8));
    out.appendChar(uint8_t(v));
}

void append24(DataBuffer &out, uint32_t v)
{
    out.appendChar(uint8_t(v >> 16));
    append16(out, v);
}

bool appendWithLength16(DataBuffer &out, const DataBuffer &value)
{
    if (value.getSize() > 0xFFFF)
        return false;
    append16(out, value.getSize());
    return out.appendDb(value);
}

// All ones when a == b, else 0, without a branch.
uint32_t ctEqMask(uint32_t a, uint32_t b)
{
    const uint32_t x = a ^ b;
    return uint32_t(0) - uint32_t(((x | (0u - x)) >> 31) ^ 1u);
}

// An RSAES-PKCS1-v1_5 block of k bytes whose message is a 48-byte
// pre-master secret: 00 02, k - 51 non-zero bytes, 00, the secret. The
// secret (or, for any other block, the random bytes) goes to out; which one
// is chosen by a mask, with the same work for every block.
void takePreMaster(const unsigned char *block, uint32_t k, const unsigned char *random, unsigned char *out)
{
    uint32_t good = ctEqMask(block[0], 0) & ctEqMask(block[1], 2);
    const uint32_t sep = k - kPreMasterLen - 1;
    for (uint32_t i = 2; i < sep; ++i)
        good &= ~ctEqMask(block[i], 0);
    good &= ctEqMask(block[sep], 0);
    const uint8_t m = uint8_t(good);
    for (uint32_t i = 0; i < kPreMasterLen; ++i)
        out[i] = uint8_t((block[sep + 1 + i] & m) | (random[i] & uint8_t(~m)));
}

// The last server key parsed, kept across handshakes: parsing it afresh
// would also rebuild its Montgomery set-ups and draw a new blinding pair (a
// modular inverse of the modulus' size) every time.
struct ServerKeyCache {
    std::mutex lock;
    DataBuffer der;
    std::shared_ptr<const _zdPublicKey> key;
};

// The key of der: the cached one when the bytes match (compared in constant
// time: they are secret), else parsed, and cached when an RSA private key.
// Null when der does not parse.
std::shared_ptr<const _zdPublicKey> parsedServerKey(const DataBuffer &der, LogBase &log)
{
    static ServerKeyCache cache;
    std::lock_guard<std::mutex> guard(cache.lock);
    if (cache.key && cache.der.getSize() == der.getSize() &&
        zandrel::crypto::constantTimeEqual(cache.der.getData(), der.getData(), der.getSize()))
        return cache.key;
    auto key = std::make_shared<_zdPublicKey>();
    if (!key->loadAnyDer(der, log))
        return nullptr;
    if (key->isRsa() && key->getRsaKey()->isPrivate()) {
        cache.key.reset();
        cache.der.secureClear();
        cache.der.setSecure(true);
        if (cache.der.appendDb(der))
            cache.key = key;
    }
    return key;
}

template <class T> void replaceRef(T *&slot, T *value)
{
    if (slot)
        slot->release();
    slot = value;
}

} // namespace

bool TlsProtocol::serverRsaKey(std::shared_ptr<const _zdPublicKey> &key, bool forDecryption, int32_t &alert,
                               LogBase &log)
{
    alert = kTlsAlertInternalError;
    if (!m_serverCertChain) {
        log.logError("No server cert chain.");
        return false;
    }
    DataBuffer der;
    der.setSecure(true);
    Certificate *cert = m_serverCertChain->getCertificate(0, log);
    if (!cert || !cert->getPrivateKeyDer(der, log)) {
        log.logError(forDecryption ? "Server certificate does not have a private key."
                                   : "Failed to get the server certificate private key.");
        return false;
    }
    key = parsedServerKey(der, log);
    if (!key) {
        log.logError(forDecryption ? "Failed to parse RSA DER key." : "Invalid private key DER.");
        return false;
    }
    if (!key->isRsa() || !key->getRsaKey()->isPrivate()) {
        log.logError(forDecryption ? "Failed to parse RSA DER key." : "Non-RSA keys not supported.");
        return false;
    }
    if (!ensureTlsSettings())
        return false;
    if (!m_tlsSettings->checkRsaKeySize(int32_t(key->getRsaKey()->get_ModulusBitLen()), log)) {
        alert = kTlsAlertInsufficientSecurity;
        return false;
    }
    return true;
}

bool TlsProtocol::addServerEcDheEx(DataBuffer &out, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "addServerEcDheEx");
    if (!m_clientHello)
        return false;
    // Our fixed order of preference, whatever order the client listed.
    int32_t curveId = 0;
    if (m_clientHello->m_curveP256)
        curveId = 23;
    else if (m_clientHello->m_curveP384)
        curveId = 24;
    else if (m_clientHello->m_curveP521)
        curveId = 25;
    else if (m_clientHello->m_curveSecp256k1)
        curveId = 22;
    delete m_eccKey;
    m_eccKey = new (std::nothrow) _zdEccKey();
    if (!m_eccKey)
        return false;
    if (!curveId) {
        log.logError("Client does not support any ECC curves supported by this server.");
        return false;
    }
    StringBuffer curve;
    namedCurveName(curveId, curve);
    DataBuffer point;
    if (!m_eccKey->generateNewKey_ecc(curve.getString(), nullptr, log) || !m_eccKey->exportPublicPoint(point, log) ||
        point.getSize() > 255)
        return false;
    TlsServerKeyExchange *ske = TlsServerKeyExchange::createNew();
    if (!ske)
        return false;
    replaceRef(m_serverKeyExchange, ske);
    ske->m_ecdhe = 1;
    ske->m_namedCurve = curveId;
    ske->m_ecPointLen = int32_t(point.getSize());
    std::memcpy(ske->m_ecPoint, point.getData(), point.getSize());
    DataBuffer &params = ske->m_serverParams;
    params.appendChar(3); // named_curve
    append16(params, uint32_t(curveId));
    params.appendChar(uint8_t(point.getSize()));
    params.appendDb(point);
    return signServerKeyExchange(out, log);
}

bool TlsProtocol::addServerDheEx(DataBuffer &out, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "addServerDheEx");
    delete m_dh;
    m_dh = new (std::nothrow) ZandrelDh();
    if (!m_dh || !m_dh->setStandardGroup(kDhGroup14, log) || !m_dh->create_E(kDhExponentBits, log))
        return false;
    TlsServerKeyExchange *ske = TlsServerKeyExchange::createNew();
    if (!ske)
        return false;
    replaceRef(m_serverKeyExchange, ske);
    if (!m_dh->getParams(ske->m_dhP, ske->m_dhG, ske->m_dhYs))
        return false;
    DataBuffer &params = ske->m_serverParams;
    if (!appendWithLength16(params, ske->m_dhP) || !appendWithLength16(params, ske->m_dhG) ||
        !appendWithLength16(params, ske->m_dhYs))
        return false;
    return signServerKeyExchange(out, log);
}

bool TlsProtocol::signServerKeyExchange(DataBuffer &out, LogBase &log)
{
    TlsServerKeyExchange &ske = *m_serverKeyExchange;
    const bool tls12 = m_majorVersion == 3 && m_minorVersion >= 3;
    DataBuffer body;
    body.appendDb(ske.m_serverParams);
    if (tls12) {
        ske.m_hashAlg = 4; // SHA-256
        ske.m_sigAlg = 1;  // RSA
        body.appendChar(4);
        body.appendChar(1);
    }
    DataBuffer hash;
    if (!composeVerifyData(1, hash, log))
        return false;
    std::shared_ptr<const _zdPublicKey> key;
    int32_t alert = 0;
    if (!serverRsaKey(key, false, alert, log))
        return false;
    const rsa_key &rsa = *key->getRsaKey();
    ske.m_signature.clearData();
    const bool signedOk = tls12 ? Rsa2::padAndSignHash(hash.getData(), hash.getSize(), kRsaPadPkcs15, kHashSha256, rsa,
                                                       1, false, ske.m_signature, log)
                                : Rsa2::signSslSig(hash.getData(), hash.getSize(), rsa, ske.m_signature, log);
    if (!signedOk || !appendWithLength16(body, ske.m_signature))
        return false;
    out.appendChar(kTlsHsServerKeyExchange);
    append24(out, body.getSize());
    return out.appendDb(body);
}

bool TlsProtocol::computeServerPreMaster(int32_t &alert, LogBase &log)
{
    TlsProtocolLock lock(*this);
    alert = kTlsAlertInternalError;
    m_preMasterSecret.secureClear();
    m_preMasterSecret.setSecure(true);
    if (!m_clientKeyExchange || !m_clientHello)
        return false;
    const DataBuffer &data = m_clientKeyExchange->m_exchangeData;
    switch (m_cipherSuite.keyExchange) {
    case kTlsKxDheRsa:
    case kTlsKxDheDss: {
        if (!m_serverKeyExchange || !m_dh) {
            log.logError("Missing server key exchange info.");
            return false;
        }
        ZandrelBignum f;
        if (!f.setFromBytes(data.getData(), data.getSize()) || !m_dh->computeSharedSecret(f)) {
            log.logError("Invalid Diffie-Hellman public value from the client.");
            alert = kTlsAlertIllegalParameter;
            return false;
        }
        m_preMasterIsRsa = false;
        return m_dh->getK().toBytes(m_preMasterSecret);
    }
    case kTlsKxEcdheRsa:
    case kTlsKxEcdheEcdsa: {
        if (!m_serverKeyExchange || !m_eccKey) {
            log.logError("Missing server ECC key exchange info.");
            return false;
        }
        _zdEccKey client;
        if (!client.loadSshPubKey(m_eccKey->curve().name(), data, log)) {
            log.logError("Failed to load clients's ECDH public key.");
            return false;
        }
        m_preMasterIsRsa = false;
        return m_eccKey->sharedSecret(client, m_preMasterSecret, log);
    }
    default:
        return serverRsaPreMaster(alert, log);
    }
}

bool TlsProtocol::serverRsaPreMaster(int32_t &alert, LogBase &log)
{
    std::shared_ptr<const _zdPublicKey> key;
    if (!serverRsaKey(key, true, alert, log))
        return false;
    const rsa_key &rsa = *key->getRsaKey();
    const uint32_t k = rsa.modulusBytes();
    // Drawn every time, so that a good and a bad block cost the same.
    unsigned char random[kPreMasterLen], chosen[kPreMasterLen];
    if (k < kPreMasterLen + 11 || !ZandrelRand::genRandomRaw(kPreMasterLen, random))
        return false;
    // The ciphertext's length is public: a wrong one (beyond the two leading
    // zero bytes a sender may drop) takes the random secret openly.
    const DataBuffer &data = m_clientKeyExchange->m_exchangeData;
    DataBuffer cipher, block;
    block.setSecure(true);
    if (data.getSize() <= k && data.getSize() + 2 >= k) {
        cipher.appendCharN(0, k - data.getSize());
        cipher.appendDb(data);
    }
    LogNull quiet;
    if (cipher.getSize() == k && Rsa2::privateOp(cipher.getData(), k, rsa, block, quiet) && block.getSize() == k)
        takePreMaster(block.getData(), k, random, chosen);
    else
        std::memcpy(chosen, random, kPreMasterLen);
    // The version bytes are compared with the ClientHello's when the master
    // secret is computed; a mismatch takes random bytes the same way.
    m_preMasterIsRsa = true;
    const bool ok = m_preMasterSecret.append(chosen, kPreMasterLen);
    secureZero(random, sizeof random);
    secureZero(chosen, sizeof chosen);
    return ok;
}
