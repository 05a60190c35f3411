// Certificate signatures made with DSA, ECDSA and Ed25519 keys: the digest
// is the one the signature algorithm names, and an algorithm that does not
// belong to the issuer's key type is refused.
#pragma once

#include "crypto/CoreTypes.h"

struct CertDerParts;

namespace certsig {

// True for the key algorithm OIDs verified here.
bool isNonRsaKey(const char *keyOid);

// The verdict over the tbsCertificate. issuerKey is what x509_getPublicKey
// gives: the SubjectPublicKeyInfo for DSA and EC, the 32 key bytes for Ed25519.
bool verifyNonRsa(const CertDerParts &parts, const char *sigOid, const char *keyOid, const DataBuffer &issuerKey,
                  LogBase &log);

// A recovered PKCS#1 v1.5 block is exactly the DigestInfo of the digest
// (parameters NULL or absent); nothing lenient about its encoding.
bool digestInfoMatches(int hashId, const DataBuffer &digest, const DataBuffer &recovered);

} // namespace certsig
