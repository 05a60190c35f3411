// Generating and reading the three NTLMSSP messages (MS-NLMP 2.2.1): TYPE1
// negotiate, TYPE2 challenge and TYPE3 authenticate. Every field read from a
// peer's message is bounds-checked against the message's length.
#include "http/auth/ClsNtlm.h"

#include <cstring>

#include "core/strings/CStrings.h"
#include "crypto/rng/ZandrelRand.h"
#include "text/EncodingConvert.h"

namespace {

constexpr uint32_t kType1MinBytes = 32;
constexpr uint32_t kType2Padding = 48;
constexpr uint32_t kType3MinBytes = 64;
constexpr uint32_t kLetteredFlags = 0xE2DFBEF7;

void appendHeader(DataBuffer &msg, uint32_t type)
{
    msg.append("NTLMSSP", 8); // with its terminating zero byte
    msg.appendUint32Le(type);
}

bool hasSignature(const DataBuffer &msg) { return msg.getSize() >= 8 && std::memcmp(msg.getData(), "NTLMSSP", 7) == 0; }

uint32_t uint32At(const DataBuffer &msg, uint32_t pos) { return loadUint32(true, msg.getData() + pos); }

void logFlags(LogBase &log, const char *tag, uint32_t flags)
{
    StringBuffer text("0x");
    text.appendHex(flags, true, 8);
    log.logDataSb(tag, text);
}

// A string field of a TYPE3 in the OEM code page.
bool getOemField(const DataBuffer &msg, uint32_t pos, int32_t codePage, XString &out, LogBase &log)
{
    out.clear();
    DataBuffer bytes;
    if (!ClsNtlm::getBufferField(msg.getData(), msg.getSize(), pos, bytes))
        return false;
    DataBuffer utf8;
    EncodingConvert conv;
    conv.EncConvert(codePage, 65001, bytes.getData(), bytes.getSize(), utf8, log);
    return out.setFromUtf8N(reinterpret_cast<const char *>(utf8.getData()), utf8.getSize());
}

// Walks the AV pairs; a pair that claims more bytes than remain ends the walk.
void readAvPairs(const DataBuffer &info, XString &nbComputer, XString &nbDomain, XString &dnsComputer,
                 XString &dnsDomain)
{
    XString *const targets[5] = {nullptr, &nbComputer, &nbDomain, &dnsComputer, &dnsDomain};
    const unsigned char *p = info.getData();
    const uint32_t n = info.getSize();
    uint32_t at = 0;
    while (n - at >= 4) {
        const uint32_t id = loadUint16(true, p + at);
        const uint32_t length = loadUint16(true, p + at + 2);
        if (id == 0 || length > n - at - 4)
            return;
        if (id < 5) {
            DataBuffer value;
            value.append(p + at + 4, length);
            StringBuffer utf8;
            value.utf16LeToUtf8Sb(utf8);
            targets[id]->setFromSbUtf8(utf8);
        }
        at += 4 + length;
    }
}

} // namespace

bool ClsNtlm::decodeMessage(XString &text, DataBuffer &out, LogBase &log) { return decodeString(text, out, false, log); }

bool ClsNtlm::encodeMessage(const DataBuffer &msg, XString &out, LogBase &log)
{
    return encodeBinary(msg, out, false, log);
}

// The preset challenge when it holds exactly 8 bytes, else 8 random bytes.
bool ClsNtlm::pickChallenge(const DataBuffer &preset, DataBuffer &out, LogBase &log)
{
    out.clearData();
    if (preset.getSize() == 8)
        return out.appendDb(preset);
    return ZandrelRand::genRandomBytesLogged(8, out, log);
}

bool ClsNtlm::genType1(XString &out, LogBase &log)
{
    out.clear();
    setFlagLetter('K', !m_domain.isEmpty(), m_flags);
    setFlagLetter('L', !m_workstation.isEmpty(), m_flags);
    logFlags(log, "t1_flags", m_flags);

    DataBuffer msg;
    appendHeader(msg, 1);
    msg.appendUint32Le(m_flags);
    msg.appendCharN(0, 16);
    if (m_flags & kFlagVersion)
        appendVersion(msg);
    const StringBuffer &domain = m_domain.getAnsiSb();
    setSecurityBuffer(msg, 16, domain.isEmpty() ? 0 : msg.getSize(), domain.getSize());
    msg.append(domain.getString(), domain.getSize());
    const StringBuffer &workstation = m_workstation.getAnsiSb();
    setSecurityBuffer(msg, 24, workstation.isEmpty() ? 0 : msg.getSize(), workstation.getSize());
    msg.append(workstation.getString(), workstation.getSize());
    return encodeMessage(msg, out, log);
}

bool ClsNtlm::genType2(XString &type1, XString &out, LogBase &log)
{
    out.clear();
    uint32_t type1Flags = 0;
    XString domain;
    XString workstation;
    if (!parseType1(type1, type1Flags, domain, workstation, log)) {
        log.logError("Invalid Type1 NTLM input message.");
        return false;
    }
    if ((type1Flags & kFlagRequestTarget) && m_targetName.isEmpty()) {
        log.logError("Negotiate message requires that a target name be supplied.");
        return false;
    }
    DataBuffer msg;
    appendHeader(msg, 2);
    msg.appendCharN(0, 8);
    msg.appendUint32Le(m_flags);
    DataBuffer challenge;
    if (!pickChallenge(m_serverChallenge, challenge, log))
        return false;
    msg.appendDb(challenge);
    msg.appendCharN(0, 16);
    if (m_flags & kFlagVersion)
        appendVersion(msg);

    if (!m_targetName.isEmpty()) {
        const uint32_t at = msg.getSize();
        uint32_t length;
        if (m_flags & kFlagUnicode) {
            length = appendStringField(m_targetName, msg, kFlagUnicode);
        } else {
            const StringBuffer &ansi = m_targetName.getAnsiSb();
            msg.append(ansi.getString(), ansi.getSize());
            length = ansi.getSize();
            m_flags |= kFlagOem;
        }
        setSecurityBuffer(msg, 12, at, length);
    }
    const bool anyName = !m_netBiosComputerName.isEmpty() || !m_netBiosDomainName.isEmpty() ||
                         !m_dnsComputerName.isEmpty() || !m_dnsDomainName.isEmpty();
    if (anyName) {
        if (m_netBiosComputerName.isEmpty() || m_netBiosDomainName.isEmpty()) {
            log.logError("NetBiosComputerName and NetBiosDomainName must be specified.");
            return false;
        }
        appendTargetInfo(msg, 40);
    }
    return encodeMessage(msg, out, log);
}

bool ClsNtlm::computeResponses(uint32_t type2Flags, XString &password, const DataBuffer &serverChallenge,
                               const DataBuffer &targetInfo, DataBuffer &ntResponse, DataBuffer &lmResponse,
                               LogBase &log)
{
    DataBuffer clientChallenge;
    if (m_clientChallenge.getSize() == 8)
        log.logInfo("Using pre-set client challenge.");
    else
        log.logInfo("Generating random client challenge.");
    if (!pickChallenge(m_clientChallenge, clientChallenge, log))
        return false;
    log.logDataHex("ClientChallenge", clientChallenge);
    log.logDataLong("NtlmVersion", m_ntlmVersion);
    if (m_ntlmVersion != 2) {
        LogContextExitor ctx(log, "ntlmVersion1");
        return computeNtlmV1Response(type2Flags, password, serverChallenge, clientChallenge, ntResponse, lmResponse,
                                     log);
    }
    LogContextExitor ctx(log, "ntlmVersion2");
    DataBuffer key;
    key.setSecure(true);
    NTOWFv2(password, m_userName, m_domain, key, log);
    DataBuffer timestamp;
    getCurrentFileTime(timestamp);
    const bool ok = computeNtlmV2Response(key, serverChallenge, clientChallenge, timestamp, targetInfo, ntResponse,
                                          lmResponse, log);
    key.secureClear();
    return ok;
}

bool ClsNtlm::genType3(XString &type2, XString &out, LogBase &log)
{
    LogContextExitor ctx(log, "genType3");
    out.clear();
    XString password;
    password.setSecure(true);
    m_password.getSecString(m_passwordKey, password, log);

    uint32_t type2Flags = 0;
    XString targetName, nbComputer, nbDomain, dnsComputer, dnsDomain;
    DataBuffer serverChallenge;
    DataBuffer targetInfo;
    if (!parseType2(type2, type2Flags, targetName, nbComputer, nbDomain, dnsComputer, dnsDomain, serverChallenge,
                    targetInfo, log)) {
        log.logError("Failed to decode TYPE2 input message.");
        return false;
    }
    log.logDataXString("TargetName", targetName);
    log.logDataXString("nbComputer", nbComputer);
    log.logDataXString("nbDomain", nbDomain);
    log.logDataXString("dnsComputer", dnsComputer);
    log.logDataXString("dnsDomain", dnsDomain);
    logFlags(log, "t2_flags", type2Flags);

    const uint32_t flags = m_flags & type2Flags;
    DataBuffer msg;
    appendHeader(msg, 3);
    msg.appendCharN(0, 48);
    msg.appendUint32Le(flags);
    logFlags(log, "t3_flags", flags);
    if (flags & kFlagVersion) {
        log.logInfo("Adding version structure to TYPE3 message.");
        appendVersion(msg);
    }
    XString *const strings[3] = {&m_domain, &m_userName, &m_workstation};
    for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t at = msg.getSize();
        setSecurityBuffer(msg, 28 + 8 * i, at, appendStringField(*strings[i], msg, flags));
    }
    log.logDataXString("ntlmDomain", m_domain);
    log.logDataXString("ntlmUsername", m_userName);
    log.logDataXString("workstation", m_workstation);

    DataBuffer ntResponse;
    DataBuffer lmResponse;
    if (!computeResponses(type2Flags, password, serverChallenge, targetInfo, ntResponse, lmResponse, log))
        return false;
    // Only the lengths: with the challenges beside them the responses would
    // let a reader of the log search for the password offline.
    log.logDataUint32("LmResponseLength", lmResponse.getSize());
    log.logDataUint32("NtResponseLength", ntResponse.getSize());
    setSecurityBuffer(msg, 12, msg.getSize(), lmResponse.getSize());
    msg.appendDb(lmResponse);
    setSecurityBuffer(msg, 20, msg.getSize(), ntResponse.getSize());
    msg.appendDb(ntResponse);
    return encodeMessage(msg, out, log);
}

bool ClsNtlm::parseType1(XString &text, uint32_t &flags, XString &domain, XString &workstation, LogBase &log)
{
    flags = 0;
    domain.clear();
    workstation.clear();
    DataBuffer msg;
    decodeMessage(text, msg, log);
    if (msg.getSize() < kType1MinBytes) {
        log.logError("TYPE1 message is not long enough.");
        return false;
    }
    if (!hasSignature(msg)) {
        log.logError("Expected TYPE1 message to begin with NTLMSSP.");
        return false;
    }
    if (uint32At(msg, 8) != 1) {
        log.logError("TYPE1 message type not equal to 1");
        return false;
    }
    flags = uint32At(msg, 12);
    if (!getAnsiField(msg.getData(), msg.getSize(), 16, domain)) {
        log.logError("Failed to get domain name from TYPE1 message.");
        return false;
    }
    if (!getAnsiField(msg.getData(), msg.getSize(), 24, workstation)) {
        log.logError("Failed to get workstation name from TYPE1 message.");
        return false;
    }
    return true;
}

bool ClsNtlm::parseType2(XString &text, uint32_t &flags, XString &targetName, XString &nbComputer,
                         XString &nbDomain, XString &dnsComputer, XString &dnsDomain, DataBuffer &serverChallenge,
                         DataBuffer &targetInfo, LogBase &log)
{
    flags = 0;
    targetName.clear();
    nbComputer.clear();
    nbDomain.clear();
    dnsComputer.clear();
    dnsDomain.clear();
    serverChallenge.clearData();
    targetInfo.clearData();
    DataBuffer msg;
    decodeMessage(text, msg, log);
    // A short message reads as zeros up to the fixed header.
    msg.appendCharN(0, kType2Padding);
    if (!hasSignature(msg)) {
        log.logError("Expected TYPE2 message to begin with NTLMSSP.");
        return false;
    }
    if (uint32At(msg, 8) != 2) {
        log.logError("TYPE2 message type not equal to 2");
        return false;
    }
    flags = uint32At(msg, 20);
    const bool nameOk = (flags & kFlagUnicode) ? getUnicodeField(msg.getData(), msg.getSize(), 12, targetName)
                                               : getAnsiField(msg.getData(), msg.getSize(), 12, targetName);
    if (!nameOk) {
        log.logError("Failed to get target name from TYPE2 message.");
        return false;
    }
    serverChallenge.appendRange(msg, 24, 8);
    if (!getBufferField(msg.getData(), msg.getSize(), 40, targetInfo)) {
        log.logError("Failed to get target info data from TYPE2 message.");
        return false;
    }
    readAvPairs(targetInfo, nbComputer, nbDomain, dnsComputer, dnsDomain);
    return true;
}

bool ClsNtlm::parseType3(XString &text, DataBuffer &lmResponse, DataBuffer &ntResponse, XString &domain,
                         XString &userName, XString &workstation, uint32_t &flags, LogBase &log)
{
    lmResponse.clearData();
    ntResponse.clearData();
    domain.clear();
    userName.clear();
    workstation.clear();
    flags = 0;
    DataBuffer msg;
    decodeMessage(text, msg, log);
    if (msg.getSize() < kType3MinBytes) {
        log.logError("TYPE3 message is not long enough.");
        return false;
    }
    if (!hasSignature(msg)) {
        log.logError("Expected TYPE3 message to begin with NTLMSSP.");
        return false;
    }
    if (uint32At(msg, 8) != 3) {
        log.logError("TYPE3 message type not equal to 3");
        return false;
    }
    const unsigned char *p = msg.getData();
    const uint32_t n = msg.getSize();
    if (!getBufferField(p, n, 12, lmResponse)) {
        log.logError("Failed to get LM Challenge Reponse from TYPE3 message.");
        return false;
    }
    if (!getBufferField(p, n, 20, ntResponse)) {
        log.logError("Failed to get NT Challenge Reponse from TYPE3 message.");
        return false;
    }
    flags = uint32At(msg, 60);
    XString *const strings[3] = {&domain, &userName, &workstation};
    static const char *const errors[3] = {"Failed to get Domain Name from TYPE3 message.",
                                          "Failed to get Username from TYPE3 message.",
                                          "Failed to get Workstation name from TYPE3 message."};
    for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t pos = 28 + 8 * i;
        const bool ok = (flags & kFlagUnicode) ? getUnicodeField(p, n, pos, *strings[i])
                                               : getOemField(msg, pos, m_oemCodePage, *strings[i], log);
        if (!ok) {
            log.logError(errors[i]);
            flags = 0;
            return false;
        }
    }
    DataBuffer sessionKey;
    if (!getBufferField(p, n, 52, sessionKey)) {
        log.logError("Failed to get encrypted random session key from TYPE3 message.");
        flags = 0;
        return false;
    }
    return true;
}

bool ClsNtlm::loadType3(XString &text, LogBase &log)
{
    DataBuffer lmResponse;
    DataBuffer ntResponse;
    XString domain, userName, workstation;
    uint32_t flags = 0;
    if (!parseType3(text, lmResponse, ntResponse, domain, userName, workstation, flags, log))
        return false;
    m_flags = flags & kLetteredFlags;
    StringBuffer letters;
    flagsToLetters(m_flags, letters);
    log.logDataSb("flags", letters);
    m_domain.copyFromX(domain);
    m_userName.copyFromX(userName);
    m_workstation.copyFromX(workstation);
    log.logDataXString("domain", m_domain);
    log.logDataXString("username", m_userName);
    log.logDataXString("workstation", m_workstation);
    if (lmResponse.getSize() < 8) {
        log.logError("LM Challenge Response not large enough.");
        return false;
    }
    m_clientChallenge.clearData();
    m_clientChallenge.appendRange(lmResponse, 0, 8);
    log.logDataHex("clientChallenge", m_clientChallenge);
    return true;
}

bool ClsNtlm::compareType3(XString &first, XString &second, LogBase &log)
{
    DataBuffer lm[2];
    DataBuffer nt[2];
    XString domain, userName, workstation;
    uint32_t flags = 0;
    bool ok;
    {
        LogContextExitor ctx(log, "extractType3Hashes_1");
        ok = parseType3(first, lm[0], nt[0], domain, userName, workstation, flags, log);
    }
    if (ok) {
        LogContextExitor ctx(log, "extractType3Hashes_2");
        ok = parseType3(second, lm[1], nt[1], domain, userName, workstation, flags, log);
    }
    if (!ok) {
        log.logError("Failed to extract LM and NT responses.");
        return false;
    }
    if (lm[0].equals(lm[1]) && nt[0].equals(nt[1])) {
        log.logInfo("LM and NT responses match.");
        return true;
    }
    log.logError("LM and/or NT responses do not match.");
    return false;
}
