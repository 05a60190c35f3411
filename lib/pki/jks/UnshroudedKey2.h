// One private key taken out of a container, with the PKCS#12 bag attributes
// that travel with it, so that a key read from one container is written into
// another with its friendly name and local key id.
#pragma once

#include "core/objects/ZandrelObject.h"
#include "pki/containers/SafeBagAttributes.h"
#include "pki/keys/ZdPublicKey.h"

class LogBase;

class UnshroudedKey2 : public NonRefCountedObj {
public:
    UnshroudedKey2() = default;
    ~UnshroudedKey2() override = default;
    UnshroudedKey2(const UnshroudedKey2 &) = delete;
    UnshroudedKey2 &operator=(const UnshroudedKey2 &) = delete;

    // Null when allocation fails.
    static UnshroudedKey2 *createNew();
    // A copy owned by the caller; null when the key cannot be copied.
    UnshroudedKey2 *clone(LogBase &log) const;
    // The local key id becomes the MD5 of the public part's DER (PKCS#1 for
    // RSA), so the same key gets the same id whatever form it came in;
    // unchanged when there is no key.
    bool computeLocalKeyId(LogBase &log);

    // Destroyed in reverse order: the attributes go before the key.
    _zdPublicKey key;
    SafeBagAttributes attributes;
};
