// Helpers of the PKCS#7 tests: the fixtures (made once per run by
// make_fixtures.sh with OpenSSL), messages loaded from them, and peers.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/pkcs7/Pkcs7.h"
#include "tests/pki/PkiTestSupport.h"

namespace pkcs7test {

using pkitest::Bytes;

// The fixture folder; the test fails with the generator's output when it cannot be made.
inline const std::string &fixtureDir()
{
    static std::string failure;
    static const std::string dir = [] {
        std::string d = pkitest::tempPath("_p7fx");
        const std::string cmd = "mkdir -p " + d + " && sh " + std::string(ZD_SOURCE_DIR) +
                                "/tests/pki/pkcs7/make_fixtures.sh " + d + " 2>&1";
        if (pkitest::shell(cmd, &failure) != 0)
            return std::string();
        static std::string removeLater;
        removeLater = d;
        std::atexit([] { pkitest::shell("rm -rf " + removeLater); });
        return d;
    }();
    EXPECT_FALSE(dir.empty()) << "make_fixtures.sh failed (is openssl installed?): " << failure;
    return dir;
}

inline std::string path(const std::string &file) { return fixtureDir() + "/" + file; }

inline DataBuffer db(const Bytes &b)
{
    DataBuffer d;
    d.append(b.data(), uint32_t(b.size()));
    return d;
}

inline DataBuffer fixture(const std::string &file) { return db(pkitest::readFile(path(file))); }

// Certificate sources holding the test CA (with one reference, released at the end).
struct Sources {
    Sources() : certs(SystemCerts::create())
    {
        certs->addRef();
        LogNull quiet;
        certs->addCertDer(fixture("ca.der"), quiet);
    }
    ~Sources() { certs->release(); }
    Sources(const Sources &) = delete;
    Sources &operator=(const Sources &) = delete;
    SystemCerts *certs;
};

// A message loaded from a fixture's DER; its certificates go to sources.
inline bool load(Pkcs7 &p7, const std::string &file, SystemCerts *sources, LogBase &log, const char *password = nullptr)
{
    DataBuffer der = fixture(file);
    bool revert = false;
    return p7.loadPkcs7Der(der, false, password, 0, revert, sources, log);
}

} // namespace pkcs7test
