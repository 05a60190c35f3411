// Makes the given certificates (DER) the process's trusted roots; an empty
// list trusts nothing. Tests never depend on the machine's CA bundle.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "pki/x509/TrustedRoots.h"
#include "pki/x509/UnparsedCert.h"
#include "pki/x509/ZandrelX509.h"
#include "tests/net/tls/TlsTestBytes.h"

namespace tlstest {

inline void activateRootDers(const std::vector<Bytes> &roots)
{
    ExtPtrArray list;
    list.setOwnsItems(true);
    LogNull log;
    for (const Bytes &der : roots) {
        ZandrelX509 *x = ZandrelX509::create();
        x->addRef();
        DataBuffer d;
        d.append(der.data(), uint32_t(der.size()));
        ASSERT_TRUE(x->loadX509Der(d, log));
        auto *u = new UnparsedCert();
        x->getDN(true, false, u->subjectDn, log);
        u->der.append(der.data(), uint32_t(der.size()));
        list.appendObject(u);
        x->release();
    }
    TrustedRoots::replaceAll(list, log);
}

} // namespace tlstest
