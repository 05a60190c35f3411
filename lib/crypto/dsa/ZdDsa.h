// DSA signatures (FIPS 186-4) in the DER form of X.509 and CMS and the bare
// r || s form of SSH.
#pragma once

#include <cstdint>

#include "crypto/CoreTypes.h"

class dsa_key;

class _zdDsa {
public:
    virtual ~_zdDsa() = default;

    // DER SEQUENCE { r, s } over a hash; true when the check ran, verified
    // tells whether the signature holds.
    static bool verifyAsnSignature(const unsigned char *sig, uint32_t sigLen, const unsigned char *hash,
                                   uint32_t hashLen, const dsa_key &key, bool &verified, LogBase &log);
    static bool signHashAsn(const unsigned char *hash, uint32_t hashLen, const dsa_key &key, DataBuffer &out,
                            LogBase &log);
    // SSH: the SHA-1 of the data checked against an "ssh-dss" signature blob
    // or a bare 40-byte r || s. flags must be 0. The result is the validity.
    static bool dssVerifySig(const dsa_key &key, const unsigned char *sig, uint32_t sigLen, int flags,
                             const unsigned char *data, uint32_t dataLen, bool &valid, LogBase &log);
    // r || s, each big-endian, left-padded to at least 20 bytes.
    static bool sshDssSign(const unsigned char *hash, uint32_t hashLen, const dsa_key &key, DataBuffer &out,
                           LogBase &log);
    // "ssh-dss <bits> <md5 of the public blob>" (defined with the SSH blobs, lib/net/ssh).
    static bool sshDssFingerprint(const dsa_key &key, StringBuffer &out);

    // The core operations on big-endian r and s.
    static bool verifyRs(const DataBuffer &r, const DataBuffer &s, const unsigned char *hash, uint32_t hashLen,
                         const dsa_key &key, bool &verified, LogBase &log);
    static bool signRs(const unsigned char *hash, uint32_t hashLen, const dsa_key &key, DataBuffer &r, DataBuffer &s,
                       LogBase &log);
};
