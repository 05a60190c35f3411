// The trusted-roots object: an application collects root certificates and
// activates them as the process-wide explicit roots, or hands them over as the
// roots taken from the system stores (sysActivate). Java key stores wait for
// the key stores.
#pragma once

#include "core/containers/ExtPtrArray.h"
#include "core/containers/ZdHashMap.h"
#include "core/objects/ClsBase.h"

class Certificate;
class CertificateHolder;
class ClsCert;
class ClsJavaKeyStore;
class DataBuffer;
class LogBase;
class XString;

class ClsTrustedRoots : public ClsBase {
public:
    ClsTrustedRoots();
    ~ClsTrustedRoots() override;

    static ClsTrustedRoots *createNewCls();
    void resetContent() override;

    // --- Public methods ---
    bool Activate();
    bool Deactivate();
    bool LoadCaCertsPem(XString &path);
    bool AddCert(ClsCert &cert);
    // Every trusted-certificate entry of the key store; stops at the first that fails.
    bool AddJavaKeyStore(ClsJavaKeyStore &keyStore);
    // A new certificate object for the root at index, or null.
    ClsCert *GetCert(int32_t index);
    int32_t get_NumCerts();
    bool get_TrustSystemCaRoots();
    void put_TrustSystemCaRoots(bool on);

    // --- Internal ---
    // Replaces the roots taken from the system stores by copies of the collection (no object lock).
    bool sysActivate(LogBase &log);
    bool loadCaCertsPem(XString &path, LogBase &log);
    bool addCert(ClsCert &cert, LogBase &log);
    // der is moved into the collection; a key already present is kept as it is.
    bool addTrustedRoot(XString &subjectDn, DataBuffer &der, LogBase &log);
    CertificateHolder *getCertificate(int32_t index, LogBase &log);
    CertificateHolder *getCertificateByDN(XString &subjectDn, LogBase &log);
    // True only for a collected root with that subject DN that is cert or
    // holds its public key: a name alone trusts nothing.
    bool containsCertWithSubjectDN(XString &subjectDn, Certificate &cert, LogBase &log);

private:
    // The first collected root with the key, or null.
    const DataBuffer *derOf(const char *subjectDn);

    ExtPtrArray m_roots;
    _zdHashMap m_keys;
};
