// The RSA operations that start from key DER.
#include "crypto/rsa/Rsa2.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "crypto/rsa/Pkcs1.h"
#include "crypto/rsa/RsaKey.h"

// The key is parsed anew on each call into a local that ends with it. oaepHashId matters only when
// oaep is set.
bool Rsa2::decryptWithDerKey(const DataBuffer &der, bool oaep, int oaepHashId, const DataBuffer &in, DataBuffer &out,
                             LogBase &log)
{
    rsa_key key;
    if (!key.loadRsaDer(der, log))
        return false;
    if (oaep)
        return decryptOaep(in, oaepHashId, key, out, log);
    return decryptPadded(in, nullptr, kRsaPadPkcs15, key, false, out, log);
}

// Accepts whatever loadRsaDer can read, so a bare PKCS#1 key works as well as a
// SubjectPublicKeyInfo.
bool Rsa2::simpleEncrypt(const DataBuffer &spkiDer, int hashId, bool pkcs15, const DataBuffer &data, DataBuffer &out,
                         LogBase &log)
{
    rsa_key key;
    // Swallows the parser's own messages, so the caller's log gets a single line for a key that is
    // not RSA.
    LogNull quiet;
    if (spkiDer.isEmpty()) {
        log.logError("Invalid public key.");
        return false;
    }
    if (!key.loadRsaDer(spkiDer, quiet)) {
        log.logError("Not an RSA key.");
        return false;
    }
    if (pkcs15)
        return encryptPadded(data.getData(), data.getSize(), kRsaPadPkcs15, key, false, out, log);
    return encryptOaep(data.getData(), data.getSize(), hashId, key, out, log);
}
