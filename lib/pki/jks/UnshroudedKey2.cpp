/*
 * Creates and copies a key together with its bag attributes and derives a local key id by hashing
 * the public part.
 */
#include "pki/jks/UnshroudedKey2.h"

#include <new>

#include "core/buffers/DataBuffer.h"
#include "crypto/hash/Md5.h"

UnshroudedKey2 *UnshroudedKey2::createNew()
{
    return new (std::nothrow) UnshroudedKey2();
}

UnshroudedKey2 *UnshroudedKey2::clone(LogBase &log) const
{
    UnshroudedKey2 *copy = createNew();
    if (!copy)
        return nullptr;
    copy->attributes.copyFrom(attributes);
    if (!copy->key.copyFromPublicKey(key, log)) {
        delete copy;
        return nullptr;
    }
    return copy;
}

bool UnshroudedKey2::computeLocalKeyId(LogBase &log)
{
    DataBuffer der;
    if (!key.toPubKeyDer(true, der, log))
        return false;
    unsigned char digest[16];
    _zdMd5 md5;
    md5.digestData(der, digest);
    // append adds to what is there, so the old id goes first, and only once the DER has been made.
    attributes.localKeyId.clearData();
    return attributes.localKeyId.append(digest, 16);
}
