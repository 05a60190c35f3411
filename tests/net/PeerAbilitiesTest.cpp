// The probes that decide whether a peer row can run here, the peer a TLS row
// then runs against, and the record of the rows that cannot: a peer that
// lacks a suite or an algorithm, one that has it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/net/ssh/SshdPeer.h"
#include "tests/net/tls/TlsRowPeer.h"
#include "tests/support/Command.h"
#include "tests/support/PeerAbilities.h"
#include "tests/support/PeerRows.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

using zdtest::gnutlsCipherSuite;
using zdtest::opensslCipherSuite;

// A script named after the peer program (a name on PATH, or a path) in the
// folder of dir: its own answers first, then the machine's program ("$real")
// for anything else.
std::string stubPeer(const zdtest::TempDir &dir, const std::string &folderName, const std::string &program,
                     const std::string &answers)
{
    std::string real = program.front() == '/' ? program : zdtest::mustRun("command -v " + program);
    real.erase(real.find_last_not_of('\n') + 1);
    const std::string folder = dir.file(folderName);
    const std::string path = folder + "/" + std::filesystem::path(program).filename().string();
    std::filesystem::create_directory(folder);
    std::ofstream(path) << "#!/bin/sh\nreal=" + zdtest::shellQuote(real) + "\n" + answers + "exec \"$real\" \"$@\"\n";
    chmod(path.c_str(), 0755);
    return path;
}

// A peer program (openssl or gnutls-cli) in a folder of its own, with the
// other when both are made, that answers for finite-field DH suites as one
// built without them does, or lists them as one built with them; any other
// question goes to the machine's program.
std::string peerAnsweringDhe(const zdtest::TempDir &dir, const std::string &program, bool has)
{
    struct Answers {
        const char *asks, *has, *lacks;
    };
    const Answers openssl = {"DHE-*", "  echo \"$a\"; exit 0;;\n",
                             "  echo 'Error in cipher list' >&2\n"
                             "  echo '80CBCA8F1E7F0000:error:0A0000B9:SSL routines:SSL_CTX_set_"
                             "cipher_list:no cipher match:../ssl/ssl_lib.c:2741:' >&2\n"
                             "  exit 1;;\n"};
    // GnuTLS built without DHE does not know the name in a priority string.
    const Answers gnutls = {"*+DHE-RSA*",
                            "  printf 'Cipher suites for %s\\nTLS_DHE_RSA_AES_256_CBC_SHA1\\t0x00, 0x39\\tTLS1.0\\n"
                            "TLS_DHE_RSA_AES_256_GCM_SHA384\\t0x00, 0x9f\\tTLS1.2\\n' \"$a\"; exit 0;;\n",
                            "  printf 'Cipher suites for %s\\n' \"$a\"; echo 'Syntax error at: +DHE-RSA' >&2; exit 1;;\n"};
    const Answers &answers = program == "openssl" ? openssl : gnutls;
    return stubPeer(dir, has ? "with-dhe" : "without-dhe", program,
                    "for a in \"$@\"; do case $a in " + std::string(answers.asks) + ")\n" +
                        (has ? answers.has : answers.lacks) + "esac; done\n");
}

std::string opensslAnsweringDhe(const zdtest::TempDir &dir, bool has) { return peerAnsweringDhe(dir, "openssl", has); }

// An ssh in a folder of its own whose -Q lists leave out DSA, as one built
// without it does; anything else goes to the machine's ssh.
std::string sshWithoutDsa(const zdtest::TempDir &dir)
{
    return stubPeer(dir, "without-dsa", "ssh",
                    "if [ \"$1\" = -Q ]; then\n"
                    "  out=$(\"$real\" \"$@\" 2>&1) || { echo \"$out\"; exit 1; }\n"
                    "  echo \"$out\" | grep -v '^ssh-dss'; exit 0\n"
                    "fi\n");
}

// An openssl in a folder of its own that answers as one built without the
// legacy provider: any command that loads it fails to start.
std::string opensslWithoutLegacy(const zdtest::TempDir &dir)
{
    return stubPeer(dir, "without-legacy", "openssl",
                    "prev=\n"
                    "for a in \"$@\"; do\n"
                    "  if [ \"$prev$a\" = -providerlegacy ] || [ \"$1$a\" = pkcs12-legacy ]; then\n"
                    "    echo \"$1: unable to load provider legacy\" >&2\n"
                    "    echo 'Hint: use -provider-path option or OPENSSL_MODULES environment variable.' >&2\n"
                    "    exit 1\n"
                    "  fi\n"
                    "  prev=$a\n"
                    "done\n");
}

// The tests' Python in a folder of its own whose hashlib lacks RIPEMD-160, as
// one over an OpenSSL 3 without the legacy provider does.
std::string pythonWithoutRipemd(const zdtest::TempDir &dir)
{
    return stubPeer(dir, "without-ripemd", ZD_PYTHON,
                    "case \"$*\" in *ripemd160*)\n"
                    "  echo 'Traceback (most recent call last):' >&2\n"
                    "  echo '  File \"<string>\", line 1, in <module>' >&2\n"
                    "  echo 'ValueError: unsupported hash type ripemd160' >&2\n"
                    "  exit 1;;\n"
                    "esac\n");
}

std::string folderOf(const std::string &path) { return std::filesystem::path(path).parent_path().string(); }

std::string readAll(const std::string &path)
{
    std::ostringstream s;
    s << std::ifstream(path).rdbuf();
    return s.str();
}

TEST(PeerAbilities, OpensslNamesTheSuitesItLacks)
{
    zdtest::TempDir dir;
    const std::string without = opensslAnsweringDhe(dir, false);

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
    EXPECT_EQ(bad.words.find("Cipher suites for"), std::string::npos) << bad.words;
    // No suite named: any suite of the priority string will do.
    EXPECT_TRUE(gnutlsCipherSuite("NORMAL:-VERS-ALL:+VERS-TLS1.2", "").can);
    EXPECT_FALSE(gnutlsCipherSuite("NORMAL:-KX-ALL:+ECDHE-RSA:-CIPHER-ALL:+AES-128-GCM:-MAC-ALL:+SHA1", "").can);
}

TEST(PeerAbilities, OpensshNamesTheAlgorithmsItLacks)
{
    EXPECT_TRUE(zdtest::opensshAlgorithm("Ciphers", "aes128-ctr").can);
    EXPECT_TRUE(zdtest::opensshAlgorithm("KexAlgorithms", "curve25519-sha256").can);
    const zdtest::PeerAbility none = zdtest::opensshAlgorithm("Ciphers", "no-such-cipher");
    EXPECT_FALSE(none.can);
    EXPECT_EQ(none.words, "ssh -Q Ciphers: no-such-cipher is not listed");
    // A name of another list is not this list's.
    EXPECT_FALSE(zdtest::opensshAlgorithm("MACs", "aes128-ctr").can);
    // Key types and the user-key signatures sshd verifies, of a build without DSA.
    zdtest::TempDir dir;
    const std::string without = sshWithoutDsa(dir);
    EXPECT_TRUE(zdtest::opensshAlgorithm("PubkeyAcceptedAlgorithms", "rsa-sha2-256").can);
    EXPECT_TRUE(zdtest::opensshAlgorithm("key", "ssh-rsa", without).can);
    EXPECT_TRUE(zdtest::opensshAlgorithm("PubkeyAcceptedAlgorithms", "ssh-rsa", without).can);
    const zdtest::PeerAbility dsa = zdtest::opensshAlgorithm("PubkeyAcceptedAlgorithms", "ssh-dss", without);
    EXPECT_FALSE(dsa.can);
    EXPECT_EQ(dsa.words, "ssh -Q PubkeyAcceptedAlgorithms: ssh-dss is not listed");
    EXPECT_FALSE(zdtest::opensshAlgorithm("key", "ssh-dss", without).can);
}

TEST(PeerAbilities, OpensslNamesTheAlgorithmsItLacks)
{
    using zdtest::OpensslProviders;
    using zdtest::opensslAlgorithm;
    EXPECT_TRUE(opensslAlgorithm("-cipher-algorithms", "des-ede3-cbc").can);
    EXPECT_TRUE(opensslAlgorithm("-cipher-algorithms", "bf-cbc", OpensslProviders::Legacy).can);
    EXPECT_TRUE(opensslAlgorithm("-cipher-algorithms", "RC2-40-CBC", OpensslProviders::Legacy).can);
    EXPECT_TRUE(opensslAlgorithm("-digest-algorithms", "md4", OpensslProviders::Legacy).can);
    EXPECT_TRUE(opensslAlgorithm("-key-managers", "DSA").can);
    const zdtest::PeerAbility none = opensslAlgorithm("-cipher-algorithms", "no-such-cipher");
    EXPECT_FALSE(none.can);
    EXPECT_EQ(none.words, "openssl list -cipher-algorithms: no-such-cipher is not listed");
    // A name of another list is not this list's.
    EXPECT_FALSE(opensslAlgorithm("-cipher-algorithms", "md4", OpensslProviders::Legacy).can);

    zdtest::TempDir dir;
    const std::string without = opensslWithoutLegacy(dir);
    EXPECT_TRUE(opensslAlgorithm("-cipher-algorithms", "des-ede3-cbc", OpensslProviders::Configured, without).can);
    EXPECT_TRUE(opensslAlgorithm("-key-managers", "DSA", OpensslProviders::Configured, without).can);
    const zdtest::PeerAbility bf = opensslAlgorithm("-cipher-algorithms", "bf-cbc", OpensslProviders::Legacy, without);
    EXPECT_FALSE(bf.can);
    EXPECT_EQ(bf.words, "openssl list -cipher-algorithms -provider legacy -provider default: "
                        "unable to load provider legacy");
    EXPECT_FALSE(opensslAlgorithm("-digest-algorithms", "md4", OpensslProviders::Legacy, without).can);
}

TEST(PeerAbilities, PythonNamesWhatItLacks)
{
    EXPECT_TRUE(zdtest::pythonAbility("import hashlib; hashlib.new('sha256')").can);
    const zdtest::PeerAbility none = zdtest::pythonAbility("import hashlib; hashlib.new('no-such-hash')");
    EXPECT_FALSE(none.can);
    EXPECT_EQ(none.words,
              "python3 -c \"import hashlib; hashlib.new('no-such-hash')\": ValueError: unsupported hash type no-such-hash");

    zdtest::TempDir dir;
    const std::string without = pythonWithoutRipemd(dir);
    EXPECT_TRUE(zdtest::pythonAbility("import hashlib; hashlib.new('sha256')", without).can);
    const zdtest::PeerAbility ripemd = zdtest::pythonAbility("import hashlib; hashlib.new('ripemd160')", without);
    EXPECT_FALSE(ripemd.can);
    EXPECT_EQ(ripemd.words,
              "python3 -c \"import hashlib; hashlib.new('ripemd160')\": ValueError: unsupported hash type ripemd160");
}

// Skipped rows go to the file ZD_PEER_SKIPS names, one line each; a table
// that ran none of its rows fails.
TEST(PeerRows, SkippedRowsAreNamedAndAnEmptyTableFails)
{
    zdtest::TempDir dir;
    const std::string record = dir.file("skips.txt");
    {
        const zdtest::ScopedEnv skips({{"ZD_PEER_SKIPS", record}});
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
    }

    EXPECT_EQ(readAll(record),
              "PeerRows.SkippedRowsAreNamedAndAnEmptyTableFails | TLS 1.2 DHE-RSA | openssl ciphers: no cipher match\n"
              "PeerRows.SkippedRowsAreNamedAndAnEmptyTableFails | TLS 1.1 DHE-RSA | no cipher match\n");
}

// An sshd row asks the ssh first on PATH for every name its lines add, with
// or without a leading "+" or "^"; one that only takes names away asks nothing.
TEST(PeerRows, SshdRowsAskOpensshForTheNamesTheyAdd)
{
    zdtest::TempDir dir;
    const std::string record = dir.file("skips.txt");
    const zdtest::ScopedEnv skips({{"ZD_PEER_SKIPS", record}});
    const zdtest::ScopedEnv withoutDsa({{"PATH", folderOf(sshWithoutDsa(dir)) + ":" + std::getenv("PATH")}});
    zdtest::PeerRows table;
    EXPECT_TRUE(sshdRowRuns(table, "rsa", {"PubkeyAcceptedAlgorithms +ssh-rsa", "MaxAuthTries 1"}));
    EXPECT_FALSE(sshdRowRuns(table, "dsa", {"PubkeyAcceptedAlgorithms +ssh-rsa,ssh-dss"}));
    EXPECT_FALSE(sshdRowRuns(table, "dsa first", {"PubkeyAcceptedAlgorithms ^ssh-dss"}));
    EXPECT_FALSE(sshdRowRuns(table, "dsa host", {"Ciphers aes128-ctr", "HostKeyAlgorithms ssh-dss"}));
    EXPECT_TRUE(sshdRowRuns(table, "no dsa", {"HostKeyAlgorithms -ssh-dss"}));
    const std::string test = "PeerRows.SshdRowsAskOpensshForTheNamesTheyAdd | ";
    EXPECT_EQ(readAll(record), test + "dsa | ssh -Q PubkeyAcceptedAlgorithms: ssh-dss is not listed\n" + test +
                                   "dsa first | ssh -Q PubkeyAcceptedAlgorithms: ssh-dss is not listed\n" + test +
                                   "dsa host | ssh -Q HostKeyAlgorithms: ssh-dss is not listed\n");
}

// A TLS row runs against the openssl first on PATH when it has the suite, as
// on a machine built with DHE; against GnuTLS when that openssl answers as one
// built without it; and is skipped with both peers' words when neither can.
TEST(PeerRows, TlsRowsRunAgainstOpensslFirstThenGnutls)
{
    using tlstest::RowPeer;
    zdtest::TempDir dir;
    const std::string record = dir.file("skips.txt");
    const zdtest::ScopedEnv skips({{"ZD_PEER_SKIPS", record}});
    const std::vector<std::string> dhe = {"-tls1_2", "-cipher", "DHE-RSA-AES256-GCM-SHA384", "-dhparam", "dh.pem"};
    const tlstest::GnutlsForm gnutls = {
        "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+DHE-RSA:-CIPHER-ALL:+AES-256-GCM:-MAC-ALL:+AEAD",
        "TLS_DHE_RSA_AES_256_GCM_SHA384"};
    const tlstest::GnutlsForm gnutlsWithout = {"NORMAL:-KX-ALL:+ECDHE-RSA", "TLS_DHE_RSA_AES_256_GCM_SHA384"};
    const std::string path = std::getenv("PATH");
    zdtest::PeerRows table;
    {
        const zdtest::ScopedEnv withDhe({{"PATH", folderOf(opensslAnsweringDhe(dir, true)) + ":" + path}});
        EXPECT_EQ(tlstest::rowPeer(table, "dhe", dhe, gnutls), RowPeer::Openssl);
    }
    const zdtest::ScopedEnv withoutDhe({{"PATH", folderOf(opensslAnsweringDhe(dir, false)) + ":" + path}});
    EXPECT_EQ(tlstest::rowPeer(table, "dhe", dhe, gnutls), RowPeer::Gnutls);
    EXPECT_EQ(tlstest::rowPeer(table, "ecdhe", "-tls1_2 -cipher ECDHE-RSA-AES128-GCM-SHA256", gnutls),
              RowPeer::Openssl);
    EXPECT_EQ(tlstest::rowPeer(table, "defaults", "-tls1_2"), RowPeer::Openssl);
    EXPECT_EQ(tlstest::rowPeer(table, "dhe alone", dhe), RowPeer::None);
    EXPECT_EQ(tlstest::rowPeer(table, "dhe nowhere", dhe, gnutlsWithout), RowPeer::None);
    const std::string test = "PeerRows.TlsRowsRunAgainstOpensslFirstThenGnutls | ";
    const std::string opensslSaid = "openssl ciphers -s -tls1_2 DHE-RSA-AES256-GCM-SHA384: no cipher match";
    EXPECT_EQ(readAll(record), test + "dhe alone | " + opensslSaid + "\n" + test + "dhe nowhere | " + opensslSaid +
                                   "; gnutls-cli --list --priority NORMAL:-KX-ALL:+ECDHE-RSA: "
                                   "TLS_DHE_RSA_AES_256_GCM_SHA384 is not listed\n");
}

// A row written for GnuTLS alone asks GnuTLS, as an openssl row asks openssl:
// against a gnutls-cli built without DHE the DHE rows are skipped with its
// words, against one built with it they run, and a row that GnuTLS can do
// runs whatever the other rows' fate.
TEST(PeerRows, GnutlsRowsAskGnutls)
{
    using tlstest::RowPeer;
    zdtest::TempDir dir;
    const std::string record = dir.file("skips.txt");
    const zdtest::ScopedEnv skips({{"ZD_PEER_SKIPS", record}});
    const tlstest::GnutlsForm dhe = {
        "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+DHE-RSA:-CIPHER-ALL:+AES-256-CBC:-MAC-ALL:+SHA1",
        "TLS_DHE_RSA_AES_256_CBC_SHA1"};
    const tlstest::GnutlsForm ecdhe = {"NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-RSA:-CIPHER-ALL:+AES-128-GCM",
                                       "TLS_ECDHE_RSA_AES_128_GCM_SHA256"};
    const std::vector<std::string> opensslDhe = {"-tls1_2", "-cipher", "DHE-RSA-AES256-GCM-SHA384"};
    const tlstest::GnutlsForm gnutlsDhe = {
        "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+DHE-RSA:-CIPHER-ALL:+AES-256-GCM:-MAC-ALL:+AEAD",
        "TLS_DHE_RSA_AES_256_GCM_SHA384"};
    const std::string path = std::getenv("PATH");
    zdtest::PeerRows table;
    {
        const zdtest::ScopedEnv withDhe({{"PATH", folderOf(peerAnsweringDhe(dir, "gnutls-cli", true)) + ":" + path}});
        EXPECT_EQ(tlstest::gnutlsRowPeer(table, "dhe", dhe), RowPeer::Gnutls);
    }
    peerAnsweringDhe(dir, "openssl", false);
    const zdtest::ScopedEnv withoutDhe(
        {{"PATH", folderOf(peerAnsweringDhe(dir, "gnutls-cli", false)) + ":" + path}});
    EXPECT_EQ(tlstest::gnutlsRowPeer(table, "dhe", dhe), RowPeer::None);
    EXPECT_EQ(tlstest::gnutlsRowPeer(table, "ecdhe", ecdhe), RowPeer::Gnutls);
    EXPECT_EQ(tlstest::gnutlsRowPeer(table, "any suite", {"NORMAL:-VERS-ALL:+VERS-TLS1.2", ""}), RowPeer::Gnutls);
    EXPECT_EQ(tlstest::rowPeer(table, "openssl dhe", opensslDhe, gnutlsDhe), RowPeer::None);
    const std::string test = "PeerRows.GnutlsRowsAskGnutls | ";
    EXPECT_EQ(readAll(record),
              test + "dhe | gnutls-cli --list --priority " + dhe.priority + ": Syntax error at: +DHE-RSA\n" + test +
                  "openssl dhe | openssl ciphers -s -tls1_2 DHE-RSA-AES256-GCM-SHA384: no cipher match; "
                  "gnutls-cli --list --priority " +
                  gnutlsDhe.priority + ": Syntax error at: +DHE-RSA\n");
}

} // namespace
