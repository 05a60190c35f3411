/*
 * Encrypts and decrypts bytes or strings with AES in CBC mode in a single call, using a new cipher
 * and settings object each time. The byte functions share runAes, which lets prepare set the mode
 * and key and then runs the one-shot cipher call. The string functions build on them, replacing
 * text in place and carrying the ciphertext as Base64. A non-null passphrase takes precedence over
 * the key buffer.
 */
#include "crypto/cipher/EasyAes.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "crypto/cipher/CryptAes.h"
#include "text/coding/ContentCoding.h"

namespace {

void prepare(_zdSymSettings &s, int keyBits, const char *passPhrase, const DataBuffer &key)
{
    s.setKeyLength(keyBits, kCipherAes);
    s.m_cipherMode = kModeCbc;
    s.m_paddingScheme = 0;
    if (passPhrase)
        s.setKeyFromPassPhrase(passPhrase);
    else
        s.m_secretKey.appendDb(key);
}

// Encryption pads its own copy of the input; decryption reads the caller's bytes in place.
bool runAes(bool encrypting, int keyBits, const char *passPhrase, const DataBuffer &key, const unsigned char *bytes,
            uint32_t length, DataBuffer &out, LogBase &log)
{
    out.clearData();
    // Zero length succeeds with an empty out, and is tested first so that a null pointer is
    // accepted with it.
    if (length == 0)
        return true;
    if (!bytes)
        return false;
    _zdCryptAes2 aes;
    _zdSymSettings s;
    prepare(s, keyBits, passPhrase, key);
    DataBuffer in;
    if (!encrypting) {
        in.borrowData(bytes, length);
        return aes.decryptAll(s, in, out, log);
    }
    in.setSecure(true);
    return in.append(bytes, length) && aes.encryptAll(s, in, out, log);
}

} // namespace

bool EasyAes::encryptData(int keyBits, const char *passPhrase, const DataBuffer &key, const unsigned char *bytes,
                          uint32_t length, DataBuffer &out, LogBase &log)
{
    return runAes(true, keyBits, passPhrase, key, bytes, length, out, log);
}

bool EasyAes::decryptData(int keyBits, const char *passPhrase, const DataBuffer &key, const unsigned char *bytes,
                          uint32_t length, DataBuffer &out, LogBase &log)
{
    return runAes(false, keyBits, passPhrase, key, bytes, length, out, log);
}

bool EasyAes::encryptString(int keyBits, const char *passPhrase, StringBuffer &text, LogBase &log)
{
    if (text.getSize() == 0)
        return true;
    // Without this check a null passphrase would make prepare use the empty noKey buffer as the
    // key.
    if (!passPhrase) {
        text.clear();
        return false;
    }
    DataBuffer noKey, cipher;
    bool ok = encryptData(keyBits, passPhrase, noKey, reinterpret_cast<const unsigned char *>(text.getString()),
                          text.getSize(), cipher, log);
    // The result is in cipher by now, so text can be emptied for the Base64 form; on failure this
    // also leaves no plaintext in it.
    text.weakClear();
    return ok && ContentCoding().encodeBase64NoCrlf(cipher.getData(), cipher.getSize(), text);
}

bool EasyAes::decryptString(int keyBits, const char *passPhrase, StringBuffer &text, LogBase &log)
{
    if (text.getSize() == 0)
        return true;
    if (!passPhrase) {
        text.clear();
        return false;
    }
    DataBuffer cipher, noKey, plain;
    plain.setSecure(true);
    // Text that can't be decoded is cleared, so a failed call does not leave the old ciphertext to
    // be taken for a result.
    if (!ContentCoding::decodeBase64ToDb(text.getString(), text.getSize(), cipher)) {
        text.clear();
        return false;
    }
    bool ok = decryptData(keyBits, passPhrase, noKey, cipher.getData(), cipher.getSize(), plain, log);
    text.weakClear();
    return ok && text.appendN(plain.getData(), plain.getSize());
}
