// The probes that decide whether a peer row can run here, and the record of
// the rows that cannot: a peer that lacks a suite, one that has it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/PeerAbilities.h"
#include "tests/support/PeerRows.h"
#include "tests/support/TempDir.h"

namespace {

using zdtest::gnutlsCipherSuite;
using zdtest::opensslCipherSuite;

// An openssl that answers for finite-field DH suites as one built without them does.
std::string opensslWithoutDhe(const zdtest::TempDir &dir)
{
    const std::string path = dir.file("openssl");
    std::ofstream(path) << "#!/bin/sh\n"
                           "for a in \"$@\"; do case $a in DHE-*)\n"
                           "  echo 'Error in cipher list' >&2\n"
                           "  echo '80CBCA8F1E7F0000:error:0A0000B9:SSL routines:SSL_CTX_set_cipher_list:no cipher "
                           "match:../ssl/ssl_lib.c:2741:' >&2\n"
                           "  exit 1;; esac; done\n"
                           "exec openssl \"$@\"\n";
    chmod(path.c_str(), 0755);
    return path;
}

std::string readAll(const std::string &path)
{
    std::ostringstream s;
    s << std::ifstream(path).rdbuf();
    return s.str();
}

TEST(PeerAbilities, OpensslNamesTheSuitesItLacks)
{
    zdtest::TempDir dir;
    const std::string without = opensslWithoutDhe(dir);

    EXPECT_TRUE(opensslCipherSuite("ECDHE-RSA-AES128-GCM-SHA256", "-tls1_2").can);
    EXPECT_TRUE(opensslCipherSuite("ECDHE-RSA-AES128-GCM-SHA256", "-tls1_2", without).can);
    const zdtest::PeerAbility dhe = opensslCipherSuite("DHE-RSA-AES128-SHA", "-tls1_2", without);
    EXPECT_FALSE(dhe.can);
    EXPECT_EQ(dhe.words, "openssl ciphers -s -tls1_2 DHE-RSA-AES128-SHA: no cipher match");
    EXPECT_FALSE(opensslCipherSuite("NO-SUCH-SUITE", "-tls1_2").can);
}

TEST(PeerAbilities, GnutlsNamesTheSuitesItLacks)
{
    EXPECT_TRUE(gnutlsCipherSuite("NORMAL:-KX-ALL:+DHE-RSA", "TLS_DHE_RSA_AES_128_CBC_SHA1").can);
    const zdtest::PeerAbility ecdheOnly = gnutlsCipherSuite("NORMAL:-KX-ALL:+ECDHE-RSA", "TLS_DHE_RSA_AES_128_CBC_SHA1");
    EXPECT_FALSE(ecdheOnly.can);
    EXPECT_EQ(ecdheOnly.words,
              "gnutls-cli --list --priority NORMAL:-KX-ALL:+ECDHE-RSA: TLS_DHE_RSA_AES_128_CBC_SHA1 is not listed");
    const zdtest::PeerAbility bad = gnutlsCipherSuite("NORMAL:+NO-SUCH-THING", "TLS_DHE_RSA_AES_128_CBC_SHA1");
    EXPECT_FALSE(bad.can);
    EXPECT_NE(bad.words.find("NO-SUCH-THING"), std::string::npos) << bad.words;
}

// Skipped rows go to the file ZD_PEER_SKIPS names, one line each; a table
// that ran none of its rows fails.
TEST(PeerRows, SkippedRowsAreNamedAndAnEmptyTableFails)
{
    zdtest::TempDir dir;
    const std::string record = dir.file("skips.txt");
    const char *before = std::getenv("ZD_PEER_SKIPS");
    const std::string kept = before ? before : "";
    setenv("ZD_PEER_SKIPS", record.c_str(), 1);
    {
        zdtest::PeerRows rows;
        rows.skip("TLS 1.2 DHE-RSA", "openssl ciphers: no cipher\nmatch");
        rows.ran();
    }
    EXPECT_NONFATAL_FAILURE(
        {
            zdtest::PeerRows rows;
            rows.skip("TLS 1.1 DHE-RSA", "no cipher match");
        },
        "no row of this table could be checked");
    before ? setenv("ZD_PEER_SKIPS", kept.c_str(), 1) : unsetenv("ZD_PEER_SKIPS");

    EXPECT_EQ(readAll(record),
              "PeerRows.SkippedRowsAreNamedAndAnEmptyTableFails | TLS 1.2 DHE-RSA | openssl ciphers: no cipher match\n"
              "PeerRows.SkippedRowsAreNamedAndAnEmptyTableFails | TLS 1.1 DHE-RSA | no cipher match\n");
}

} // namespace
