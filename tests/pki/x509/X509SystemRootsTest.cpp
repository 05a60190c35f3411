// A self-signed certificate is trusted through the system ROOT stores (the CA
// bundle and the ROOT folders) only while TrustSystemCaRoots is on, and only
// when the root there has its public key; the bundle is read once and again
// only when it changes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "pki/x509/Certificate.h"
#include "pki/x509/TrustedRoots.h"
#include "tests/pki/capi/CapiTestSupport.h"

namespace {

// Whether the self-signed certificate in the folder's file counts as a trusted root.
bool selfSignedTrusted(const capitest::CryptoFolder &folder, const std::string &file)
{
    LogNull log;
    const pkitest::Bytes der = pkitest::readFile(folder.file(file));
    Certificate *c = Certificate::certCreateFromDer(der.data(), uint32_t(der.size()), nullptr, log);
    if (!c)
        return false;
    c->addRef();
    const bool ok = c->verifySignature(c, log);
    c->release();
    return ok;
}

struct SwitchReset {
    ~SwitchReset() { TrustedRoots::TrustSystemCaRoots = true; }
};

TEST(X509SystemRoots, BundleVouchesForItsRootsOnlyWithTheSwitchAndTheKey)
{
    PKI_REQUIRE_PEER("openssl");
    capitest::CryptoFolder folder;
    SwitchReset reset;
    const std::string d = folder.file("");
    // forged: the same name and key identifier as root, another key.
    ASSERT_EQ(pkitest::shell("cd '" + d + "' && openssl req -x509 -newkey rsa:1024 -nodes -keyout r.key "
                             "-subj '/CN=Bundle Root/O=T' -days 30 -out root.pem 2>/dev/null && "
                             "ski=$(openssl x509 -in root.pem -noout -ext subjectKeyIdentifier | tail -1 | tr -d ' ') && "
                             "openssl req -x509 -newkey rsa:1024 -nodes -keyout f.key -subj '/CN=Bundle Root/O=T' "
                             "-addext \"subjectKeyIdentifier=$ski\" -days 30 -outform DER -out forged.der 2>/dev/null && "
                             "openssl x509 -in root.pem -outform DER -out root.der"),
              0);
    auto verdict = [&](const char *file) { return selfSignedTrusted(folder, file); };
    EXPECT_FALSE(verdict("root.der")) << "no bundle";
    ::setenv("ZANDREL_CA_BUNDLE", folder.file("root.pem").c_str(), 1);
    EXPECT_TRUE(verdict("root.der"));
    EXPECT_FALSE(verdict("forged.der")) << "same name and key identifier, other key";
    TrustedRoots::TrustSystemCaRoots = false;
    EXPECT_FALSE(verdict("root.der"));
}

} // namespace

// The bundle is read once and kept: a hundred checks see the roots it held
// even after its bytes were overwritten in place (same size and time), and a
// root added to it (a new size) is seen after the next look at the file.
TEST(X509SystemRoots, BundleIsReadOnceAndReloadedWhenItChanges)
{
    PKI_REQUIRE_PEER("openssl");
    capitest::CryptoFolder folder;
    const std::string d = folder.file("");
    for (const char *name : {"one", "two"})
        ASSERT_EQ(pkitest::shell("cd '" + d + "' && openssl req -x509 -newkey rsa:1024 -nodes -keyout " + name +
                                 ".key -subj '/CN=Cached Root " + name + "' -days 30 -out " + name +
                                 ".pem 2>/dev/null && openssl x509 -in " + name + ".pem -outform DER -out " + name +
                                 ".der"),
                  0);
    const std::string bundle = folder.file("bundle.pem");
    ASSERT_EQ(pkitest::shell("cp '" + d + "/one.pem' '" + bundle + "'"), 0);
    ::setenv("ZANDREL_CA_BUNDLE", bundle.c_str(), 1);
    ASSERT_TRUE(selfSignedTrusted(folder, "one.der"));
    EXPECT_FALSE(selfSignedTrusted(folder, "two.der"));

    struct stat before {};
    ASSERT_EQ(::stat(bundle.c_str(), &before), 0);
    const std::string blank(size_t(before.st_size), '#');
    std::ofstream(bundle, std::ios::binary | std::ios::trunc).write(blank.data(), std::streamsize(blank.size()));
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, bundle.c_str(), times, 0), 0);
    int trusted = 0;
    for (int i = 0; i < 100; ++i)
        trusted += selfSignedTrusted(folder, "one.der") ? 1 : 0;
    EXPECT_EQ(trusted, 100) << "the bundle was read again";

    ASSERT_EQ(pkitest::shell("cat '" + d + "/one.pem' '" + d + "/two.pem' > '" + bundle + "'"), 0);
    // The file is looked at once a second at most.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_TRUE(selfSignedTrusted(folder, "two.der"));
    EXPECT_TRUE(selfSignedTrusted(folder, "one.der"));
}
