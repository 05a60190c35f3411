// An RSA key: the eight components of RFC 8017's RSAPrivateKey (the public
// ones alone for a public key), an explicit modulus length and the private flag.
#pragma once

#include <cstdint>

#include "core/objects/ZandrelCritSec.h"
#include "crypto/CoreTypes.h"
#include "crypto/bignum/MpInt.h"
#include "crypto/bignum/MpNat.h"
#include "crypto/rsa/RsaSetUp.h"
#include "crypto/rsa/ZdKeyBase.h"

class rsa_key : public _zdKeyBase {
public:
    rsa_key() = default;
    ~rsa_key() override = default;

    // The explicit modulus length when set, else the modulus's bit count.
    uint32_t get_ModulusBitLen() const;
    // Byte length of signatures and ciphertexts.
    uint32_t modulusBytes() const { return (get_ModulusBitLen() + 7) / 8; }
    bool isPrivate() const { return m_isPrivate; }
    bool hasCrt() const;
    // An odd modulus above 1 and 1 < e < n: what any loaded key must show.
    bool isPlausible() const;
    bool copyFrom(const rsa_key &other);
    void clear();

    // --- DER forms (defined with the ASN.1 code, lib/pki/keys) ---
    // PKCS#1 RSAPrivateKey or RSAPublicKey, PKCS#8 PrivateKeyInfo or
    // SubjectPublicKeyInfo (rsaEncryption); false when the bytes are no RSA key.
    bool loadRsaDer(const DataBuffer &der, LogBase &log);
    bool toPkcs1PrivateDer(DataBuffer &out, LogBase &log) const;
    bool toPkcs1PublicDer(DataBuffer &out, LogBase &log) const;
    // SubjectPublicKeyInfo with rsaEncryption and a NULL parameter.
    bool toSpkiDer(DataBuffer &out, LogBase &log) const;
    bool toPkcs8Der(DataBuffer &out, LogBase &log) const;

    // The blinding pair of the private-key operations, (r^e, r^-1) mod n:
    // squared on each use and drawn afresh every 32 uses or when the key changes.
    struct Blinding {
        ZandrelCritSec lock;
        mpnat::Nat a, ai;
        int uses = 0;
        // The public numbers the pair was drawn for.
        std::shared_ptr<const RsaPublicSetUp> drawnFor;
    };
    mutable Blinding m_blinding;
    mutable RsaSetUp m_setUp;

    uint32_t m_modulusBits = 0;
    bool m_isPrivate = false;
    mp_int e, N, d, p, q, dP, dQ, qInv;
};
