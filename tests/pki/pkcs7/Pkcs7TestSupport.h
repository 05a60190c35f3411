// Helpers of the PKCS#7 tests: the fixtures (made once per run by
// make_fixtures.sh with OpenSSL), messages loaded from them, and peers.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/pkcs7/Pkcs7.h"
#include "tests/pki/MadeFixtures.h"
#include "tests/pki/PkiTestSupport.h"

namespace pkcs7test {

using pkitest::Bytes;

// The fixture folder, made once per build tree and shared by every test
// process (under a lock); the test fails with the generator's output when it
// cannot be made. list.txt, written last, marks a complete folder.
inline const std::string &fixtureDir()
{
    static std::string failure;
    static const std::string dir =
        pkitest::madeFixtureDir("pkcs7_fixtures", "tests/pki/pkcs7/make_fixtures.sh", failure);
    EXPECT_FALSE(dir.empty()) << "make_fixtures.sh failed (is openssl installed?): " << failure;
    return dir;
}

// Whether openssl here can make the fixture; a row that reads one asks first.
inline zdtest::PeerAbility made(const std::string &file)
{
    const auto legacy = pkitest::legacyCipher;
    return pkitest::opensslMakes(fixtureDir(), file,
                                 {legacy("env_rc2_40", "RC2-40-CBC"), legacy("env_rc2_128", "RC2-CBC"),
                                  legacy("pbe_PBE-SHA1-RC2-40", "RC2-40-CBC"), legacy("pbe_PBE-SHA1-RC2-128", "RC2-CBC"),
                                  legacy("pbe_PBE-SHA1-RC4-128", "RC4"), legacy("pbe_PBE-SHA1-RC4-40", "RC4-40"),
                                  pkitest::dsaKeys("dsa")});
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
