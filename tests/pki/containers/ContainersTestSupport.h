// Helpers of the container tests: the fixtures (made once per build tree by
// make_fixtures.sh with OpenSSL) and loading them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/buffers/DataBuffer.h"
#include "core/strings/XString.h"
#include "tests/pki/MadeFixtures.h"
#include "tests/pki/PkiTestSupport.h"

namespace containertest {

// The test fails with the generator's output when the folder cannot be made.
inline const std::string &fixtureDir()
{
    static std::string failure;
    static const std::string dir =
        pkitest::madeFixtureDir("container_fixtures", "tests/pki/containers/make_fixtures.sh", failure);
    EXPECT_FALSE(dir.empty()) << "make_fixtures.sh failed (is openssl installed?): " << failure;
    return dir;
}

// Whether openssl here can make the fixture; a row that reads one asks first.
inline zdtest::PeerAbility made(const std::string &file)
{
    using pkitest::dsaKeys;
    using pkitest::pkcs12Legacy;
    const auto legacy = pkitest::legacyCipher;
    return pkitest::opensslMakes(fixtureDir(), file,
                                 {pkcs12Legacy("legacy"), pkcs12Legacy("rootfirst"), pkcs12Legacy("nomac"),
                                  pkcs12Legacy("empty"), legacy("p8_rc2", "RC2-CBC"),
                                  legacy("p8_sha1_rc2_40", "RC2-40-CBC"), legacy("p8_sha1_rc2_128", "RC2-CBC"),
                                  legacy("p8_md5_des", "DES-CBC"), legacy("p8_sha1_des", "DES-CBC"), dsaKeys("dsa"),
                                  dsaKeys("trad_dsa")});
}

inline std::string path(const std::string &file) { return fixtureDir() + "/" + file; }

inline DataBuffer fixture(const std::string &file) { return pkitest::fileBytes(path(file)); }

inline std::string text(const std::string &file)
{
    const pkitest::Bytes b = pkitest::readFile(path(file));
    return std::string(b.begin(), b.end());
}

inline void writeFile(const std::string &file, const DataBuffer &data)
{
    pkitest::Bytes b(data.getData(), data.getData() + data.getSize());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
}

} // namespace containertest
