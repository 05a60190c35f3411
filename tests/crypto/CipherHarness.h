// One-call use of the cipher framework for the tests: a cipher by id with the
// given settings, encrypting or decrypting a byte string.
#pragma once

#include <string>

#include "tests/crypto/CryptoTestUtil.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "crypto/cipher/Crypt.h"

namespace cryptotest {

struct CipherCase {
    int cipherId = 2;
    int mode = 0;
    int padding = 0;
    int keyBits = 0; // 0: 8 x the key's length
    Bytes key, iv, aad, tag;
    int rc2EffectiveBits = 128;
    bool arc4Drop = false;
    uint32_t initialCount = 0;
};

struct CipherResult {
    bool ok = false;
    Bytes data;
    Bytes tag;
    std::string lastError;
};

class RecordingLog : public LogNull {
public:
    bool logError(const char *text) override
    {
        errors += text;
        errors += "\n";
        return true;
    }
    bool logData(const char *tag, const char *value) override
    {
        data += std::string(tag) + "=" + value + "\n";
        return true;
    }
    std::string errors, data;
};

inline void applyCase(const CipherCase &c, _zdSymSettings &s)
{
    s.m_cipherMode = c.mode;
    s.m_paddingScheme = c.padding;
    s.setKeyLength(c.keyBits ? c.keyBits : int(c.key.size() * 8), c.cipherId);
    if (c.keyBits)
        s.m_keyLength = c.keyBits;
    s.m_secretKey.append(c.key.data(), uint32_t(c.key.size()));
    if (!c.iv.empty())
        s.setIv(c.iv.data(), uint32_t(c.iv.size()));
    s.m_aad.append(c.aad.data(), uint32_t(c.aad.size()));
    s.m_authTag.append(c.tag.data(), uint32_t(c.tag.size()));
    s.m_rc2EffectiveKeyLen = c.rc2EffectiveBits;
    s.m_arc4Drop1536 = c.arc4Drop;
    s.m_initialCount = c.initialCount;
}

inline CipherResult runCipher(const CipherCase &c, const Bytes &input, bool encrypt)
{
    CipherResult r;
    _zdCrypt *crypt = _zdCrypt::createNewCrypt(c.cipherId);
    if (!crypt)
        return r;
    _zdSymSettings s;
    applyCase(c, s);
    DataBuffer in, out;
    in.append(input.data(), uint32_t(input.size()));
    RecordingLog log;
    r.ok = encrypt ? crypt->encryptAll(s, in, out, log) : crypt->decryptAll(s, in, out, log);
    r.data.assign(out.getData(), out.getData() + out.getSize());
    r.tag.assign(s.m_authTag.getData(), s.m_authTag.getData() + s.m_authTag.getSize());
    r.lastError = log.errors;
    ZandrelObject::deleteObject(crypt);
    return r;
}

} // namespace cryptotest
