// The NTLM one-way functions and challenge responses of MS-NLMP section 3.3:
// NT and LM hashes, DESL, the NTLMv1 and NTLM2-session responses, NTOWFv2 and
// the NTLMv2 and LMv2 responses with their blob.
#include "http/auth/ClsNtlm.h"

#include <cstring>

#include "core/platform/Psdk.h"
#include "crypto/cipher/CryptDes.h"
#include "crypto/cipher/SymSettings.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/hash/Md4.h"
#include "crypto/hash/Md5.h"
#include "crypto/mac/Hmac.h"

namespace {

constexpr uint32_t kLmPasswordBytes = 14;
constexpr uint32_t kBlobHeaderBytes = 28;
constexpr int64_t kFileTimeEpochOffset = 11644473600LL;
constexpr int64_t kTicksPerSecond = 10000000LL;

// HMAC-MD5 of the concatenation of two byte runs, appended to out.
void hmacMd5Of2(const DataBuffer &key, const DataBuffer &a, const DataBuffer &b, DataBuffer &out)
{
    DataBuffer message;
    message.appendDb(a);
    message.appendDb(b);
    Hmac::doHMAC(message.getData(), message.getSize(), key.getData(), int(key.getSize()), kHashMd5, out);
}

} // namespace

void ClsNtlm::computeNtHash(XString &password, DataBuffer &out, LogBase &)
{
    out.clearData();
    _zdMd4 md4;
    md4.digestUtf16(password, out);
}

void ClsNtlm::computeLmHash(XString &password, DataBuffer &out, LogBase &log)
{
    out.clearData();
    XString upper;
    upper.setSecure(true);
    upper.copyFromX(password);
    upper.toUpperCase();
    DataBuffer oem;
    oem.setSecure(true);
    upper.getConvertedCp(m_oemCodePage, oem);
    if (oem.getSize() < kLmPasswordBytes)
        oem.appendCharN(0, kLmPasswordBytes - oem.getSize());
    static const unsigned char kMagic[8] = {'K', 'G', 'S', '!', '@', '#', '$', '%'};
    DataBuffer half;
    desEncryptWith7ByteKey(oem.getData(), kMagic, half, log);
    out.appendDb(half);
    desEncryptWith7ByteKey(oem.getData() + 7, kMagic, half, log);
    out.appendDb(half);
    oem.secureClear();
}

void ClsNtlm::desEncryptWith7ByteKey(const unsigned char *k, const unsigned char *data8, DataBuffer &out,
                                     LogBase &log)
{
    out.clearData();
    // Seven bits of key per DES key byte; the parity bit stays zero.
    unsigned char key[8];
    key[0] = k[0] & 0xFE;
    for (int i = 1; i < 7; ++i)
        key[i] = static_cast<unsigned char>(((k[i - 1] << (8 - i)) | (k[i] >> i)) & 0xFE);
    key[7] = static_cast<unsigned char>(k[6] << 1);

    _zdSymSettings settings;
    settings.m_cipherMode = kModeEcb;
    settings.m_paddingScheme = 3;
    settings.setKeyLength(56, 7);
    settings.m_secretKey.setSecure(true);
    settings.m_secretKey.append(key, sizeof key);
    std::memset(key, 0, sizeof key);
    DataBuffer in;
    in.append(data8, 8);
    _zdCryptDes des;
    des.encryptAll(settings, in, out, log);
    settings.m_secretKey.secureClear();
}

bool ClsNtlm::computeDesl(const DataBuffer &key, const DataBuffer &challenge, DataBuffer &out, LogBase &log)
{
    out.clearData();
    if (key.getSize() != 16 || challenge.getSize() != 8)
        return false;
    DataBuffer k21;
    k21.setSecure(true);
    k21.appendDb(key);
    k21.appendCharN(0, 5);
    DataBuffer part;
    for (uint32_t i = 0; i < 3; ++i) {
        desEncryptWith7ByteKey(k21.getData() + 7 * i, challenge.getData(), part, log);
        out.appendDb(part);
    }
    k21.secureClear();
    return true;
}

bool ClsNtlm::computeNtlmV1Response(uint32_t type2Flags, XString &password, const DataBuffer &serverChallenge,
                                    const DataBuffer &clientChallenge, DataBuffer &ntResponse,
                                    DataBuffer &lmResponse, LogBase &log)
{
    LogContextExitor ctx(log, "computeNtlmV1Response");
    ntResponse.clearData();
    lmResponse.clearData();
    DataBuffer ntHash;
    DataBuffer lmHash;
    ntHash.setSecure(true);
    lmHash.setSecure(true);
    computeNtHash(password, ntHash, log);
    computeLmHash(password, lmHash, log);

    if (type2Flags & kFlagExtendedSecurity) {
        DataBuffer both;
        both.appendDb(serverChallenge);
        both.appendDb(clientChallenge);
        unsigned char digest[16];
        _zdMd5 md5;
        md5.digestData(both, digest);
        DataBuffer sessionChallenge;
        sessionChallenge.append(digest, 8);
        computeDesl(ntHash, sessionChallenge, ntResponse, log);
        lmResponse.appendDb(clientChallenge);
        lmResponse.appendCharN(0, 16);
    } else {
        computeDesl(ntHash, serverChallenge, ntResponse, log);
        if (type2Flags & kFlagLmCopiesNt)
            lmResponse.appendDb(ntResponse);
        else
            computeDesl(lmHash, serverChallenge, lmResponse, log);
    }
    ntHash.secureClear();
    lmHash.secureClear();
    return true;
}

void ClsNtlm::NTOWFv2(XString &password, XString &userName, XString &domain, DataBuffer &out, LogBase &log)
{
    LogContextExitor ctx(log, "NTOWFv2");
    out.clearData();
    DataBuffer ntHash;
    ntHash.setSecure(true);
    computeNtHash(password, ntHash, log);
    XString identity;
    identity.copyFromX(userName);
    identity.toUpperCase();
    identity.appendX(domain);
    DataBuffer utf16;
    identity.getUtf16Le(false, utf16);
    Hmac::doHMAC(utf16.getData(), utf16.getSize(), ntHash.getData(), int(ntHash.getSize()), kHashMd5, out);
    ntHash.secureClear();
}

bool ClsNtlm::computeNtlmV2Response(const DataBuffer &key, const DataBuffer &serverChallenge,
                                    const DataBuffer &clientChallenge, const DataBuffer &timestamp,
                                    const DataBuffer &targetInfo, DataBuffer &ntResponse, DataBuffer &lmResponse,
                                    LogBase &)
{
    ntResponse.clearData();
    lmResponse.clearData();
    DataBuffer blob;
    blob.appendChar(0x01);
    blob.appendChar(0x01);
    blob.appendCharN(0, 6);
    blob.appendDb(timestamp);
    blob.appendDb(clientChallenge);
    blob.appendCharN(0, 4);
    blob.appendDb(targetInfo);
    blob.appendCharN(0, 4);

    hmacMd5Of2(key, serverChallenge, blob, ntResponse);
    ntResponse.appendDb(blob);

    hmacMd5Of2(key, serverChallenge, clientChallenge, lmResponse);
    lmResponse.appendDb(clientChallenge);
    return true;
}

void ClsNtlm::getCurrentFileTime(DataBuffer &out)
{
    out.clearData();
    const uint64_t ticks = uint64_t(Psdk::currentUnixTime() + kFileTimeEpochOffset) * uint64_t(kTicksPerSecond);
    out.appendUint32Le(uint32_t(ticks));
    out.appendUint32Le(uint32_t(ticks >> 32));
}

bool ClsNtlm::splitNtlmV2Response(const DataBuffer &ntResponse, DataBuffer &proof, DataBuffer &timestamp,
                                  DataBuffer &clientChallenge, DataBuffer &targetInfo, LogBase &log)
{
    proof.clearData();
    timestamp.clearData();
    clientChallenge.clearData();
    targetInfo.clearData();
    const uint32_t n = ntResponse.getSize();
    if (n < 16 + kBlobHeaderBytes + 4) {
        log.logError("NTLM v2 response is too short.");
        return false;
    }
    proof.appendRange(ntResponse, 0, 16);
    timestamp.appendRange(ntResponse, 16 + 8, 8);
    clientChallenge.appendRange(ntResponse, 16 + 16, 8);
    targetInfo.appendRange(ntResponse, 16 + kBlobHeaderBytes, n - (16 + kBlobHeaderBytes + 4));
    return true;
}
