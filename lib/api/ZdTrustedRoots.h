// The public trusted roots: a narrow wrapper over one ClsTrustedRoots, the
// collection of root certificates a chain may end at. It holds what
// ZdCertChain::IsRootTrusted and the callers that fill it need: add
// certificates, read a PEM bundle, and make the collection the process's
// trusted roots. Without a live object every member answers false, 0, null
// or nothing.
#pragma once

#include "api/ZdMultiByteBase.h"

class ClsTrustedRoots;
class ZdCert;

class ZdTrustedRoots : public ZdMultiByteBase {
public:
    // Holds a new empty collection.
    ZdTrustedRoots();
    ~ZdTrustedRoots() override = default;

    static ZdTrustedRoots *createNew();
    // Adopts the collection's reference; null or the held one changes nothing.
    void attachImpl(ClsTrustedRoots *impl);
    void resetContent();

    int get_NumCerts();
    // Whether the system's root stores count as well.
    bool get_TrustSystemCaRoots();
    void put_TrustSystemCaRoots(bool on);
    bool AddCert(ZdCert &cert);
    bool LoadCaCertsPem(const char *path);
    // A new certificate object for the root at index, or null.
    ZdCert *GetCert(int index);
    // The collection becomes, or stops being, the process's trusted roots.
    bool Activate();
    bool Deactivate();
};
