// A server's certificate chain for the tests: one certificate (DER) with its
// private key (DER), as a TLS server presents it. One reference for the caller.
#pragma once

#include <gtest/gtest.h>

#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "pki/api/ClsCertChain.h"
#include "pki/api/SharedCertChain.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"
#include "tests/net/tls/TlsTestBytes.h"

namespace tlstest {

inline SharedCertChain *serverChain(const Bytes &certDer, const Bytes &keyDer)
{
    LogNull log;
    Certificate *c = Certificate::createFromBinary(certDer.data(), uint32_t(certDer.size()), nullptr, log);
    DataBuffer key;
    key.append(keyDer.data(), uint32_t(keyDer.size()));
    EXPECT_TRUE(c && c->setPrivateKeyDer(key, log));
    ExtPtrArray holders;
    CertificateHolder::appendToList(c, holders, log);
    ClsCertChain *chain = ClsCertChain::create();
    chain->injectChain(holders, log);
    return SharedCertChain::create(chain);
}

} // namespace tlstest
