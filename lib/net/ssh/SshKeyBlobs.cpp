// RSA and DSA keys to and from SSH key blobs (RFC 4253 6.6 and the private
// parts PuTTY keeps).
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "crypto/bignum/ZandrelBignum.h"
#include "crypto/bignum/ZandrelMp.h"
#include "crypto/dsa/DsaKey.h"
#include "crypto/rsa/Rsa2.h"
#include "crypto/rsa/RsaKey.h"
#include "net/ssh/SshHostKeySignature.h"
#include "net/ssh/SshMessage.h"
#include "pki/keys/ZdPublicKey.h"

namespace {

// Each number goes through a fresh ZandrelBignum and is appended to out in list order, so the
// order inside the braces is the order in the blob. A failure part way leaves the numbers already
// packed in out.
bool packAll(std::initializer_list<const mp_int *> values, DataBuffer &out)
{
    for (const mp_int *v : values) {
        ZandrelBignum num;
        if (!num.fromMpInt(*v) || !SshMessage::packBignum(num, out))
            return false;
    }
    return true;
}

// Reads the numbers in list order, moving idx past each one, and stops at the first that does not
// parse. The list has to name them in the order packAll wrote them.
bool parseAll(const DataBuffer &blob, uint32_t &idx, std::initializer_list<mp_int *> values, LogBase &log)
{
    for (mp_int *v : values)
        if (!SshMessage::parseMpint(blob, idx, *v, log))
            return false;
    return true;
}

bool readRsa(const DataBuffer &pub, const DataBuffer &priv, bool publicOnly, rsa_key &key, LogBase &log)
{
    if (!SshHostKeySignature::parseRsaHostKey(pub, key, log))
        return false;
    if (publicOnly)
        return true;
    // The key is completed from the low 32 bits of e: a longer e would give a wrong key.
    if (ZandrelMp::countBits(key.e) > 32) {
        log.logError("RSA public exponent too large.");
        return false;
    }
    // Same order as keyToPrivateKeyBlob writes: d, p, q, qInv. Reading starts at offset 0 because
    // no type name comes before d.
    mp_int d, p, q, qInv;
    uint32_t i = 0;
    if (!parseAll(priv, i, {&d, &p, &q, &qInv}, log))
        return false;
    // The exponent is handed over as a plain integer; the usual 65537 takes 17 of the 32 bits
    // allowed above.
    return Rsa2::completePrivateKey(p, q, ZandrelMp::getInt(key.e), d, qInv, key);
}

bool readDsa(const DataBuffer &pub, const DataBuffer &priv, bool publicOnly, dsa_key &key, LogBase &log)
{
    if (!SshHostKeySignature::parseDssHostKey(pub, key, log))
        return false;
    if (publicOnly)
        return true;
    uint32_t i = 0;
    if (!parseAll(priv, i, {&key.X}, log))
        return false;
    // Set only after X has been read, so a key whose private part does not parse is not marked
    // private.
    key.m_isPrivate = true;
    return true;
}

} // namespace

// Appends the type name and then the numbers in the order the RFC fixes; for RSA that is e before
// N.
bool SshMessage::keyToPublicKeyBlob(_zdPublicKey &key, DataBuffer &out, LogBase &log)
{
    LogContextExitor ctx(log, "keyToPublicKeyBlob");
    if (const rsa_key *rsa = key.getRsaKey()) {
        packString("ssh-rsa", out);
        return packAll({&rsa->e, &rsa->N}, out);
    }
    if (const dsa_key *dsa = key.getDsaKey()) {
        packString("ssh-dss", out);
        return packAll({&dsa->P, &dsa->Q, &dsa->G, &dsa->Y}, out);
    }
    log.logError("Must be a DSA or RSA key.");
    return false;
}

// No type name is written here, so the blob can be read back only beside its public blob, which
// tells publicKeyBlobsToKey which numbers to expect.
bool SshMessage::keyToPrivateKeyBlob(_zdPublicKey &key, DataBuffer &out, LogBase &log)
{
    LogContextExitor ctx(log, "keyToPrivateKeyBlob");
    out.setSecure(true);
    if (const rsa_key *rsa = key.getRsaKey())
        return packAll({&rsa->d, &rsa->p, &rsa->q, &rsa->qInv}, out);
    if (const dsa_key *dsa = key.getDsaKey())
        return packAll({&dsa->X}, out);
    log.logError("Must be a DSA or RSA key...");
    return false;
}

bool SshMessage::publicKeyBlobsToKey(const DataBuffer &publicBlob, const DataBuffer &privateBlob, bool publicOnly,
                                     _zdPublicKey &key, LogBase &log)
{
    LogContextExitor ctx(log, "publicKeyBlobsToKey");
    // This index serves only to read the name. The readers below get the whole blob and parse it
    // from its start.
    uint32_t idx = 0;
    StringBuffer name;
    if (!parseString(publicBlob, idx, name)) {
        log.logError("Parse failure.");
        key.clearPublicKey();
        return false;
    }
    // Only the two names these blobs describe; an ECDSA or Ed25519 blob is no DSA key.
    bool ok = false;
    if (name.equals("ssh-rsa")) {
        // The key has to exist as this type before getRsaKey is dereferenced on the next line.
        key.createKeyOfType(1);
        ok = readRsa(publicBlob, privateBlob, publicOnly, *key.getRsaKey(), log);
    } else if (name.equals("ssh-dss")) {
        key.createKeyOfType(2);
        ok = readDsa(publicBlob, privateBlob, publicOnly, *key.getDsaKey(), log);
    } else {
        log.logError("Unsupported SSH key type.");
        log.logData("keyType", name.getString());
    }
    // A failure may leave some numbers filled in, so the key is emptied: the caller gets a
    // complete key or none.
    if (!ok)
        key.clearPublicKey();
    return ok;
}
