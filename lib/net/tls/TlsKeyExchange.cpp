// The client's side of the key exchange: the pre-master secret and the
// ClientKeyExchange by RSA key transport, DHE or ECDHE, after the server's
// signature over its parameters has been checked; and the hash that such a
// signature covers, which the server uses for its own.
#include <new>

#include "core/log/LogBase.h"
#include "crypto/bignum/ZandrelBignum.h"
#include "crypto/dh/ZandrelDh.h"
#include "crypto/dsa/ZdDsa.h"
#include "crypto/ec/ZdEccKey.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/rng/ZandrelRand.h"
#include "crypto/rsa/Pkcs1.h"
#include "crypto/rsa/Rsa2.h"
#include "crypto/rsa/RsaKey.h"
#include "net/tls/TlsCertificateMessages.h"
#include "net/tls/TlsHelloMessages.h"
#include "net/tls/TlsKeyExchangeMessages.h"
#include "net/tls/TlsProtocol.h"
#include "net/tls/TlsSettings.h"
#include "pki/keys/ZdPublicKey.h"
#include "pki/x509/ZandrelX509.h"

namespace {

// The smallest Diffie-Hellman prime accepted from a server: smaller groups
// can be broken by precomputation (the Logjam attack).
constexpr uint32_t kMinDhPrimeBits = 1024;

// These match the TLS 1.2 SignatureAlgorithm codes, because verifyServerKeyExchange compares them
// directly with the m_sigAlg of the message. They must not be renumbered.
enum : int32_t { kSigRsa = 1, kSigDsa = 2, kSigEcdsa = 3 };

// The library hash id of a TLS 1.2 HashAlgorithm code; 0 for none we take.
int hashIdFromTls(int32_t tlsHash)
{
    // MD5 (1) and SHA-224 (3) fall to the default, and composeVerifyData then refuses the
    // signature.
    switch (tlsHash) {
    case 2:
        return kHashSha1;
    case 4:
        return kHashSha256;
    case 5:
        return kHashSha384;
    case 6:
        return kHashSha512;
    default:
        return 0;
    }
}

// The position is the meaning: TLS curve id n is entry n - 1, so 23 is "secp256r1" and 25 is
// "secp521r1". An entry inserted or removed in the middle would shift the ids after it.
const char *const kCurveNames[] = {
    "sect163k1", "sect163r1", "sect163r2", "sect193r1", "sect193r2", "sect233k1", "sect233r1",
    "sect239k1", "sect283k1", "sect283r1", "sect409k1", "sect409r1", "sect571k1", "sect571r1",
    "secp160k1", "secp160r1", "secp160r2", "secp192k1", "secp192r1", "secp224k1", "secp224r1",
    "secp256k1", "secp256r1", "secp384r1", "secp521r1",
};

// Takes the pointer by reference so that it can be nulled, which makes a second call on the same
// member harmless.
template <class T> void releaseRef(T *&p)
{
    if (p)
        p->release();
    p = nullptr;
}

bool loadServerKey(TlsProtocol &tls, _zdPublicKey &key, LogBase &log)
{
    DataBuffer der;
    // The key comes from the certificate at index 0, the server's own, as getServerCertPublicKey
    // picks it.
    if (!tls.getServerCertPublicKey(der, log))
        return false;
    if (!key.loadAnyDer(der, log)) {
        log.logError("Invalid public key DER.");
        return false;
    }
    return true;
}

// The hellos and, for DHE and ECDHE, a ServerKeyExchange whose signature holds.
bool startClientKeyExchange(TlsProtocol &tls, bool serverKx, LogBase &log)
{
    // The old message goes first, so an attempt that fails early leaves no ClientKeyExchange from
    // a previous one. buildClientKeyExchange and the method it picks both come through here, and
    // the second pass finds null.
    releaseRef(tls.m_clientKeyExchange);
    if (!tls.m_serverHello || !tls.m_clientHello) {
        log.logError("Cannot build ClientKeyExchange, missing hello objects.");
        return false;
    }
    // RSA key transport needs just the hellos, because its key comes from the certificate and
    // there are no signed parameters to check.
    if (!serverKx)
        return true;
    if (!tls.m_serverKeyExchange) {
        log.logError("Cannot build ClientKeyExchange (DH), missing ServerKeyExchange");
        return false;
    }
    // The signature has to hold before the DHE and ECDHE builders read the server's parameters,
    // since it is what ties them to the certificate.
    return tls.verifyServerKeyExchange(log);
}

// The messages whose fields a ServerKeyExchange signature covers.
bool haveSignedMessages(const TlsProtocol &tls, LogBase &log)
{
    // Only the first missing message is reported, in handshake order.
    const char *missing = !tls.m_clientHello   ? "No client hello."
                          : !tls.m_serverHello ? "No server hello."
                          : !tls.m_serverKeyExchange ? "No server key exchange."
                                                     : nullptr;
    if (missing)
        log.logError(missing);
    return !missing;
}

} // namespace

bool TlsProtocol::namedCurveName(int32_t curveId, StringBuffer &out)
{
    out.clear();
    // Ids start at 1, so 0 and negative values are refused along with those past the table. The
    // output is then left empty.
    if (curveId < 1 || curveId > int32_t(sizeof kCurveNames / sizeof kCurveNames[0]))
        return false;
    out.append(kCurveNames[curveId - 1]);
    return true;
}

bool TlsProtocol::buildClientKeyExchange(LogBase &log)
{
    // The builder called below takes this lock again on the same thread, so the lock has to allow
    // nesting.
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "buildClientKeyExchange");
    if (!startClientKeyExchange(*this, false, log))
        return false;
    // The presence of a ServerKeyExchange decides the method. Without one it is RSA, so a message
    // left over from an earlier handshake would send this down the wrong path.
    if (!m_serverKeyExchange)
        return buildClientKeyExchangeRsa(log);
    if (m_serverKeyExchange->m_ecdhe)
        return buildClientKeyExchangeECDHE(log);
    return buildClientKeyExchangeDh(log);
}

bool TlsProtocol::buildClientKeyExchangeRsa(LogBase &log)
{
    TlsProtocolLock lock(*this);
    if (!startClientKeyExchange(*this, false, log))
        return false;
    m_keyExchangeKind = kTlsKeyExchangeRsa;
    m_preMasterSecret.secureClear();
    m_preMasterSecret.setSecure(true);
    // The first two bytes are the version the client offered in its hello, not the negotiated one;
    // RSA key exchange uses them to reveal a forced downgrade. With the 46 random bytes they make
    // 48.
    m_preMasterSecret.appendChar(uint8_t(m_clientHello->m_majorVersion));
    m_preMasterSecret.appendChar(uint8_t(m_clientHello->m_minorVersion));
    if (!ZandrelRand::genRandomBytesLogged(46, m_preMasterSecret, log))
        return false;
    m_preMasterIsRsa = true;

    _zdPublicKey key;
    if (!loadServerKey(*this, key, log))
        return false;
    // The certificate may hold a key of another type, so this test must come before getRsaKey() is
    // dereferenced.
    if (!key.isRsa()) {
        log.logError("Expected an RSA key here..");
        return false;
    }
    const rsa_key &rsa = *key.getRsaKey();
    if (!ensureTlsSettings() || !m_tlsSettings->checkRsaKeySize(int32_t(rsa.get_ModulusBitLen()), log)) {
        log.logError("RSA key size is not correct.");
        return false;
    }
    TlsClientKeyExchange *cke = TlsClientKeyExchange::createNew();
    if (!cke)
        return false;
    // Until it is stored in the member, the new message belongs to this method, which is why the
    // failure path releases it by hand.
    if (!Rsa2::encryptPadded(m_preMasterSecret.getData(), m_preMasterSecret.getSize(), kRsaPadPkcs15, rsa, false,
                             cke->m_exchangeData, log)) {
        log.logError("Failed to encrypt with server certificate's public key.");
        cke->release();
        return false;
    }
    m_clientKeyExchange = cke;
    return true;
}

bool TlsProtocol::buildClientKeyExchangeDh(LogBase &log)
{
    TlsProtocolLock lock(*this);
    if (!startClientKeyExchange(*this, true, log))
        return false;
    m_keyExchangeKind = kTlsKeyExchangeDh;
    const TlsServerKeyExchange &ske = *m_serverKeyExchange;
    ZandrelBignum p, g, f;
    if (!p.setFromBytes(ske.m_dhP.getData(), ske.m_dhP.getSize()) ||
        !g.setFromBytes(ske.m_dhG.getData(), ske.m_dhG.getSize()) ||
        !f.setFromBytes(ske.m_dhYs.getData(), ske.m_dhYs.getSize()))
        return false;
    // bitCount measures the number itself, so leading zero bytes in the message cannot make a
    // small prime look large enough.
    if (p.bitCount() < kMinDhPrimeBits) {
        log.logError("The server's Diffie-Hellman group is too small.");
        log.logDataUint32("dhPrimeBits", p.bitCount());
        return false;
    }
    // The member is replaced straight after the delete, so a failed allocation leaves null and not
    // a dangling pointer.
    delete m_dh;
    m_dh = new (std::nothrow) ZandrelDh();
    if (!m_dh)
        return false;
    if (!m_dh->setPG(p, g)) {
        log.logError("Invalid Diffie-Hellman group from the server.");
        return false;
    }
    // The size handed over is that of the server's public value in bits: 256 bytes give 2048. This
    // must come before getE and computeSharedSecret, which work with the key pair made here.
    if (!m_dh->create_E(8 * ske.m_dhYs.getSize(), log))
        return false;
    TlsClientKeyExchange *cke = TlsClientKeyExchange::createNew();
    if (!cke)
        return false;
    // From here the protocol object owns the message. The failures below need no release, because
    // the next build drops it in startClientKeyExchange.
    m_clientKeyExchange = cke;
    if (!m_dh->getE().toBytes(cke->m_exchangeData))
        return false;
    if (!m_dh->computeSharedSecret(f)) {
        log.logError("Invalid Diffie-Hellman public value from the server.");
        return false;
    }
    // The old secret is wiped and the buffer marked secure before the new one goes in, so this
    // order must stay.
    m_preMasterSecret.secureClear();
    m_preMasterSecret.setSecure(true);
    m_preMasterIsRsa = false;
    return m_dh->getK().toBytes(m_preMasterSecret);
}

bool TlsProtocol::buildClientKeyExchangeECDHE(LogBase &log)
{
    TlsProtocolLock lock(*this);
    if (!startClientKeyExchange(*this, true, log))
        return false;
    if (log.m_verboseLogging)
        log.logInfo("Verified server key exchange.");
    m_keyExchangeKind = kTlsKeyExchangeEcdh;
    const TlsServerKeyExchange &ske = *m_serverKeyExchange;
    StringBuffer curve;
    // The curve id comes from the server, so it may be outside the table. The name found here is
    // used for both keys, which have to lie on the same curve.
    if (!namedCurveName(ske.m_namedCurve, curve)) {
        log.logError("Unsupported ECDHE curve.");
        log.logDataLong("namedCurveId", ske.m_namedCurve);
        return false;
    }
    delete m_eccKey;
    m_eccKey = new (std::nothrow) _zdEccKey();
    if (!m_eccKey)
        return false;
    if (!m_eccKey->generateNewKey_ecc(curve.getString(), nullptr, log)) {
        log.logError("Failed to generate new ECC key.");
        return false;
    }
    TlsClientKeyExchange *cke = TlsClientKeyExchange::createNew();
    if (!cke)
        return false;
    m_clientKeyExchange = cke;
    m_preMasterIsRsa = false;
    // Our public point is the whole payload of the message; the private half stays in m_eccKey for
    // sharedSecret below.
    if (!m_eccKey->exportPublicPoint(cke->m_exchangeData, log))
        return false;
    _zdEccKey server;
    DataBuffer point;
    // A length outside 1 to 255 becomes 0, so an empty point goes to the loader and a negative
    // value never turns into a huge unsigned one.
    const uint32_t pointLen = ske.m_ecPointLen > 0 && ske.m_ecPointLen <= 255 ? uint32_t(ske.m_ecPointLen) : 0;
    point.append(ske.m_ecPoint, pointLen);
    if (!server.loadSshPubKey(curve.getString(), point, log)) {
        log.logError("Failed to load server's ECDH public key.");
        return false;
    }
    m_preMasterSecret.secureClear();
    m_preMasterSecret.setSecure(true);
    return m_eccKey->sharedSecret(server, m_preMasterSecret, log);
}

bool TlsProtocol::getServerCertPublicKey(DataBuffer &out, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "getServerCertPublicKey");
    // Cleared up front, so the early returns below do not leave the caller with an older key.
    out.clearData();
    if (!m_serverCertificates) {
        log.logError("No server certificate.");
        return false;
    }
    ZandrelX509 *cert = m_serverCertificates->getCertificate(0, log);
    if (!cert) {
        log.logError("Failed to get server certificate at index 0.");
        log.logDataLong("numServerCertsReceived", m_serverCertificates->numCertificates());
        return false;
    }
    if (!cert->x509_getPublicKey(out, log)) {
        log.logError("Failed to get public key from certificate.");
        return false;
    }
    return true;
}

bool TlsProtocol::composeVerifyData(int32_t sigAlg, DataBuffer &out, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "composeVerifyData");
    out.clearData();
    if (!haveSignedMessages(*this, log))
        return false;
    const DataBuffer &params = m_serverKeyExchange->m_serverParams;
    // The signature covers client random, server random and parameters in exactly this order.
    // Including both randoms binds it to this handshake, so parameters signed for another one do
    // not verify.
    const unsigned char *pieces[3] = {m_clientHello->m_random.getData(), m_serverHello->m_random.getData(),
                                      params.getData()};
    const uint32_t lengths[3] = {m_clientHello->m_random.getSize(), m_serverHello->m_random.getSize(),
                                 params.getSize()};
    // Large enough for SHA-512, the longest digest hashIdFromTls can choose.
    unsigned char hash[64];
    const bool tls12 = m_majorVersion == 3 && m_minorVersion == 3;
    if (tls12) {
        // The hash the signature names; MD5 is refused (collisions forge it).
        const int id = hashIdFromTls(m_serverKeyExchange->m_hashAlg);
        if (!id) {
            log.logDataLong("sigAlg", sigAlg);
            log.logDataLong("serverKeyExchangeHashAlg", m_serverKeyExchange->m_hashAlg);
            log.logError("Unsupported server key exchange hash algorithm");
            return false;
        }
        _zdHash::hashPieces(pieces, lengths, 3, id, hash);
        return out.append(hash, _zdHash::hashLen(id));
    }
    // Before TLS 1.2 the message names no hash, so the signature type decides: ECDSA takes the 20
    // bytes of SHA-1 alone.
    if (sigAlg == kSigEcdsa) {
        _zdHash::hashPieces(pieces, lengths, 3, kHashSha1, hash);
        return out.append(hash, 20);
    }
    // An RSA signature before TLS 1.2 covers both digests joined: MD5 in bytes 0 to 15 and SHA-1
    // in 16 to 35, 36 in all.
    _zdHash::hashPieces(pieces, lengths, 3, kHashMd5, hash);
    _zdHash::hashPieces(pieces, lengths, 3, kHashSha1, hash + 16);
    return out.append(hash, 36);
}

bool TlsProtocol::verifyServerKeyExchange(LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "verifyServerKeyExchange");
    if (!haveSignedMessages(*this, log))
        return false;
    DataBuffer der;
    if (!getServerCertPublicKey(der, log)) {
        log.logError("Failed to get the server cert's public key.");
        return false;
    }
    _zdPublicKey key;
    if (!key.loadAnyDer(der, log)) {
        log.logError("Invalid public key DER.");
        return false;
    }
    const bool tls12 = m_majorVersion == 3 && m_minorVersion == 3;
    // The key type gives the algorithm for versions whose message does not name one. A TLS 1.2
    // message overrides it below, and for that reason each case of the switch tests the key type
    // again.
    int32_t sigAlg = key.isRsa() ? kSigRsa : key.isEcc() ? kSigEcdsa : kSigDsa;
    if (tls12 && m_serverKeyExchange->m_sigAlg != 0)
        sigAlg = m_serverKeyExchange->m_sigAlg;
    DataBuffer hash;
    // The algorithm must be settled before this call, because it selects the digest for the older
    // versions.
    if (!composeVerifyData(sigAlg, hash, log))
        return false;
    const DataBuffer &sig = m_serverKeyExchange->m_signature;
    // ran tells whether the check could be carried out and valid what it found. Both start false
    // and both must become true, so a check that breaks off cannot pass as a good signature.
    bool ran = false, valid = false;
    switch (sigAlg) {
    case kSigRsa: {
        if (!key.isRsa()) {
            log.logError("Unable to parse RSA public key.");
            return false;
        }
        const rsa_key &rsa = *key.getRsaKey();
        // The size rule of the settings applies to a signing key too, not just to the one
        // buildClientKeyExchangeRsa encrypts with.
        if (!ensureTlsSettings() || !m_tlsSettings->checkRsaKeySize(int32_t(rsa.get_ModulusBitLen()), log))
            return false;
        // TLS 1.2 verifies a single named hash with PKCS #1 v1.5 padding, while older versions
        // hand the 36-byte digest pair to verifySslSig.
        ran = tls12 ? Rsa2::verifyHash(sig, hash, kRsaPadPkcs15, valid, rsa, log)
                    : Rsa2::verifySslSig(sig, hash, valid, rsa, log);
        break;
    }
    case kSigDsa:
        if (!key.isDsa()) {
            log.logError("Unable to parse DSA public key.");
            return false;
        }
        if (log.m_verboseLogging)
            log.logInfo(tls12 ? "bSelectable DSA..." : "non-Selectable DSA...");
        ran = _zdDsa::verifyAsnSignature(sig.getData(), sig.getSize(), hash.getData(), hash.getSize(),
                                         *key.getDsaKey(), valid, log);
        break;
    case kSigEcdsa:
        if (!key.isEcc()) {
            log.logError("Unable to parse ECC public key.");
            return false;
        }
        ran = key.getEccKey()->eccVerifyHash(sig.getData(), sig.getSize(), hash.getData(), hash.getSize(), valid,
                                             log);
        break;
    // Reached when a TLS 1.2 message names a code outside the three handled above.
    default:
        log.logError("Unsupported kex signature algorithm.");
        log.logDataLong("sigAlg", sigAlg);
        return false;
    }
    if (!ran) {
        log.logError("Failed to verify server key exchange signature with server certificate's public key.");
        return false;
    }
    if (!valid) {
        log.logError("Server key exchange signature was not valid.");
        return false;
    }
    return true;
}
