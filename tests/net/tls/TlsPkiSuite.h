// A test suite over the TLS tests' certificates (TlsTestPki.h): made once per
// suite in a folder of its own, with the test CA the only trusted root while
// each test runs; and the Python HTTPS peer with one of them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/net/PeerProcess.h"
#include "tests/net/tls/TlsTestPki.h"
#include "tests/net/tls/TlsTrustRoots.h"
#include "tests/support/TempDir.h"

namespace tlstest {

class PkiSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new zdtest::TempDir();
        makeTestPki(s_dir->path().string());
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override { activateRootDers({readFileBytes(s_dir->file("ca.der"))}); }
    void TearDown() override { activateRootDers({}); }

    // https_peer.py with the certificate and key of that name, serving the folder; its port, or 0.
    static int startHttpsPeer(PeerProcess &peer, const std::string &cert)
    {
        if (!peer.start({"/usr/bin/python3", PeerProcess::fixture("https_peer.py"), s_dir->file(cert + ".pem"),
                         s_dir->file(cert + ".key"), s_dir->path().string()}))
            return 0;
        return peer.readPort();
    }

    static inline zdtest::TempDir *s_dir = nullptr;
};

} // namespace tlstest
