#include "pki/certstore/SslCerts.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "pki/api/ClsCert.h"
#include "pki/api/ClsCertChain.h"
#include "pki/api/SharedCertChain.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/containers/CertMgr.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"

namespace {

SharedCertChain *shared(ClsCertChain *chain)
{
    SharedCertChain *s = chain ? SharedCertChain::create(chain) : nullptr;
    if (chain && !s)
        ClsBase::releaseIfValid(chain);
    return s;
}

} // namespace

SharedCertChain *SslCerts::buildSslClientCertChainPfx(XString &path, XString &password, SystemCerts &sysCerts,
                                                       LogBase &log)
{
    LogContextExitor ctx(log, "buildSslClientCertChainPfx");
    password.setSecure(true);
    DataBuffer pfx;
    pfx.setSecure(true);
    if (!pfx.loadFileX(path, log))
        return nullptr;
    CertificateHolder *holder = nullptr;
    const bool added = sysCerts.addPfxSource(pfx, password.getUtf8(), &holder, log);
    Certificate *cert = added && holder ? holder->getCertPtr(log) : nullptr;
    ClsCertChain *chain = cert ? Certificate::constructCertChain(cert, sysCerts, false, log) : nullptr;
    delete holder;
    return shared(chain);
}

SharedCertChain *SslCerts::buildSslClientCertChainPem(XString &pathOrPem, XString &password, SystemCerts &sysCerts,
                                                      LogBase &log)
{
    LogContextExitor ctx(log, "buildSslClientCertChainPem");
    password.setSecure(true);
    // The PEM's certificates and keys go through a vault of their own.
    CertMgr *vault = CertMgr::create();
    if (!vault)
        return nullptr;
    CertificateHolder *holder = nullptr;
    const bool imported = vault->importPemFile(pathOrPem, password.getUtf8(), &holder, log);
    Certificate *cert = imported && holder ? holder->getCertPtr(log) : nullptr;
    ClsCertChain *chain = nullptr;
    if (cert && sysCerts.addCertVault(*vault, log))
        chain = Certificate::constructCertChain(cert, sysCerts, false, log);
    delete holder;
    vault->release();
    return shared(chain);
}

SharedCertChain *SslCerts::buildSslClientCertChain(ClsCert &cert, SystemCerts &sysCerts, LogBase &log)
{
    LogContextExitor ctx(log, "buildSslClientCertChain");
    Certificate *c = cert.getCertificate();
    if (!c)
        return nullptr;
    ClsCertChain *chain = Certificate::constructCertChain(c, sysCerts, false, log);
    if (!chain) {
        SystemCerts *own = cert.getSystemCerts();
        if (own && own != &sysCerts && sysCerts.mergeSysCerts(*own, log))
            chain = Certificate::constructCertChain(c, sysCerts, false, log);
    }
    return shared(chain);
}
