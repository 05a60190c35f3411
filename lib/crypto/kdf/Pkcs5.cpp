#include "crypto/kdf/Pkcs5.h"

#include <cstring>
#include <memory>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/platform/ByteOrder.h"
#include "crypto/cipher/CryptAes.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/mac/Hmac.h"
#include "crypto/hash/Md5.h"
#include "crypto/hash/Sha1.h"
#include "crypto/hash/Sha2.h"

using zandrel::crypto::secureZero;

namespace {

constexpr int kAesKeyWrapId = 333;

// The hash id of a name, logging the failure of an unknown one.
int hashIdOrFail(const char *hashName, LogBase &log)
{
    int id = _zdHash::hashIdFromName(hashName);
    if (id == kHashInvalid) {
        log.logError("Unsupported hash algorithm.");
        log.logData("hashName", hashName ? hashName : "");
    }
    return id;
}

// HMAC with the inner and outer pad states computed once, for the hashes whose
// state can be copied: each iteration then costs two compressions.
template <class State> class PadStates {
public:
    PadStates(const State &fresh, const unsigned char *key, uint32_t keyLen, int id, uint32_t block)
        : m_inner(fresh), m_outer(fresh)
    {
        unsigned char k[128] = {}, pad[128];
        if (keyLen > block)
            _zdHash::doHashRaw(key, keyLen, id, k);
        else if (keyLen)
            std::memcpy(k, key, keyLen);
        for (uint32_t i = 0; i < block; ++i)
            pad[i] = k[i] ^ 0x36;
        m_inner.update(pad, block);
        for (uint32_t i = 0; i < block; ++i)
            pad[i] = k[i] ^ 0x5C;
        m_outer.update(pad, block);
        secureZero(k, sizeof k);
        secureZero(pad, sizeof pad);
    }
    void mac(const unsigned char *msg, uint32_t len, unsigned char *out, uint32_t L) const
    {
        State s = m_inner;
        s.update(msg, len);
        s.final(out);
        State o = m_outer;
        o.update(out, L);
        o.final(out);
    }

private:
    State m_inner, m_outer;
};

_zdSha1 freshSha1()
{
    _zdSha1 s;
    s.initialize();
    return s;
}

template <class State> void f(const PadStates<State> &hmac, const unsigned char *salt, uint32_t saltLen,
                              uint32_t iterations, uint32_t blockNo, uint32_t L, uint32_t n, unsigned char *T)
{
    std::unique_ptr<unsigned char[]> first(new unsigned char[saltLen + 4]);
    if (saltLen)
        std::memcpy(first.get(), salt, saltLen);
    zandrel::crypto::store32be(first.get() + saltLen, blockNo);
    unsigned char U[64];
    hmac.mac(first.get(), saltLen + 4, U, L);
    std::memcpy(T, U, L);
    for (uint32_t it = 1; it < iterations; ++it) {
        hmac.mac(U, L, U, L);
        for (uint32_t k = 0; k < n; ++k)
            T[k] ^= U[k];
    }
    secureZero(U, sizeof U);
}

constexpr uint32_t kMaxIterations = 0x7FFFFFFF;

} // namespace

bool Pkcs5::pbkdf2Block(const unsigned char *password, uint32_t passwordLen, const unsigned char *salt,
                        uint32_t saltLen, uint32_t iterations, uint32_t blockNo, int hashId, uint32_t keyLen,
                        DataBuffer &out)
{
    if (iterations > kMaxIterations)
        return false;
    const uint32_t L = _zdHash::hashLen(hashId), B = Hmac::blockSize(hashId);
    const uint32_t n = keyLen < L ? keyLen : L;
    unsigned char T[64];
    switch (hashId) {
    case kHashSha1:
        f(PadStates<_zdSha1>(freshSha1(), password, passwordLen, hashId, B), salt, saltLen, iterations, blockNo, L,
          n, T);
        break;
    case kHashMd5:
        f(PadStates<_zdMd5>(_zdMd5(), password, passwordLen, hashId, B), salt, saltLen, iterations, blockNo, L, n, T);
        break;
    case kHashSha256:
    case kHashSha384:
    case kHashSha512: {
        _zdSha2 fresh(hashId == kHashSha256 ? 256 : hashId == kHashSha384 ? 384 : 512);
        f(PadStates<_zdSha2>(fresh, password, passwordLen, hashId, B), salt, saltLen, iterations, blockNo, L, n, T);
        break;
    }
    default: {
        // Other hashes: plain HMAC per iteration.
        DataBuffer first;
        first.append(salt, saltLen);
        first.appendUint32Be(blockNo);
        unsigned char U[64];
        Hmac::doHMACRaw(first.getData(), first.getSize(), password, int(passwordLen), hashId, U);
        std::memcpy(T, U, L);
        for (uint32_t it = 1; it < iterations; ++it) {
            Hmac::doHMACRaw(U, L, password, int(passwordLen), hashId, U);
            for (uint32_t k = 0; k < n; ++k)
                T[k] ^= U[k];
        }
        secureZero(U, sizeof U);
    }
    }
    const bool ok = out.append(T, L);
    secureZero(T, sizeof T);
    return ok;
}

bool Pkcs5::Pbkdf1(const char *password, const char *hashName, const DataBuffer &salt, int iterations, int keyLen,
                   DataBuffer &out, LogBase &log)
{
    out.clearData();
    out.setSecure(true);
    int id = hashIdOrFail(hashName, log);
    if (id == kHashInvalid)
        return false;
    DataBuffer first;
    first.setSecure(true);
    if (password)
        first.append(password, uint32_t(std::strlen(password)));
    first.appendDb(salt);
    _zdHash::doHash(first.getData(), first.getSize(), id, out);
    uint32_t L = out.getSize();
    for (int i = 1; i < iterations; ++i)
        _zdHash::doHashRaw(out.getData(), L, id, out.getData());
    if (keyLen >= 0 && uint32_t(keyLen) < L)
        out.shorten(L - uint32_t(keyLen));
    return true;
}

bool Pkcs5::Pbkdf2(const DataBuffer &password, const char *hashName, const DataBuffer &salt, int iterations,
                   int keyLen, DataBuffer &out, LogBase &log)
{
    LogContextExitor ctx(log, "Pbkdf2");
    out.clearData();
    out.setSecure(true);
    // A negative count would otherwise run about 2^32 rounds; 0 acts as 1.
    if (iterations < 0) {
        log.logError("Iteration count must not be negative.");
        log.logDataLong("iterations", iterations);
        return false;
    }
    int id = hashIdOrFail(hashName, log);
    if (id == kHashInvalid)
        return false;
    if (keyLen <= 0)
        return true;
    uint32_t hLen = _zdHash::hashLen(id);
    uint32_t blocks = (uint32_t(keyLen) + hLen - 1) / hLen, r = uint32_t(keyLen) % hLen;
    for (uint32_t i = 1; i <= blocks; ++i)
        if (!pbkdf2Block(password.getData(), password.getSize(), salt.getData(), salt.getSize(),
                         uint32_t(iterations), i, id, uint32_t(keyLen), out)) {
            out.clearData();
            return false;
        }
    if (r)
        out.shorten(hLen - r);
    return true;
}

bool Pkcs5::Pbkdf2Password(const char *password, const char *hashName, const DataBuffer &salt, int iterations,
                           int keyLen, DataBuffer &out, LogBase &log)
{
    DataBuffer pw;
    pw.setSecure(true);
    if (password)
        pw.append(password, uint32_t(std::strlen(password)));
    return Pbkdf2(pw, hashName, salt, iterations, keyLen, out, log);
}

bool Pkcs5::pbes1(bool encrypt, const char *password, const char *hashName, int cipherId, const DataBuffer &salt,
                  int iterations, DataBuffer &in, DataBuffer &out, LogBase &log)
{
    out.clearData();
    DataBuffer dk;
    if (!Pbkdf1(password, hashName, salt, iterations, 16, dk, log))
        return false;
    if (dk.getSize() < 16) {
        log.logError("PBES1 needs a hash of at least 16 bytes.");
        return false;
    }
    if (cipherId != kCipherDes && cipherId != kCipherRc2) {
        log.logInfo("Using RC2.  Underlying decryption algorithm for PBES1 must be either DES or RC2.");
        cipherId = kCipherRc2;
    }
    std::unique_ptr<_zdCrypt> crypt(_zdCrypt::createNewCrypt(cipherId));
    if (!crypt) {
        log.logError(encrypt ? "Encryption algorithm ID is invalid for PBES1 encrypt"
                             : "Encryption algorithm ID is invalid for PBES1 decrypt");
        return false;
    }
    _zdSymSettings s;
    s.m_cipherMode = kModeCbc;
    s.m_paddingScheme = 0;
    s.m_rc2EffectiveKeyLen = 64;
    s.m_keyLength = 64;
    s.m_secretKey.append(dk.getData(), 8);
    s.setIv(dk.getData() + 8, 8);
    return encrypt ? crypt->encryptAll(s, in, out, log) : crypt->decryptAll(s, in, out, log);
}

bool Pkcs5::Pbes1Decrypt(const char *password, const char *hashName, int cipherId, int, const DataBuffer &salt,
                         int iterations, DataBuffer &in, DataBuffer &out, LogBase &log)
{
    return pbes1(false, password, hashName, cipherId, salt, iterations, in, out, log);
}

bool Pkcs5::Pbes1Encrypt(const char *password, const char *hashName, int cipherId, const DataBuffer &salt,
                         int iterations, DataBuffer &in, DataBuffer &out, LogBase &log)
{
    return pbes1(true, password, hashName, cipherId, salt, iterations, in, out, log);
}

bool Pkcs5::pbes2(bool encrypt, const char *password, const char *hashName, int cipherId, int keyBits, int rc2Bits,
                  const DataBuffer &salt, int iterations, const DataBuffer &iv, DataBuffer &in, DataBuffer &out,
                  LogBase &log)
{
    out.clearData();
    DataBuffer dk;
    if (!Pbkdf2Password(password, hashName, salt, iterations, keyBits / 8, dk, log))
        return false;
    if (cipherId == kAesKeyWrapId)
        return encrypt ? _zdCryptAes2::aesKeyWrap(dk, in, out, log) : _zdCryptAes2::aesKeyUnwrap(dk, in, out, log);
    std::unique_ptr<_zdCrypt> crypt(_zdCrypt::createNewCrypt(cipherId));
    if (!crypt) {
        log.logError(encrypt ? "Encryption algorithm ID is invalid for PBES2 encrypt"
                             : "Encryption algorithm ID is invalid for PBES2 decrypt");
        return false;
    }
    _zdSymSettings s;
    s.m_keyLength = keyBits;
    s.m_cipherMode = kModeCbc;
    s.m_paddingScheme = 0;
    s.m_rc2EffectiveKeyLen = rc2Bits;
    s.m_secretKey.appendDb(dk);
    s.setIv(iv);
    return encrypt ? crypt->encryptAll(s, in, out, log) : crypt->decryptAll(s, in, out, log);
}

bool Pkcs5::Pbes2Decrypt(const char *password, const char *hashName, int cipherId, int keyBits, int rc2Bits,
                         const DataBuffer &salt, int iterations, const DataBuffer &iv, DataBuffer &in,
                         DataBuffer &out, LogBase &log)
{
    return pbes2(false, password, hashName, cipherId, keyBits, rc2Bits, salt, iterations, iv, in, out, log);
}

bool Pkcs5::Pbes2Encrypt(const char *password, const char *hashName, int cipherId, int keyBits, int rc2Bits,
                         const DataBuffer &salt, int iterations, const DataBuffer &iv, DataBuffer &in,
                         DataBuffer &out, LogBase &log)
{
    return pbes2(true, password, hashName, cipherId, keyBits, rc2Bits, salt, iterations, iv, in, out, log);
}

bool Pkcs5::PBEWithMD5AndTripleDES_decrypt(bool encrypt, const char *password, const DataBuffer &salt,
                                           int iterations, DataBuffer &in, DataBuffer &out, LogBase &log)
{
    LogContextExitor ctx(log, "PBEWithMD5AndTripleDES_decrypt");
    out.clearData();
    if (salt.getSize() != 8) {
        log.logError("Salt must be 8 bytes.");
        return false;
    }
    // With no iterations the derivation would leave half of every key block unset.
    if (iterations <= 0) {
        log.logError("Iteration count must be positive.");
        return false;
    }
    unsigned char s[8];
    std::memcpy(s, salt.getData(), 8);
    if (std::memcmp(s, s + 4, 4) == 0) {
        for (int k = 0; k < 2; ++k) {
            unsigned char t = s[k];
            s[k] = s[3 - k];
            s[2] = t;
        }
    }
    uint32_t pwLen = password ? uint32_t(std::strlen(password)) : 0;
    DataBuffer derived;
    derived.setSecure(true);
    for (int half = 0; half < 2; ++half) {
        unsigned char W[16];
        uint32_t wLen = 4;
        std::memcpy(W, s + 4 * half, 4);
        for (int i = 0; i < iterations; ++i) {
            _zdMd5 md5;
            md5.update(W, wLen);
            md5.update(password, pwLen);
            md5.final(W);
            wLen = 16;
        }
        derived.append(W, 16);
        secureZero(W, sizeof W);
    }
    std::unique_ptr<_zdCrypt> des(_zdCrypt::createNewCrypt(kCipherDes));
    if (!des)
        return false;
    _zdSymSettings set;
    set.m_keyLength = 192;
    set.m_cipherMode = kModeCbc;
    set.m_paddingScheme = 0;
    set.m_rc2EffectiveKeyLen = 64;
    set.m_secretKey.append(derived.getData(), 24);
    set.setIv(derived.getData() + 24, 8);
    return encrypt ? des->encryptAll(set, in, out, log) : des->decryptAll(set, in, out, log);
}
