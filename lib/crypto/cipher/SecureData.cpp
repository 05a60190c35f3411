/*
 * Keeps a secret as AES-256 ciphertext in m_cipher and decrypts it on request into buffers marked
 * secure. The key stays with the caller, who must pass the same one to store and to read. The
 * string class sends its text through the data class and gets it back by way of a temporary secure
 * buffer. An empty m_cipher stands for an empty secret, which reads back as success with no bytes.
 */
#include "crypto/cipher/SecureData.h"

#include <cstring>

#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "crypto/cipher/EasyAes.h"
#include "crypto/rng/ZandrelRand.h"

zdSecureData::zdSecureData() { m_cipher.setSecure(true); }

zdSecureData::~zdSecureData() { m_cipher.secureClear(); }

bool zdSecureData::setSecData(DataBuffer &key, const unsigned char *bytes, uint32_t length, LogBase &log)
{
    key.setSecure(true);
    // A key that already has bytes is reused; one is made only for an empty buffer.
    if (key.getSize() == 0 && !ZandrelRand::genRandomBytes(32, key)) {
        log.logError("Failed to generate 32 random bytes.");
        return false;
    }
    m_cipher.secureClear();
    if (length == 0 || !bytes)
        return true;
    return EasyAes::encryptData(256, nullptr, key, bytes, length, m_cipher, log);
}

bool zdSecureData::setSecDataBuffer(DataBuffer &key, DataBuffer &plain)
{
    plain.setSecure(true);
    LogNull log;
    return setSecData(key, plain.getData(), plain.getSize(), log);
}

bool zdSecureData::getSecData(DataBuffer &key, DataBuffer &out, LogBase &log)
{
    key.setSecure(true);
    out.setSecure(true);
    out.clearData();
    // This test comes first, so without a key even an empty object gives false.
    if (key.getSize() == 0)
        return false;
    if (m_cipher.getSize() == 0)
        return true;
    return EasyAes::decryptData(256, nullptr, key, m_cipher.getData(), m_cipher.getSize(), out, log);
}

void zdSecureData::copySecData(DataBuffer &key, DataBuffer &sourceKey, zdSecureData &source)
{
    // Returning here leaves key untouched, so no key is generated when there is nothing to copy.
    if (source.isEmpty()) {
        wipe();
        return;
    }
    DataBuffer plain;
    plain.setSecure(true);
    LogNull log;
    source.getSecData(sourceKey, plain, log);
    setSecDataBuffer(key, plain);
}

bool zdSecureString::setSecString(DataBuffer &key, const char *text, LogBase &log)
{
    key.setSecure(true);
    // Null text counts as length 0: it clears the stored secret and gives true.
    return m_data.setSecData(key, reinterpret_cast<const unsigned char *>(text), text ? uint32_t(std::strlen(text)) : 0,
                             log);
}

bool zdSecureString::getSecStringBytes(DataBuffer &key, StringBuffer &out, LogBase &log)
{
    key.setSecure(true);
    out.clear();
    DataBuffer plain;
    plain.setSecure(true);
    if (!m_data.getSecData(key, plain, log))
        return false;
    return plain.getSize() == 0 || out.appendN(plain.getData(), plain.getSize());
}

bool zdSecureString::getSecString(DataBuffer &key, XString &out, LogBase &log)
{
    out.setSecure(true);
    key.setSecure(true);
    out.secureClear();
    DataBuffer plain;
    plain.setSecure(true);
    if (!m_data.getSecData(key, plain, log))
        return false;
    return plain.getSize() == 0 || out.getUtf8SbForWrite().appendN(plain.getData(), plain.getSize());
}
