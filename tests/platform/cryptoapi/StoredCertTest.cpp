// A certificate store folder after writers stopped halfway: the properties
// file of a certificate whose delete was killed between its two unlinks.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/cryptoapi/CryptoStorage.h"
#include "tests/support/TempDir.h"

namespace storage = cryptoapi::storage;

namespace {

// Adds the certificate in a child process whose files cannot grow past a few
// bytes, so the add stops where a kill would: its certificate written, its
// properties not. True when the add failed there.
bool addStoppedBeforeItsProperties(const std::string &folder, const std::string &name)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const storage::StoredCert cert{name, "der", std::string(64 * 1024, 'p')};
        ::_exit(storage::writeStoredCert(folder, cert) != 0 ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A certificate deleted halfway gets no properties back from a stopped add;
// one that is still there keeps its own.
TEST(StoredCertTest, PropertiesOfADeletedCertificateDoNotComeBack)
{
    const struct {
        const char *name;
        bool deletedHalfway; // its certificate file unlinked, its properties left
        const char *propsAfter;
    } rows[] = {{"aa", true, ""}, {"bb", false, "props-bb"}};
    zdtest::TempDir dir;
    const std::string folder = dir.file("MY");
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(storage::writeStoredCert(folder, {row.name, "der", std::string("props-") + row.name}), 0);
        if (row.deletedHalfway) {
            ASSERT_EQ(::unlink((folder + "/" + row.name + ".cer").c_str()), 0);
        }
        ASSERT_TRUE(addStoppedBeforeItsProperties(folder, row.name));
    }
    const std::vector<storage::StoredCert> certs = storage::loadStoreFolder(folder);
    ASSERT_EQ(certs.size(), std::size(rows));
    for (size_t i = 0; i < certs.size(); ++i) {
        EXPECT_EQ(certs[i].name, rows[i].name);
        EXPECT_EQ(certs[i].der, "der");
        EXPECT_EQ(certs[i].props, rows[i].propsAfter);
    }
}

} // namespace
