// The client KEXINIT with its per-server adjustments, the server's KEXINIT
// and the choice of algorithms, where the client's order wins.
#include <strings.h>

#include <algorithm>
#include <string>

#include "core/log/LogBase.h"
#include "crypto/rng/ZandrelRand.h"
#include "net/socket/SocketParams.h"
#include "net/ssh/SshMessage.h"
#include "net/ssh/SshTransport.h"

namespace {

// Strongest first everywhere: the server takes the first of ours it supports.
const char *kDefaultKex = "curve25519-sha256,curve25519-sha256@libssh.org,ecdh-sha2-nistp521,ecdh-sha2-nistp384,"
                          "ecdh-sha2-nistp256,diffie-hellman-group-exchange-sha256,diffie-hellman-group14-sha256,"
                          "diffie-hellman-group14-sha1,diffie-hellman-group-exchange-sha1,diffie-hellman-group1-sha1";
// The same ten methods as in the default list, with both group14 methods moved ahead of group
// exchange. build_kexInit picks it by the server's version text.
const char *kGroup14FirstKex = "curve25519-sha256,curve25519-sha256@libssh.org,ecdh-sha2-nistp521,ecdh-sha2-nistp384,"
                               "ecdh-sha2-nistp256,diffie-hellman-group14-sha256,diffie-hellman-group14-sha1,"
                               "diffie-hellman-group-exchange-sha256,diffie-hellman-group-exchange-sha1,"
                               "diffie-hellman-group1-sha1";
// Said in the first KEXINIT only: we take EXT_INFO, and we keep the strict exchange.
const char *kFirstKexSignals = ",ext-info-c,kex-strict-c-v00@openssh.com";
// Both host key lists hold the same six names and differ only in order, so the RSA preference
// never takes an algorithm away.
const char *kDefaultHostKeys = "ssh-ed25519,ecdsa-sha2-nistp256,rsa-sha2-512,rsa-sha2-256,ssh-rsa,ssh-dss";
const char *kRsaFirstHostKeys = "rsa-sha2-512,rsa-sha2-256,ssh-rsa,ssh-ed25519,ecdsa-sha2-nistp256,ssh-dss";
const char *kDefaultCiphers = "chacha20-poly1305@openssh.com,aes256-ctr,aes192-ctr,aes128-ctr,aes256-cbc,aes192-cbc,"
                              "aes128-cbc,twofish256-cbc,twofish128-cbc,3des-cbc,blowfish-cbc,arcfour256,arcfour128";
// By compression code.
const char *const kCompressionNames[] = {"none", "zlib", "zlib@openssh.com"};
// No "none": a server must not be able to choose unauthenticated packets.
const char *kMacs = "hmac-sha2-256,hmac-sha2-512,hmac-sha1,hmac-ripemd160,hmac-sha1-96,hmac-md5";

// The hash has its own column because the method code doesn't determine it: group14 appears with
// SHA-256 and with SHA-1. A method added to the lists above needs a row here, or choosing it ends
// in an error.
const struct {
    const char *name;
    uint32_t code, hash;
} kKexTable[] = {{"curve25519-sha256", kSshKexCurve25519, kSshKexHashSha256},
                 {"curve25519-sha256@libssh.org", kSshKexCurve25519, kSshKexHashSha256},
                 {"ecdh-sha2-nistp256", kSshKexEcdhP256, kSshKexHashSha256},
                 {"ecdh-sha2-nistp384", kSshKexEcdhP384, kSshKexHashSha384},
                 {"ecdh-sha2-nistp521", kSshKexEcdhP521, kSshKexHashSha512},
                 {"diffie-hellman-group-exchange-sha256", kSshKexGexSha256, kSshKexHashSha256},
                 {"diffie-hellman-group-exchange-sha1", kSshKexGexSha1, kSshKexHashSha1},
                 {"diffie-hellman-group14-sha256", kSshKexGroup14, kSshKexHashSha256},
                 {"diffie-hellman-group14-sha1", kSshKexGroup14, kSshKexHashSha1},
                 {"diffie-hellman-group1-sha1", kSshKexGroup1, kSshKexHashSha1}};

// This turns the agreed name into the code that SshHostKeySignature::verify switches on.
const struct {
    const char *name;
    uint32_t code;
} kHostKeyTable[] = {{"ssh-rsa", kSshHostKeyRsa},
                     {"ssh-dss", kSshHostKeyDss},
                     {"ecdsa-sha2-nistp256", kSshHostKeyEcdsaP256},
                     {"ssh-ed25519", kSshHostKeyEd25519},
                     {"rsa-sha2-256", kSshHostKeyRsaSha256},
                     {"rsa-sha2-512", kSshHostKeyRsaSha512}};

// The row of the first of the client's names that the server offers too;
// null with common set when that name has no row.
template <class Row, size_t N>
const Row *firstCommon(const std::vector<std::string> &client, const std::vector<std::string> &server,
                       const Row (&table)[N], std::string &common)
{
    // The outer loop runs over the client's names, so the client's order decides. If the client
    // has A,B and the server B,A, the result is A.
    for (const std::string &name : client) {
        if (!SshTransport::nameInList(name.c_str(), server))
            continue;
        // common is set before the table is searched. The callers use it to tell an agreed name
        // without a row from no agreement at all, where it stays empty.
        common = name;
        for (const Row &row : table)
            if (name == row.name)
                return &row;
        // The search stops here and doesn't try the next name. The server settles on the same
        // first common name, so going on would leave the two sides with different algorithms.
        return nullptr;
    }
    return nullptr;
}

void packList(const char *text, DataBuffer &out) { SshMessage::packString(text, out); }

// The key type whose signatures a host-key algorithm makes.
std::string keyTypeOf(const std::string &algorithm)
{
    // The rfind from position 0 is a prefix test. "rsa-sha2-512" and "rsa-sha2-256" both become
    // "ssh-rsa", and other names are their own key type.
    return algorithm.rfind("rsa-sha2-", 0) == 0 ? "ssh-rsa" : algorithm;
}

// The algorithms of the known key types first, each part in its own order.
std::vector<std::string> knownTypesFirst(std::vector<std::string> algorithms, const std::vector<std::string> &known)
{
    // Nothing is dropped, only moved. With "ssh-rsa" known, the default list becomes rsa-sha2-512,
    // rsa-sha2-256, ssh-rsa, ssh-ed25519, ecdsa-sha2-nistp256, ssh-dss. With no known types it
    // stays as it was.
    std::stable_partition(algorithms.begin(), algorithms.end(), [&](const std::string &a) {
        return std::find(known.begin(), known.end(), keyTypeOf(a)) != known.end();
    });
    return algorithms;
}

} // namespace

// Case is ignored here, but the table lookups compare exactly. That works because the callers go
// on with the client's own spelling of the name, not the server's.
bool SshTransport::nameInList(const char *name, const std::vector<std::string> &list)
{
    for (const std::string &n : list)
        if (strcasecmp(n.c_str(), name) == 0)
            return true;
    return false;
}

bool SshTransport::build_kexInit(DataBuffer &out, LogBase &log)
{
    LogContextExitor ctx(log, "build_kexInit");
    out.clearData();
    // 20 is the message number of KEXINIT, and the 16 random bytes after it are the cookie. The
    // fields that follow have no tags, so the order of the pack calls is the format.
    out.appendChar(20);
    if (!ZandrelRand::genRandomBytes(16, out))
        return false;
    const StringBuffer &v = m_serverVersion;
    // The server's version text must already be stored when this runs, since the adjustments for
    // particular servers are found by substring.
    const bool group14First =
        v.containsSubstring("Cleo") || v.containsSubstring("wodFTPD 3") || v.containsSubstring("SSHD-CORE-0");
    std::string kex = group14First ? kGroup14FirstKex : kDefaultKex;
    // The session id is still empty only before the first exchange has finished. The signals stand
    // last, so they can match only when no real method does, and having no row in kKexTable they
    // can't be chosen.
    if (m_sessionId.isEmpty())
        kex += kFirstKexSignals;
    // The list is kept exactly as sent, since chooseKexAlgorithm must later choose from what the
    // server was offered.
    m_kexAlgorithms = SshMessage::splitNameList(kex.c_str());
    packList(kex.c_str(), out);

    if (log.m_verboseLogging)
        log.logDataLong("preferRsaHostKeyAlgorithm", m_preferRsaHostKeyAlgorithm);
    // As OpenSSH does: a host known by some key types is asked for those first.
    m_hostKeyAlgorithms = knownTypesFirst(
        SshMessage::splitNameList(m_preferRsaHostKeyAlgorithm ? kRsaFirstHostKeys : kDefaultHostKeys),
        m_hostKeyPolicy.knownKeyTypes(m_hostname.getString(), m_port, log));
    // The list is sent in its rearranged order. Sending the original order instead could make the
    // server choose a different algorithm from choose_hostkey_algorithm.
    packList(SshMessage::joinNameList(m_hostKeyAlgorithms).c_str(), out);

    const char *ciphers;
    // The first condition that holds decides: a forced list wins over the server-specific one, and
    // that one over the CTR preference.
    if (!m_forcedCipherList.isEmpty())
        ciphers = m_forcedCipherList.getUtf8();
    else if (v.containsSubstring("wodFTPD 2.1.4"))
        ciphers = "aes128-cbc,twofish128-cbc,blowfish-cbc,3des-cbc,arcfour128,arcfour256";
    else if (!m_ctrCiphersFirst)
        ciphers = "chacha20-poly1305@openssh.com,aes128-cbc,aes256-cbc,aes192-cbc,twofish256-cbc,twofish128-cbc,"
                  "blowfish-cbc,3des-cbc,arcfour128,arcfour256,aes128-ctr,aes256-ctr,aes192-ctr";
    else
        ciphers = kDefaultCiphers;
    m_cipherAlgorithms = SshMessage::splitNameList(ciphers);
    // The list goes out twice, for client to server and for server to client. As both are equal,
    // the one stored list serves both calls of chooseCipher.
    packList(ciphers, out);
    packList(ciphers, out);
    packList(kMacs, out);
    packList(kMacs, out);
    // This changes the member and not a local copy, so compression stays off for later KEXINITs as
    // well unless it is set again.
    if (v.containsSubstring("S-Filer Portal Server version 4"))
        m_compressionAllowed = false;
    // Compression only when the caller asks for it first; a server that has no "none" may still choose it.
    const char *compression = !m_compressionAllowed    ? "none"
                              : m_compressionPreferred ? "zlib@openssh.com,zlib,none"
                                                       : "none,zlib@openssh.com,zlib";
    m_compressionAlgorithms = SshMessage::splitNameList(compression);
    packList(compression, out);
    packList(compression, out);
    // The two language lists are empty, but their places must be filled for the server to find the
    // fields after them.
    packList("", out);
    packList("", out);
    // False says that no guessed key exchange packet follows this message. The zero after it is
    // the reserved field that ends KEXINIT.
    SshMessage::packBool(false, out);
    SshMessage::packUint32(0, out);
    return true;
}

bool SshTransport::sendKexInit(SocketParams &sp, LogBase &log)
{
    // The payload is built into a member because its exact bytes are needed again: both KEXINIT
    // payloads are part of what the exchange hash covers.
    if (!build_kexInit(m_clientKexInit, log))
        return false;
    if (sendMessage("KEXINIT", nullptr, m_clientKexInit, sp, log)) {
        // Set only after the message has gone out, so a failed send leaves it as it was. Once
        // KEXINIT is sent, the protocol allows no ordinary traffic until the new keys are in use.
        m_holdBack = true;
        return true;
    }
    log.logError("Error sending KEXINIT message to server");
    return false;
}

bool SshTransport::chooseCipher(uint32_t &id, const std::vector<std::string> &server, LogBase &log)
{
    // A failure leaves 0 here, and processServerKexInit still uses the id to look up a name
    // afterwards.
    id = 0;
    for (const std::string &name : m_cipherAlgorithms) {
        if (!nameInList(name.c_str(), server))
            continue;
        // A forced cipher list can bring in names of the caller's choosing, so an agreed name may
        // have no entry. As in firstCommon, this is a failure and not a reason to try the next
        // name.
        const SshCipherInfo *info = SshAlgorithms::cipherByName(name.c_str());
        // An unknown name must not become "no encryption".
        if (!info || info->id == kSshCipherNone) {
            log.logData("unrecognizedCryptAlg", name.c_str());
            return false;
        }
        id = info->id;
        return true;
    }
    log.logError("No matching crypt algorithms supported.");
    return false;
}

bool SshTransport::chooseMac(uint32_t &id, const std::vector<std::string> &server, LogBase &)
{
    // The list is split from the same constant that build_kexInit sends, so offer and choice can't
    // drift apart. On failure id is not touched, and the caller must have set it beforehand.
    for (const std::string &name : SshMessage::splitNameList(kMacs)) {
        if (nameInList(name.c_str(), server)) {
            // The result is used without a null test, so each name in kMacs must be one that
            // macByName knows.
            id = SshAlgorithms::macByName(name.c_str())->id;
            return true;
        }
    }
    return false;
}

bool SshTransport::chooseCompression(uint32_t &id, const std::vector<std::string> &server, LogBase &)
{
    for (const std::string &name : m_compressionAlgorithms) {
        if (!nameInList(name.c_str(), server))
            continue;
        // The position in kCompressionNames is the code. "none" is a normal success with code 0.
        // If the client offers only "none" and the server only "zlib", nothing matches and the
        // negotiation fails.
        for (uint32_t code = 0; code < 3; ++code)
            if (name == kCompressionNames[code])
                id = code;
        return true;
    }
    id = kSshCompressNone;
    return false;
}

bool SshTransport::chooseKexAlgorithm(const std::vector<std::string> &server, LogBase &log)
{
    std::string common;
    if (const auto *row = firstCommon(m_kexAlgorithms, server, kKexTable, common)) {
        // Code and hash are taken from the same row and must be set together, as the code alone
        // doesn't say which hash the exchange uses.
        m_kexAlgorithm = row->code;
        m_kexHash = row->hash;
        log.logData("ChosenKexAlgorithm", row->name);
        return true;
    }
    // A non-empty common means both sides have the name but the table doesn't. When it is empty,
    // the caller's own message is the only one logged.
    if (!common.empty()) {
        log.logError("Unsupported KEX algorithm.");
        log.logData("kexAlg", common.c_str());
    }
    return false;
}

bool SshTransport::choose_hostkey_algorithm(const std::vector<std::string> &server, LogBase &log)
{
    LogContextExitor ctx(log, "choose_hostkey_algorithm");
    std::string common;
    if (const auto *row = firstCommon(m_hostKeyAlgorithms, server, kHostKeyTable, common)) {
        m_hostKeyAlgorithm = row->code;
        log.logData("ChosenHostKeyAlgorithm", row->name);
        return true;
    }
    if (!common.empty()) {
        log.logError("Unsupported host key algorithm.");
        log.logData("hostKeyAlg", common.c_str());
    }
    return false;
}

bool SshTransport::processServerKexInit(const DataBuffer &payload, LogBase &log)
{
    LogContextExitor ctx(log, "processServerKexInit");
    // The payload is kept byte for byte as received, because the exchange hash covers these bytes
    // and not the parsed lists.
    m_serverKexInit.clearData();
    m_serverKexInit.appendDb(payload);
    uint32_t idx = 0;
    unsigned char type = 0;
    if (!SshMessage::parseByte(payload, idx, type) || type != 20) {
        StringBuffer name;
        sshMsgTypeName(type, name);
        log.logError("Unexpected message received.  Expected KEXINIT.");
        log.logDataSb("msgType", name);
        return false;
    }
    // The names follow the order of the lists in the message. The indexes used below rest on it: 0
    // and 1 for key exchange and host key, then pairs for cipher, MAC, compression and language,
    // client to server first.
    static const char *const kListNames[10] = {"KeyExchangeAlgs", "HostKeyAlgs", "EncCS",  "EncSC",  "MacCS",
                                               "MacSC",           "CompCS",      "CompSC", "LangCS", "LangSC"};
    // There are eight entries for ten lists, so the language lists are not traced, and the i < 8
    // test below keeps the index in range.
    static const char *const kTraceNames[8] = {"Key Algorithms: ", "Host Key Algorithms: ", "Out Encryption: ",
                                               "In Encryption: ",  "Out MAC: ",             "In MAC: ",
                                               "Out Compress: ",   "In Compress: "};
    std::vector<std::string> lists[10];
    DataBuffer cookie;
    bool follows = false;
    bool ok = SshMessage::parseBytes(payload, idx, 16, cookie);
    // The loop ends at the first list that can't be read, and ok then carries the failure to the
    // check after it.
    for (int i = 0; ok && i < 10; ++i) {
        StringBuffer text;
        ok = SshMessage::parseString(payload, idx, text);
        if (!ok)
            break;
        lists[i] = SshMessage::splitNameList(text.getString());
        if (i < 8) {
            StringBuffer line(text.getString());
            line.append("\r\n");
            trace("TRAN* ", kTraceNames[i], line.getString());
        }
        LogContextExitor listCtx(log, kListNames[i]);
        for (const std::string &n : lists[i])
            log.logData("algorithm", n.c_str());
    }
    if (!ok || !SshMessage::parseBool(payload, idx, follows)) {
        log.logError("Error in KEXINIT message from server");
        return false;
    }
    // Only the first exchange decides; a later KEXINIT's list does not count.
    if (m_sessionId.isEmpty()) {
        // The server puts its strict marker among its key exchange methods. It is a signal and not
        // a method, so it is looked for by name and never chosen.
        m_strictKex = nameInList("kex-strict-s-v00@openssh.com", lists[0]);
        if (m_strictKex)
            log.logInfo("The server keeps the strict key exchange.");
    }
    // All six are reset before choosing, so that nothing from an earlier exchange remains.
    // chooseMac relies on it, since it leaves its id alone when nothing matches.
    m_nextInCipher = m_nextOutCipher = m_nextInMac = m_nextOutMac = 0;
    m_nextInCompression = m_nextOutCompression = 0;
    bool all = true;
    // A failed choice doesn't end the negotiation; it only turns all to false. If the incoming
    // cipher fails, the other choices are still made and logged, so one attempt shows each
    // mismatch.
    const auto choose = [&](bool chosen, const char *tag, const char *name, const char *error) {
        if (chosen)
            log.logData(tag, name);
        else
            log.logError(error);
        all = all && chosen;
    };
    // The choice is made in its own statement because the order in which arguments are evaluated
    // is not fixed. Inside the choose call, the name could be looked up before the id was set.
    // List 3 is server to client, so it is the incoming side.
    bool c = chooseCipher(m_nextInCipher, lists[3], log);
    choose(c, "ChosenIncomingEncryption", SshAlgorithms::cipher(m_nextInCipher)->name,
           "Unable to agree upon server-to-client encryption algorithm.");
    c = chooseCipher(m_nextOutCipher, lists[2], log);
    choose(c, "ChosenOutgoingEncryptoin", SshAlgorithms::cipher(m_nextOutCipher)->name,
           "Unable to agree upon client-to-server encryption algorithm.");
    c = chooseMac(m_nextInMac, lists[5], log);
    choose(c, "ChosenIncomingMac", SshAlgorithms::mac(m_nextInMac)->name,
           "Unable to agree upon server-to-client MAC algorithm.");
    c = chooseMac(m_nextOutMac, lists[4], log);
    choose(c, "ChosenOutgoingMac", SshAlgorithms::mac(m_nextOutMac)->name,
           "Unable to agree upon client-to-server MAC algorithm.");
    c = chooseCompression(m_nextInCompression, lists[7], log);
    choose(c, "ChosenIncomingCompression", kCompressionNames[m_nextInCompression],
           "Unable to agree upon server-to-client compression algorithm.");
    c = chooseCompression(m_nextOutCompression, lists[6], log);
    choose(c, "ChosenOutgoingCompression", kCompressionNames[m_nextOutCompression],
           "Unable to agree upon client-to-server compression algorithm.");
    c = chooseKexAlgorithm(lists[0], log);
    if (!c)
        log.logError("Unable to agree upon key exchange algorithm.");
    // The result must be folded into all before c is used again for the host key, or a failed key
    // exchange choice would be lost.
    all = all && c;
    c = choose_hostkey_algorithm(lists[1], log);
    if (!c)
        log.logError("Unable to agree upon host key algorithm.");
    // True only when all eight choices succeeded. On false some of the members already hold new
    // values, so the caller must not go on with them.
    return all && c;
}
