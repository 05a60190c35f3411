// The server's host key and its signature over the exchange hash: the key
// blobs of "ssh-rsa", "ssh-dss", "ecdsa-sha2-nistp256" and "ssh-ed25519",
// their signature blobs, and the fingerprint line of the key.
#pragma once

#include <cstdint>

#include "crypto/CoreTypes.h"

class SshHostKeySignature {
public:
    virtual ~SshHostKeySignature() = default;

    // The name an agreed host-key algorithm code stands for; null for an unknown code.
    static const char *algorithmName(uint32_t hostKeyAlgorithm);
    // The key type inside a host-key blob ("ssh-rsa" for the rsa-sha2 algorithms too).
    static bool blobKeyType(const DataBuffer &blob, StringBuffer &type);
    // True when sig is a valid signature over h by the key in blob under the
    // agreed algorithm; fingerprint receives "<type> <bits> <md5 hex>".
    static bool verify(uint32_t hostKeyAlgorithm, const DataBuffer &blob, const DataBuffer &sig,
                       const DataBuffer &h, StringBuffer &fingerprint, LogBase &log);
    // An ECDSA r or s (mpint bytes) as 32 big-endian bytes, left-padded:
    // leading zero bytes dropped, negative, zero and over-long values refused.
    static bool ecdsaScalar(const DataBuffer &mpint, unsigned char out[32]);

private:
    static bool verifyRsa(uint32_t algorithm, const DataBuffer &blob, const DataBuffer &sig, const DataBuffer &h,
                          StringBuffer &fingerprint, LogBase &log);
    static bool verifyDss(const DataBuffer &blob, const DataBuffer &sig, const DataBuffer &h,
                          StringBuffer &fingerprint, LogBase &log);
    static bool verifyEcdsa(const DataBuffer &blob, const DataBuffer &sig, const DataBuffer &h,
                            StringBuffer &fingerprint, LogBase &log);
    static bool verifyEd25519(const DataBuffer &blob, const DataBuffer &sig, const DataBuffer &h,
                              StringBuffer &fingerprint, LogBase &log);
};
