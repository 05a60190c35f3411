// The server's host key and its signature over the exchange hash: the key
// blobs of "ssh-rsa", "ssh-dss", "ecdsa-sha2-nistp256" and "ssh-ed25519",
// their signature blobs, and the fingerprint line of the key.
#pragma once

#include <cstdint>

#include "crypto/CoreTypes.h"

class ZandrelBignum;
class _zdEccKey;
class dsa_key;
class rsa_key;

class SshHostKeySignature {
public:
    virtual ~SshHostKeySignature() = default;

    // The name an agreed host-key algorithm code stands for; null for an unknown code.
    static const char *algorithmName(uint32_t hostKeyAlgorithm);
    // The key type inside a host-key blob ("ssh-rsa" for the rsa-sha2 algorithms too).
    static bool blobKeyType(const DataBuffer &blob, StringBuffer &type);
    // A key type ("ssh-ed25519", "ecdsa-sha2-nistp384", ...) whose keys this client verifies.
    static bool isSupportedKeyType(const char *type);
    // True when sig is a valid signature over h by the key in blob under the
    // agreed algorithm; fingerprint receives "<type> <bits> <md5 hex>".
    static bool verify(uint32_t hostKeyAlgorithm, const DataBuffer &blob, const DataBuffer &sig,
                       const DataBuffer &h, StringBuffer &fingerprint, LogBase &log);
    // An ECDSA r or s (mpint bytes) as 32 big-endian bytes, left-padded:
    // leading zero bytes dropped, negative, zero and over-long values refused.
    static bool ecdsaScalar(const DataBuffer &mpint, unsigned char out[32]);

    // A cursor over a blob (the bytes still to read): one SSH string, or none
    // (null, 0) when fewer than 4 bytes remain or the length overruns them.
    static bool sshBlobGetString(const unsigned char *&cursor, uint32_t &remaining, const unsigned char *&str,
                                 uint32_t &length);
    // One string as a non-negative big number; the DSS form refuses a negative mpint.
    static bool sshBlobGetComponent(const unsigned char *&cursor, uint32_t &remaining, ZandrelBignum &out,
                                    uint32_t &length);
    static bool sshBlobGetDssComponent(const unsigned char *&cursor, uint32_t &remaining, ZandrelBignum &out,
                                       uint32_t &length);
    // The public keys of the host-key blobs.
    static bool parseRsaHostKey(const DataBuffer &blob, rsa_key &key, LogBase &log);
    static bool parseDssHostKey(const DataBuffer &blob, dsa_key &key, LogBase &log);
    static bool parseEcdsaHostKey(const DataBuffer &blob, _zdEccKey &key, LogBase &log);

private:
    static bool rsaHostKeyVerify(uint32_t algorithm, const rsa_key &rsa, const DataBuffer &sig, const DataBuffer &h,
                                 LogBase &log);
    static bool dssHostKeyVerify(const dsa_key &dsa, const DataBuffer &sig, const DataBuffer &h, LogBase &log);
    static bool eccVerifySig(_zdEccKey &key, const DataBuffer &sig, const DataBuffer &h, LogBase &log);
    static bool ed25519VerifyHostKey(const DataBuffer &blob, const DataBuffer &sig, const DataBuffer &h,
                                     StringBuffer &fingerprint, LogBase &log);
};
