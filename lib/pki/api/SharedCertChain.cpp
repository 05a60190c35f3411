/*
 * Wraps one ClsCertChain in a reference-counted object so that several users can share it. The
 * wrapper owns one reference to the chain from create until its destructor, and forwards requests
 * to it. Without a chain the answers are zero, null or false.
 */
#include "pki/api/SharedCertChain.h"

#include <new>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "pki/api/ClsCertChain.h"
#include "pki/x509/Certificate.h"

SharedCertChain::~SharedCertChain() { ClsBase::releaseIfValid(m_chain); }

SharedCertChain *SharedCertChain::create(ClsCertChain *chain)
{
    auto *s = new (std::nothrow) SharedCertChain();
    if (!s)
        return nullptr;
    // No reference is added, because the caller's own moves in here and the destructor gives it
    // back.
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

bool SharedCertChain::getPrivateKey(int32_t index, DataBuffer &der, Certificate **certOut, bool &notExportable,
                                    LogBase &log)
{
    // Outputs are reset before the lookup, so an early failure leaves no old key, flag or
    // certificate behind.
    notExportable = false;
    der.setSecure(true);
    der.secureClear();
    if (certOut)
        *certOut = nullptr;
    CritSecExitor lock(*this);
    Certificate *cert = m_chain ? m_chain->getCertificate(index, log) : nullptr;
    if (!cert)
        return false;
    if (cert->certGetPrivateKeyAsDER(der, notExportable, log))
        return true;
    // Only a refused export goes on; any other failure ends here with notExportable still false.
    if (!notExportable)
        return false;
    log.logError("Unable to export the private key.");
    if (!certOut)
        return false;
    *certOut = cert;
    return true;
}

void SharedCertChain::logCertChain(LogBase &log)
{
    CritSecExitor lock(*this);
    if (m_chain)
        m_chain->certChain(log);
    else
        log.logInfo("The certificate chain is empty.");
}
