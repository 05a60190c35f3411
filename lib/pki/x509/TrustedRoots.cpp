/*
 * Puts two separate RootCache instances behind static methods, one for activated roots and one for
 * system roots, so that replacing or shutting down one leaves the other as it was. The caches do
 * their own locking.
 */
#include "pki/x509/TrustedRoots.h"

#include "core/buffers/DataBuffer.h"
#include "pki/x509/RootCache.h"

namespace {

// Built on the first call, so it can be used during static initialisation elsewhere; its
// destructor runs shutdown at exit.
RootCache &explicitRoots()
{
    static RootCache cache;
    return cache;
}

RootCache &systemRoots()
{
    static RootCache cache;
    return cache;
}

} // namespace

std::atomic<bool> TrustedRoots::activatedEmpty{false};
std::atomic<bool> TrustedRoots::TrustSystemCaRoots{true};

// Called for its side effect: hasEntries builds the cache, and the answer is dropped.
void TrustedRoots::checkInitialize() { explicitRoots().hasEntries(); }

bool TrustedRoots::lookupBySubjectDN(const char *dn, DataBuffer &der, bool &noExplicitRoots)
{
    if (!dn)
        return false;
    // RootCache::lookup appends, so an earlier certificate in der must go first.
    der.clearData();
    noExplicitRoots = true;
    if (!explicitRoots().lookup(dn, der))
        return false;
    noExplicitRoots = false;
    return true;
}

bool TrustedRoots::replaceAll(const ExtPtrArray &source, LogBase &) { return explicitRoots().replaceAll(source); }

bool TrustedRoots::copyAllDer(ExtPtrArray &out) { return explicitRoots().copyAllDer(out); }

void TrustedRoots::shutdown() { explicitRoots().shutdown(); }

void SysTrustedRoots::checkInitialize() { systemRoots().hasEntries(); }

bool SysTrustedRoots::lookupBySubjectDN(const char *dn, DataBuffer &der, LogBase &)
{
    if (!dn)
        return false;
    der.clearData();
    return systemRoots().lookup(dn, der);
}

bool SysTrustedRoots::replaceAll(const ExtPtrArray &source, LogBase &) { return systemRoots().replaceAll(source); }

void SysTrustedRoots::shutdown() { systemRoots().shutdown(); }
