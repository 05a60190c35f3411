#include "api/ZdCertChain.h"

#include <new>

#include "api/WrapperCalls.h"
#include "api/ZdCert.h"
#include "api/ZdJsonObject.h"
#include "api/ZdTrustedRoots.h"
#include "json/ClsJsonObject.h"
#include "pki/api/ClsCert.h"
#include "pki/api/ClsCertChain.h"
#include "pki/api/ClsTrustedRoots.h"

using Chain = ClsCertChain;

ZdCertChain::ZdCertChain() { m_core.attach(Chain::create()); }

ZdCertChain *ZdCertChain::createNew() { return new (std::nothrow) ZdCertChain(); }

void ZdCertChain::attachImpl(ClsCertChain *impl) { m_core.attach(impl); }

void ZdCertChain::resetContent()
{
    if (ClsBase *impl = m_core.impl())
        impl->resetContent();
}

int ZdCertChain::get_NumCerts() { return getValue<&Chain::getNumCerts>(*this); }
int ZdCertChain::get_NumExpiredCerts() { return getValue<&Chain::get_NumExpiredCerts>(*this); }
bool ZdCertChain::get_LastCertSelfIssued() { return getValue<&Chain::lastCertIsSelfIssued>(*this); }
ZdCert *ZdCertChain::GetCert(int index) { return callNew<ZdCert, &Chain::GetCert>(*this, index); }
bool ZdCertChain::VerifyCertSignatures() { return callKept<&Chain::VerifyCertSignatures>(*this, false); }

bool ZdCertChain::IsRootTrusted(ZdTrustedRoots &trustedRoots)
{
    return callKept<&Chain::IsRootTrusted>(*this, false, trustedRoots);
}

bool ZdCertChain::LoadX5C(ZdJsonObject &jsonKey) { return callFlag<&Chain::LoadX5C>(*this, jsonKey); }
