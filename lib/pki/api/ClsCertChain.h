// The certificate-chain object: the leaf first, each next certificate the
// issuer of the one before; also loaded from a JSON Web Key's "x5c" array.
#pragma once

#include <cstdint>

#include "core/containers/ExtPtrArray.h"
#include "core/objects/ClsBase.h"

class Certificate;
class ClsCert;
class ClsJsonObject;
class ClsTrustedRoots;
class XString;
class DataBuffer;
class LogBase;

class ClsCertChain : public ClsBase {
public:
    ClsCertChain();
    ~ClsCertChain() override;

    static ClsCertChain *create();
    void resetContent() override;

    // --- Public methods ---
    // A new certificate object sharing the certificate at index, or null.
    ClsCert *GetCert(int32_t index);
    bool GetCertBinary(int32_t index, DataBuffer &out);
    int32_t get_NumExpiredCerts();
    bool VerifyCertSignatures();
    // The last certificate is one the object holds and the chain's signatures verify.
    bool IsRootTrusted(ClsTrustedRoots &roots);
    // Appends the certificates of the object's "x5c" array (base64 DER, leaf first), parsed on first use.
    bool LoadX5C(ClsJsonObject &json);
    bool loadX5C(ClsJsonObject &json, LogBase &log);

    // --- Internal ---
    int32_t getNumCerts();
    bool lastCertIsSelfIssued();
    // GetCert without the method's log.
    ClsCert *getCertInChain(int32_t index, LogBase &log);
    Certificate *getCertificate(int32_t index, LogBase &log);
    bool getCertBinary(int32_t index, DataBuffer &out, LogBase &log);
    // Takes every holder of the list (left empty) in place of the chain's own.
    bool injectChain(ExtPtrArray &holders, LogBase &log);
    bool copyToChain(ExtPtrArray &holders, LogBase &log);
    bool copyChain(ExtPtrArray &holders, LogBase &log);
    void certChain(LogBase &log);
    bool verifyCertSignatures(LogBase &log);
    // The last certificate is an activated root: the same one or the same key.
    bool isRootTrusted(LogBase &log);

private:
    // Verifies the first count certificates, each against the next (the last
    // of the chain against itself): how many were checked, -1 at a failure.
    int32_t verifyFirst(int32_t count, LogBase &log);
    // The last certificate with its subject DN (values only), or null.
    Certificate *rootAndDn(XString &dn, LogBase &log);

    ExtPtrArray m_certs;
};
