#include "pki/api/SharedCertChain.h"

#include <new>

#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "pki/api/ClsCertChain.h"

SharedCertChain::~SharedCertChain() { ClsBase::releaseIfValid(m_chain); }

SharedCertChain *SharedCertChain::create(ClsCertChain *chain)
{
    auto *s = new (std::nothrow) SharedCertChain();
    if (!s)
        return nullptr;
    s->m_chain = chain;
    s->addRef();
    return s;
}

int32_t SharedCertChain::getNumCerts()
{
    CritSecExitor lock(*this);
    return m_chain ? m_chain->getNumCerts() : 0;
}

bool SharedCertChain::getCertBinary(int32_t index, DataBuffer &out, LogBase &log)
{
    return m_chain && m_chain->getCertBinary(index, out, log);
}

Certificate *SharedCertChain::getCertificate(int32_t index, LogBase &log)
{
    CritSecExitor lock(*this);
    return m_chain ? m_chain->getCertificate(index, log) : nullptr;
}

void SharedCertChain::logCertChain(LogBase &log)
{
    CritSecExitor lock(*this);
    if (m_chain)
        m_chain->certChain(log);
    else
        log.logInfo("The certificate chain is empty.");
}
