/*
 * Passes the property and certificate calls on to the ClsTrustedRoots held in m_core, naming the
 * target method as a template argument of a shared helper. The helper picked sets the shape of the
 * answer: getValue and putValue for properties, callFlag for a bool outcome, callNew for a result
 * handed back as a ZdCert.
 */
#include "api/ZdTrustedRoots.h"

#include <new>

#include "api/WrapperCalls.h"
#include "api/ZdCert.h"
#include "pki/api/ClsCert.h"
#include "pki/api/ClsTrustedRoots.h"

using Roots = ClsTrustedRoots;

ZdTrustedRoots::ZdTrustedRoots() { m_core.attach(Roots::createNewCls()); }

// A failed allocation of the wrapper gives null rather than std::bad_alloc.
ZdTrustedRoots *ZdTrustedRoots::createNew() { return new (std::nothrow) ZdTrustedRoots(); }

void ZdTrustedRoots::attachImpl(ClsTrustedRoots *impl) { m_core.attach(impl); }

void ZdTrustedRoots::resetContent()
{
    if (ClsBase *impl = m_core.impl())
        impl->resetContent();
}

int ZdTrustedRoots::get_NumCerts() { return getValue<&Roots::get_NumCerts>(*this); }
bool ZdTrustedRoots::get_TrustSystemCaRoots() { return getValue<&Roots::get_TrustSystemCaRoots>(*this); }
void ZdTrustedRoots::put_TrustSystemCaRoots(bool on) { putValue<&Roots::put_TrustSystemCaRoots>(*this, on); }
bool ZdTrustedRoots::AddCert(ZdCert &cert) { return callFlag<&Roots::AddCert>(*this, cert); }
bool ZdTrustedRoots::LoadCaCertsPem(const char *path) { return callFlag<&Roots::LoadCaCertsPem>(*this, path); }
ZdCert *ZdTrustedRoots::GetCert(int index) { return callNew<ZdCert, &Roots::GetCert>(*this, index); }
bool ZdTrustedRoots::Activate() { return callFlag<&Roots::Activate>(*this); }
bool ZdTrustedRoots::Deactivate() { return callFlag<&Roots::Deactivate>(*this); }
