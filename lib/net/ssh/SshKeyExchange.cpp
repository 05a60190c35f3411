// The four key-exchange methods up to the server's reply, the exchange hash
// H, and the host-key check over it.
#include <cstring>

#include "core/log/LogBase.h"
#include "core/platform/ByteOrder.h"
#include "crypto/curve25519/ZdCurve25519b.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/rng/ZandrelRand.h"
#include "net/socket/SocketParams.h"
#include "net/ssh/SshMessage.h"
#include "net/ssh/SshTransport.h"

namespace {

// Everything except P-384 and P-521 falls through to secp256r1, so this may be called only for an
// ECDH method.
const char *ecdhCurveName(uint32_t kex)
{
    return kex == kSshKexEcdhP384 ? "secp384r1" : kex == kSshKexEcdhP521 ? "secp521r1" : "secp256r1";
}

// SHA-1 is the fallback for any value not listed.
int kexHashId(uint32_t kexHash)
{
    switch (kexHash) {
    case kSshKexHashSha256: return kHashSha256;
    case kSshKexHashSha384: return kHashSha384;
    case kSshKexHashSha512: return kHashSha512;
    default: return kHashSha1;
    }
}

bool isGex(uint32_t kex) { return kex == kSshKexGexSha1 || kex == kSshKexGexSha256; }

} // namespace

// Hashes with the function that belongs to the key-exchange method. Both H and the derived keys
// come from here, so the two always agree on the hash. Callers take an empty out as failure.
void SshTransport::hashOf(const DataBuffer &data, DataBuffer &out) const
{
    out.clearData();
    _zdHash::doHash(data.getData(), data.getSize(), kexHashId(m_kexHash), out);
}

// Turns the outgoing cipher's strength into two sizes: numBits, from which sendDhInit sizes its
// value, and pbits, the group size a group exchange asks for.
void SshTransport::computeDhSizes(uint32_t &numBits, uint32_t &pbits) const
{
    switch (m_nextOutCipher) {
    case kSshAes256Cbc:
    case kSshAes256Ctr:
    case kSshTwofish256Cbc:
    case kSshArcfour256: numBits = 256; break;
    case kSshChachaPoly: numBits = 512; break;
    case kSsh3desCbc: numBits = 192; break;
    default: numBits = 128; break;
    }
    const uint32_t hashBits = m_kexHash == kSshKexHashSha256   ? 256
                              : m_kexHash == kSshKexHashSha384 ? 384
                              : m_kexHash == kSshKexHashSha512 ? 512
                                                               : 160;
    // The strength is capped at the hash length: chacha20-poly1305 starts at 512 and drops to 256
    // with SHA-256, and 3DES drops from 192 to 160 with SHA-1.
    if (numBits > hashBits)
        numBits = hashBits;
    // Doubles from 512 for each further 64 bits of strength: 128 gives 512 << 1 = 1024, 160 gives
    // 512 << 2 = 2048, and 256 gives 512 << 3 = 4096.
    pbits = 512u << ((numBits - 1) / 64);
}

// The group must already be set in m_dh. The type is 30 for the fixed groups and 32 after a group
// exchange; the body has the same form in both cases.
bool SshTransport::sendDhInit(uint32_t type, uint32_t numBits, const char *name, SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(log, "sendDhInit");
    if (numBits == 0 || numBits > 10000) {
        log.logError("Invalid number of bits for e.");
        log.logDataLong("numBits", static_cast<int32_t>(numBits));
        return false;
    }
    // The size passed is eight times numBits, so a strength of 128 asks for 1024.
    if (!m_dh.create_E(8 * numBits, log))
        return false;
    DataBuffer msg;
    msg.setSecure(true);
    msg.appendChar(static_cast<unsigned char>(type));
    SshMessage::packBignum(m_dh.getE(), msg);
    const bool ok = sendMessage(name, nullptr, msg, sp, log);
    log.logData(ok ? "Sent" : "Error_Sending", name);
    return ok;
}

// The private half stays in m_ecdhKey until parseKexReply combines it with the server's point.
bool SshTransport::sendEcDhInit(SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(log, "sendEcDhInit");
    if (!ensurePrngSeeded(log)) {
        log.logError("PRNG initialization failed.");
        return false;
    }
    if (!m_ecdhKey.generateNewKey_ecc(ecdhCurveName(m_kexAlgorithm), &m_prng, log)) {
        log.logError("Failed to generate ECDH key.");
        return false;
    }
    // The encoded point is kept in a member because computeExchangeHash must hash the very bytes
    // that are sent here.
    m_ecdhClientPublic.clearData();
    if (!m_ecdhKey.exportPublicPoint(m_ecdhClientPublic, log)) {
        log.logError("Failed to export ECDH public key.");
        return false;
    }
    DataBuffer msg;
    msg.appendChar(30);
    SshMessage::packDb(m_ecdhClientPublic, msg);
    const bool ok = sendMessage("SSH2_MSG_KEX_ECDH_INIT", nullptr, msg, sp, log);
    log.logData(ok ? "Sent" : "Error_Sending", "SSH2_MSG_KEX_ECDH_INIT");
    return ok;
}

// Keeps both halves of the key pair in members: the private one for the shared secret, the public
// one for the exchange hash.
bool SshTransport::sendCurve25519Init(SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(log, "sendCurve25519Init");
    unsigned char random[32];
    if (!ZandrelRand::genRandomRaw(32, random)) {
        log.logError("Failed to generate 32 random bytes.");
        return false;
    }
    const bool made = _zdCurve25519b::genKeyPair(random, m_x25519Public, m_x25519Private);
    // The random bytes are wiped before the result is looked at, so they are gone on failure too.
    zandrel::crypto::secureZero(random, sizeof random);
    if (!made)
        return false;
    DataBuffer msg;
    msg.appendChar(30);
    SshMessage::packBytes(m_x25519Public, 32, msg);
    return sendMessage("SSH2_MSG_KEX_ECDH_INIT", nullptr, msg, sp, log);
}

// The group of a group exchange: asked for by size, checked against the range asked for.
bool SshTransport::requestGexGroup(uint32_t pbits, SocketParams &sp, LogBase &log)
{
    DataBuffer msg;
    // The old form carries one size, the newer one a minimum, a preferred size and a maximum.
    // computeExchangeHash repeats the same choice and the same numbers, so a change here must be
    // made there as well.
    if (m_oldStyleGexRequest) {
        msg.appendChar(30);
        SshMessage::packUint32(pbits, msg);
    } else {
        // The message names 1024 and 8192 as its limits, so a preferred size outside them would
        // contradict it.
        if (pbits < 1024 || pbits > 8192) {
            log.logError("group bit size is out of range.");
            log.logDataLong("pbits", static_cast<int32_t>(pbits));
            return false;
        }
        msg.appendChar(34);
        SshMessage::packUint32(1024, msg);
        SshMessage::packUint32(pbits, msg);
        SshMessage::packUint32(8192, msg);
    }
    if (log.m_verboseLogging) {
        log.logInfo("Sending KEX_DH_GEX_REQUEST...");
        log.logDataLong("pbits", static_cast<int32_t>(pbits));
    }
    if (!sendMessage("KEX_DH_GEX_REQUEST", nullptr, msg, sp, log)) {
        log.logError("Error sending KEX_DH_GEX_REQUEST message to server");
        return false;
    }
    return true;
}

// KEX_DH_GEX_GROUP: the server's group, then our value in it.
bool SshTransport::acceptGexGroup(const DataBuffer &group, uint32_t numBits, SocketParams &sp, LogBase &log)
{
    // Starts at 1 to step over the message type byte.
    uint32_t idx = 1;
    ZandrelBignum p, g;
    if (!SshMessage::parseBignum(group, idx, p, log) || !SshMessage::parseBignum(group, idx, g, log)) {
        log.logError("Failed to parse KEX_DH_GEX_GROUP.");
        return false;
    }
    // The size is tested before setPG and before any value of ours is made in the group. Being
    // 1024 to 8192 bits is enough; p need not have the preferred size.
    if (p.bitCount() < 1024 || p.bitCount() > 8192 || !m_dh.setPG(p, g)) {
        log.logError("The server's group is outside the range asked for or not a valid group.");
        log.logDataLong("groupBits", static_cast<int32_t>(p.bitCount()));
        return false;
    }
    log.logInfo("Received GEX Group.");
    return sendDhInit(32, numBits, "SSH2_MSG_KEX_DH_GEX_INIT", sp, log);
}

// Reads the host key, the server's public value and the signature, in that order, and computes the
// shared secret on the way. The results stay in members for computeExchangeHash, packSharedSecret
// and the host-key check.
bool SshTransport::parseKexReply(const DataBuffer &reply, LogBase &log)
{
    uint32_t idx = 1;
    // A re-key uses the same members again, so what the last exchange left is dropped first.
    m_hostKey.clearData();
    m_sigH.clearData();
    if (!SshMessage::parseBinaryString(reply, idx, m_hostKey, log)) {
        log.logError("Failed to parse server host key.");
        return false;
    }
    if (m_kexAlgorithm == kSshKexCurve25519) {
        DataBuffer q;
        // The exact length matters because the memcpy below copies 32 bytes.
        if (!SshMessage::parseBinaryString(reply, idx, q, log) || q.getSize() != 32) {
            log.logError("Invalid server public key.");
            return false;
        }
        std::memcpy(m_x25519ServerPublic, q.getData(), 32);
        if (!_zdCurve25519b::sharedSecret(m_x25519Private, m_x25519ServerPublic, m_x25519Secret, log)) {
            log.logError("Invalid shared secret.");
            return false;
        }
    } else if (m_kexAlgorithm == kSshKexEcdhP256 || m_kexAlgorithm == kSshKexEcdhP384 ||
               m_kexAlgorithm == kSshKexEcdhP521) {
        m_ecdhServerPublic.clearData();
        // The raw point is kept besides being loaded as a key, since the exchange hash needs it
        // exactly as it arrived.
        if (!SshMessage::parseBinaryString(reply, idx, m_ecdhServerPublic, log) || m_ecdhServerPublic.isEmpty()) {
            log.logError("Invalid server public key.");
            return false;
        }
        _zdEccKey server;
        if (!server.loadSshPubKey(ecdhCurveName(m_kexAlgorithm), m_ecdhServerPublic, log)) {
            log.logError("Failed to load SSH server's ECDH KEX public key.");
            return false;
        }
        m_ecdhSecret.clearData();
        if (!m_ecdhKey.sharedSecret(server, m_ecdhSecret, log)) {
            log.logError("Failed to generate the ECDH shared secret.");
            return false;
        }
    } else {
        if (!SshMessage::parseBignum(reply, idx, m_dhServerValue, log)) {
            log.logError("Failed to parse F.");
            return false;
        }
        // Works with the group and the private value that sendDhInit used, so m_dh must not change
        // between the two.
        if (!m_dh.computeSharedSecret(m_dhServerValue)) {
            log.logError("Failed to find K.");
            return false;
        }
    }
    if (!SshMessage::parseBinaryString(reply, idx, m_sigH, log)) {
        log.logError("Failed to parse server host key.");
        return false;
    }
    return true;
}

// K goes out as an mpint whichever method made it, although the elliptic-curve secrets are held as
// raw bytes. The exchange hash and deriveKey both call this and so use the same encoding.
void SshTransport::packSharedSecret(DataBuffer &out) const
{
    if (m_kexAlgorithm == kSshKexCurve25519)
        SshMessage::packMpintBytes(m_x25519Secret, 32, out);
    else if (m_kexAlgorithm == kSshKexEcdhP256 || m_kexAlgorithm == kSshKexEcdhP384 ||
             m_kexAlgorithm == kSshKexEcdhP521)
        SshMessage::packMpintBytes(m_ecdhSecret.getData(), m_ecdhSecret.getSize(), out);
    else
        SshMessage::packBignum(m_dh.getK(), out);
}

// The server hashes the same fields and signs the result, so the order and encoding of each field
// are fixed. A single differing byte makes the host-key check fail. parseKexReply must have run
// before, as it supplies the host key, the server's value and K.
bool SshTransport::computeExchangeHash(uint32_t replyType, uint32_t pbits, LogBase &log)
{
    LogContextExitor ctx(log, "computeExchangeHash", log.m_verboseLogging);
    DataBuffer h;
    h.setSecure(true);
    SshMessage::packSb(m_clientVersion, h);
    SshMessage::packSb(m_serverVersion, h);
    SshMessage::packDb(m_clientKexInit, h);
    SshMessage::packDb(m_serverKexInit, h);
    SshMessage::packDb(m_hostKey, h);
    // The elliptic-curve public values go in as strings, the Diffie-Hellman values below as
    // mpints.
    if (m_kexAlgorithm == kSshKexCurve25519) {
        SshMessage::packBytes(m_x25519Public, 32, h);
        SshMessage::packBytes(m_x25519ServerPublic, 32, h);
    } else if (m_kexAlgorithm == kSshKexEcdhP256 || m_kexAlgorithm == kSshKexEcdhP384 ||
               m_kexAlgorithm == kSshKexEcdhP521) {
        SshMessage::packDb(m_ecdhClientPublic, h);
        SshMessage::packDb(m_ecdhServerPublic, h);
    } else {
        // Reply type 33 marks a group exchange. Its requested sizes and the group itself are then
        // part of H, ahead of the two public values, while a fixed group is left out.
        if (replyType == 33) {
            if (!m_oldStyleGexRequest)
                SshMessage::packUint32(1024, h);
            // This must be the size sent in the request, which is why startKexMethod stores it in
            // m_kexPbits. The old form hashes this number without the two limits, as it was sent.
            SshMessage::packUint32(pbits, h);
            if (!m_oldStyleGexRequest)
                SshMessage::packUint32(8192, h);
            DataBuffer p, g, e;
            if (!m_dh.getParams(p, g, e))
                return false;
            SshMessage::packMpintBytes(p.getData(), p.getSize(), h);
            SshMessage::packMpintBytes(g.getData(), g.getSize(), h);
        }
        SshMessage::packBignum(m_dh.getE(), h);
        SshMessage::packBignum(m_dhServerValue, h);
    }
    packSharedSecret(h);
    hashOf(h, m_exchangeHash);
    return !m_exchangeHash.isEmpty();
}

// Picks the sizes and the reply type, then sends the first message of the method. For a group
// exchange that is only the request; our public value follows in acceptGexGroup.
bool SshTransport::startKexMethod(SocketParams &sp, LogBase &log)
{
    m_kexNumBits = m_kexPbits = 0;
    computeDhSizes(m_kexNumBits, m_kexPbits);
    if (log.m_verboseLogging || m_isRekey) {
        log.logDataLong("numBits", static_cast<int32_t>(m_kexNumBits));
        log.logDataLong("pbits", static_cast<int32_t>(m_kexPbits));
    }
    // A group exchange ends with 33, the other methods with 31. In a group exchange 31 is the
    // server's group, so the same number means different things in different methods.
    m_kexReplyType = isGex(m_kexAlgorithm) ? 33 : 31;
    // The set-up names the method in verbose mode; a re-key names the groups always, without the period.
    const auto usingLine = [&](const char *text, bool rekeyAlways) {
        const bool plain = m_isRekey && rekeyAlways;
        if (!plain && !log.m_verboseLogging)
            return;
        StringBuffer line(text);
        if (!plain)
            line.append(".");
        log.logInfo(line.getString());
    };
    switch (m_kexAlgorithm) {
    case kSshKexGroup1:
    case kSshKexGroup14:
        usingLine(m_kexAlgorithm == kSshKexGroup1 ? "Using Oakley Group 2" : "Using Oakley Group 14", true);
        // The method called group1 uses Oakley Group 2, hence the 2 here.
        return m_dh.setStandardGroup(m_kexAlgorithm == kSshKexGroup1 ? 2 : 14, log) &&
               sendDhInit(30, m_kexNumBits, "SSH_MSG_KEXDH_INIT", sp, log);
    case kSshKexGexSha1:
    case kSshKexGexSha256: usingLine("Using GEX Group", true); return requestGexGroup(m_kexPbits, sp, log);
    case kSshKexCurve25519: usingLine("Using Curve25519", false); return sendCurve25519Init(sp, log);
    case kSshKexEcdhP256:
    case kSshKexEcdhP384:
    case kSshKexEcdhP521: usingLine("Using ECDH", false); return sendEcDhInit(sp, log);
    default:
        log.logInfo(m_isRekey ? "Unexpected key exchange algorithm!" : "Unexpected key exchange algorithm.");
        return false;
    }
}

// The server's reply: H, the host-key check over it, the six keys.
bool SshTransport::acceptKexReply(const DataBuffer &reply, SocketParams &sp, LogBase &log)
{
    // The hash needs the members that the parser fills, so the order of the two calls is fixed.
    if (!parseKexReply(reply, log) || !computeExchangeHash(m_kexReplyType, m_kexPbits, log))
        return failExchange(3, "Key exchange failed", sp, log);
    // The first H stays the session id for the whole connection. A re-key finds it set and leaves
    // it, so its keys are derived from a new H and the old id.
    if (m_sessionId.isEmpty())
        m_sessionId.appendDb(m_exchangeHash);
    // Nothing of the user's goes out before the host key has passed.
    if (!verifyHostKey(log))
        return failExchange(9, "Host key not verifiable", sp, log);
    // The six keys are only prepared here; installNewKeys puts them in force.
    if (!deriveAllKeys(log))
        return failExchange(3, "Key derivation failed", sp, log);
    return true;
}

// A key-exchange message of the set-up, read past IGNORE and DEBUG, of the type expected.
bool SshTransport::readKexMessage(uint32_t expected, DataBuffer &msg, const char *tag, const char *error,
                                  const char *unexpected, SocketParams &sp, LogBase &log)
{
    if (!readSkippingIgnore(msg, tag, error, sp, log))
        return false;
    if (msg.firstByte() == expected)
        return true;
    StringBuffer want, got;
    sshMsgTypeName(expected, want);
    sshMsgTypeName(msg.firstByte(), got);
    log.logError(unexpected);
    // For the group message the error text already names what was expected, so the extra line is
    // left out.
    if (expected != 31 || !isGex(m_kexAlgorithm))
        log.logDataSb("expected", want);
    log.logDataSb("msgType", got);
    return failExchange(2, "Unexpected message", sp, log);
}

// Runs one exchange as a blocking sequence: first message, for a group exchange one more round
// trip, then the reply with its checks.
bool SshTransport::runKeyExchange(SocketParams &sp, LogBase &log)
{
    if (!startKexMethod(sp, log))
        return failExchange(3, "Key exchange failed", sp, log);
    DataBuffer msg;
    // The group has to arrive before our public value can be made, and acceptGexGroup sends that
    // value.
    if (isGex(m_kexAlgorithm)) {
        if (!readKexMessage(31, msg, "sshDhGex", "Failed to read KEX_DH_GEX_REQUEST response",
                            "Unexpected message received.  Expected KEX_DH_GEX_GROUP/KEXDH_REPLY.", sp, log))
            return false;
        if (!acceptGexGroup(msg, m_kexNumBits, sp, log))
            return failExchange(3, "Key exchange failed", sp, log);
    }
    return readKexMessage(m_kexReplyType, msg, "sshKexInitResponse", "Failed to read KEX init response",
                          "Unexpected message received.", sp, log) &&
           acceptKexReply(msg, sp, log);
}
