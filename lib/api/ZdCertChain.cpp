#include "api/ZdCertChain.h"

#include <new>

#include "api/WrapperCalls.h"
#include "api/ZdCert.h"
#include "pki/api/ClsCert.h"
#include "pki/api/ClsCertChain.h"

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
