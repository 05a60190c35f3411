// The public certificate chain: a narrow wrapper over one ClsCertChain, the
// certificates of a chain, leaf first. Certificates it hands out are new
// objects of their own. Without a live chain every member answers 0, false,
// null or nothing.
#pragma once

#include "api/ZdMultiByteBase.h"

class ClsCertChain;
class ZdCert;
class ZdJsonObject;
class ZdTrustedRoots;

class ZdCertChain : public ZdMultiByteBase {
public:
    // Holds a new empty chain.
    ZdCertChain();
    ~ZdCertChain() override = default;

    static ZdCertChain *createNew();
    // Adopts the chain's reference; null or the held one changes nothing.
    void attachImpl(ClsCertChain *impl);
    // Takes and gives back the chain's lock; nothing else.
    void resetContent();

    int get_NumCerts();
    int get_NumExpiredCerts();
    // The chain is not empty and its last certificate is self-issued.
    bool get_LastCertSelfIssued();
    // 0 is the leaf; null out of range.
    ZdCert *GetCert(int index);
    // Leaves the last-call flag false whatever it answers.
    bool VerifyCertSignatures();
    // The last certificate is one the collection holds (or carries its key),
    // and every certificate below it is signed by the next; a name alone is
    // no trust. Leaves the last-call flag false whatever it answers.
    bool IsRootTrusted(ZdTrustedRoots &trustedRoots);
    // Appends the certificates of a JSON Web Key's "x5c" array (base64 DER, leaf first).
    bool LoadX5C(ZdJsonObject &jsonKey);
};
