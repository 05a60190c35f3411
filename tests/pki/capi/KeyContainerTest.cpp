// Key containers through their CryptoAPI calls: the flags of each way in, the
// retry after an existing key set (in the key set asked for), key pairs that
// persist in the container's folder, handles replaced, never leaked, and
// containers half made by a killed creator or deleted by another process
// during a call.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pki/capi/KeyContainer.h"
#include "platform/cryptoapi/KeyContainerStore.h"
#include "tests/pki/capi/CapiTestSupport.h"
#include "tests/pki/capi/ScriptedAdvapi.h"
#include "tests/support/LeftoverFiles.h"

using namespace capitest;


namespace {

unsigned modeOf(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// The public blob of the container's exchange key; empty when it has none.
std::string exchangePublicBlob(capi::HCRYPTPROV prov)
{
    capi::HCRYPTKEY key = 0;
    if (!capi::CryptGetUserKey(prov, capi::AT_KEYEXCHANGE, &key))
        return {};
    std::string blob(2048, '\0');
    DWORD len = DWORD(blob.size());
    const bool ok = capi::CryptExportKey(key, 0, capi::PUBLICKEYBLOB, 0, reinterpret_cast<BYTE *>(blob.data()), &len);
    capi::CryptDestroyKey(key);
    blob.resize(ok ? len : 0);
    return blob;
}

// One creator of a race: waits at the gate, creates the container and its
// exchange key, and reports the last error (0 for success) and the key's public blob.
[[noreturn]] void createInChild(const std::string &name, int gate, int report)
{
    char go = 0;
    (void)!::read(gate, &go, 1);
    capi::HCRYPTPROV prov = 0;
    capi::HCRYPTKEY key = 0;
    std::string out(4, '\0');
    DWORD code = 0;
    if (!capi::CryptAcquireContextA(&prov, name.c_str(), nullptr, capi::PROV_RSA_FULL, capi::CRYPT_NEWKEYSET) ||
        !capi::CryptGenKey(prov, capi::AT_KEYEXCHANGE, (512u << 16) | capi::CRYPT_EXPORTABLE, &key))
        code = win32::GetLastError();
    std::memcpy(out.data(), &code, 4);
    if (code == 0) {
        capi::CryptDestroyKey(key);
        out += exchangePublicBlob(prov);
    }
    (void)!::write(report, out.data(), out.size());
    ::_exit(0);
}

// The names PP_ENUMCONTAINERS gives for the user key set.
std::vector<std::string> listedContainers()
{
    std::vector<std::string> names;
    capi::HCRYPTPROV prov = 0;
    if (!capi::CryptAcquireContextA(&prov, nullptr, nullptr, capi::PROV_RSA_FULL, capi::CRYPT_VERIFYCONTEXT))
        return names;
    char name[256];
    for (DWORD flags = capi::CRYPT_FIRST;; flags = 0) {
        DWORD len = sizeof name;
        if (!capi::CryptGetProvParam(prov, capi::PP_ENUMCONTAINERS, reinterpret_cast<BYTE *>(name), &len, flags))
            break;
        names.emplace_back(name);
    }
    capi::CryptReleaseContext(prov, 0);
    return names;
}

std::vector<std::string> entriesOf(const std::string &folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    return names;
}

void writePrivateFile(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
    ::chmod(path.c_str(), 0600);
}

struct RaceResult {
    DWORD code = 0xFFFFFFFF;
    std::string blob;
};

RaceResult collect(int report, pid_t child)
{
    std::string bytes;
    char buf[4096];
    for (ssize_t n; (n = ::read(report, buf, sizeof buf)) > 0;)
        bytes.append(buf, size_t(n));
    ::close(report);
    int status = 0;
    ::waitpid(child, &status, 0);
    RaceResult r;
    if (bytes.size() >= 4 && WIFEXITED(status)) {
        std::memcpy(&r.code, bytes.data(), 4);
        r.blob = bytes.substr(4);
    }
    return r;
}

TEST(KeyContainerTest, CreateOpensAnExistingContainerInTheKeySetAskedFor)
{
    CryptoFolder folder;
    LogNull log;
    for (bool machine : {false, true}) {
        SCOPED_TRACE(machine ? "machine" : "user");
        ASSERT_EQ(cryptoapi::keystore::createContainer(machine, "existing"), 0u);
        ScriptedAdvapi backend;
        std::unique_ptr<KeyContainer> kc(KeyContainer::createKeyContainer("existing", machine, log));
        ASSERT_TRUE(kc); // only the key set asked for holds "existing"
        EXPECT_EQ(backend.acquireFlags(),
                  machine ? (std::vector<DWORD>{0x68, 0x60}) : (std::vector<DWORD>{0x48, 0x40}));
        EXPECT_TRUE(kc->hasPrivateAccess());
        EXPECT_EQ(kc->isMachineKeyset(), machine);
        EXPECT_STREQ(kc->getContainerName(), "existing");
    }
    ScriptedAdvapi backend;
    std::unique_ptr<KeyContainer> fresh(KeyContainer::createKeyContainer("fresh", false, log));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(backend.acquireFlags(), (std::vector<DWORD>{0x48}));
    EXPECT_TRUE(cryptoapi::keystore::containerExists(false, "fresh"));
}

TEST(KeyContainerTest, CreateFailuresLogTheFirstError)
{
    CryptoFolder folder;
    {
        ScriptedAdvapi backend;
        backend.failNext("acquire", {capi::NTE_BAD_FLAGS});
        _zdLogger log;
        EXPECT_FALSE(KeyContainer::createKeyContainer("c", false, log));
        EXPECT_EQ(backend.acquires.size(), 1u);
        const std::string text = logText(log);
        EXPECT_NE(text.find("Failed to aquire cryptographic context"), std::string::npos);
        EXPECT_EQ(text.find("context.."), std::string::npos);
        EXPECT_NE(text.find("0x80090009"), std::string::npos);
    }
    {
        ScriptedAdvapi backend;
        backend.failNext("acquire", {capi::NTE_EXISTS, capi::NTE_BAD_KEYSET});
        _zdLogger log;
        EXPECT_FALSE(KeyContainer::createKeyContainer("c", true, log));
        const std::string text = logText(log);
        EXPECT_NE(text.find("Failed to aquire cryptographic context.."), std::string::npos);
        EXPECT_NE(text.find("0x8009000f"), std::string::npos); // the first call's code
    }
}

TEST(KeyContainerTest, OpenAndDeleteFlags)
{
    CryptoFolder folder;
    ASSERT_EQ(cryptoapi::keystore::createContainer(true, "m"), 0u);
    ASSERT_EQ(cryptoapi::keystore::createContainer(false, "u"), 0u);
    ScriptedAdvapi backend;
    std::unique_ptr<KeyContainer> verify(KeyContainer::openKeyContainer("m", false, true));
    std::unique_ptr<KeyContainer> priv(KeyContainer::openKeyContainer("u", true, false));
    EXPECT_TRUE(verify && priv);
    EXPECT_FALSE(verify->hasPrivateAccess());
    EXPECT_FALSE(KeyContainer::openKeyContainer("missing", true, false));
    EXPECT_TRUE(KeyContainer::deleteKeyContainer("m", true));
    EXPECT_FALSE(KeyContainer::deleteKeyContainer("m", true));
    EXPECT_EQ(backend.acquireFlags(), (std::vector<DWORD>{0xF0000060, 0x40, 0x40, 0x70, 0x70}));
    EXPECT_FALSE(cryptoapi::keystore::containerExists(true, "m"));
}

TEST(KeyContainerTest, KeyPairsPersistAndHandlesAreReplaced)
{
    CryptoFolder folder;
    _zdLogger log;
    {
        ScriptedAdvapi backend;
        std::unique_ptr<KeyContainer> kc(KeyContainer::createKeyContainer("keys", false, log));
        ASSERT_TRUE(kc);
        backend.failNext("gen", {capi::NTE_BAD_FLAGS});
        EXPECT_FALSE(kc->generateExchangeKey(2048, log));
        EXPECT_NE(logText(log).find("Failed to generate key-exchange key pair"), std::string::npos);
        EXPECT_NE(logText(log).find("2048"), std::string::npos);
        ASSERT_TRUE(kc->generateSignatureKey(1024, log));
        EXPECT_EQ(backend.genFlags, (std::vector<DWORD>{0x08000001, 0x04000001}));
        EXPECT_EQ(kc->getExchangeKeyHandle(), 0u);
    }
    EXPECT_EQ(modeOf(folder.crypto("keys/user/keys/signature.key")), 0600u);
    std::unique_ptr<KeyContainer> again(KeyContainer::openKeyContainer("keys", true, false));
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->getSignatureKey(log));
    const capi::HCRYPTKEY first = again->getSignatureKeyHandle();
    ASSERT_TRUE(again->getSignatureKey(log));
    EXPECT_NE(again->getSignatureKeyHandle(), 0u);
    EXPECT_FALSE(capi::CryptDestroyKey(first)); // the first handle was destroyed when replaced
    EXPECT_FALSE(again->getExchangeKey(log));
    EXPECT_EQ(again->getExchangeKeyHandle(), 0u);
    EXPECT_NE(logText(log).find("CryptGetUserKey(AT_KEYEXCHANGE) failed."), std::string::npos);
}

// Two processes creating the same container at once: exactly one wins, the
// other is told the container exists, and the winner's key is the one on disk.
void raceCreators(const std::string &name)
{
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    pid_t children[2];
    int reports[2];
    for (int i = 0; i < 2; ++i) {
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        children[i] = ::fork();
        ASSERT_GE(children[i], 0);
        if (children[i] == 0) {
            ::close(gate[1]);
            ::close(report[0]);
            createInChild(name, gate[0], report[1]);
        }
        ::close(report[1]);
        reports[i] = report[0];
    }
    ::close(gate[0]);
    ::close(gate[1]); // both go at once
    const RaceResult r[2] = {collect(reports[0], children[0]), collect(reports[1], children[1])};
    const int winners = (r[0].code == 0) + (r[1].code == 0);
    ASSERT_EQ(winners, 1) << std::hex << r[0].code << " " << r[1].code;
    const RaceResult &won = r[0].code == 0 ? r[0] : r[1];
    const RaceResult &lost = r[0].code == 0 ? r[1] : r[0];
    EXPECT_EQ(lost.code, capi::NTE_EXISTS);
    ASSERT_FALSE(won.blob.empty());
    capi::HCRYPTPROV prov = 0;
    ASSERT_TRUE(capi::CryptAcquireContextA(&prov, name.c_str(), nullptr, capi::PROV_RSA_FULL, 0));
    EXPECT_EQ(exchangePublicBlob(prov), won.blob);
    capi::CryptReleaseContext(prov, 0);
}

// What a creator killed under older code left: the container's folder without
// its name file, and since then a key imported into it.
void plantHalfMade(const std::string &dir)
{
    std::filesystem::create_directories(dir);
    writePrivateFile(dir + "/exchange.key", "Nleft-key");
}

TEST(KeyContainerTest, RacingCreatorsOneWinsAndItsKeyIsStored)
{
    CryptoFolder folder;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(raceCreators("raced-" + std::to_string(round)));
    }
}

// A half-made container is absent to every call: never listed, not opened,
// reported absent by a delete that removes it with its key, and replaced by
// a create, the same when two processes create it at once.
TEST(KeyContainerTest, HalfMadeContainerIsAbsentToEveryCall)
{
    CryptoFolder folder;
    const std::string set = folder.crypto("keys/user"), dir = set + "/half";
    capi::HCRYPTPROV prov = 0;
    plantHalfMade(dir);
    EXPECT_TRUE(listedContainers().empty());
    EXPECT_FALSE(capi::CryptAcquireContextA(&prov, "half", nullptr, capi::PROV_RSA_FULL, 0));
    EXPECT_EQ(win32::GetLastError(), capi::NTE_BAD_KEYSET);
    EXPECT_FALSE(capi::CryptAcquireContextA(&prov, "half", nullptr, capi::PROV_RSA_FULL, capi::CRYPT_DELETEKEYSET));
    EXPECT_EQ(win32::GetLastError(), capi::NTE_BAD_KEYSET);
    EXPECT_EQ(entriesOf(set), std::vector<std::string>{});

    plantHalfMade(dir);
    ASSERT_TRUE(capi::CryptAcquireContextA(&prov, "half", nullptr, capi::PROV_RSA_FULL, capi::CRYPT_NEWKEYSET))
        << std::hex << win32::GetLastError();
    EXPECT_TRUE(exchangePublicBlob(prov).empty()); // the leftover's key went with it
    capi::CryptReleaseContext(prov, 0);
    EXPECT_EQ(listedContainers(), std::vector<std::string>{"half"});
    EXPECT_EQ(entriesOf(dir), std::vector<std::string>{"name"});

    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const std::string name = "half-" + std::to_string(round);
        plantHalfMade(set + "/" + name);
        ASSERT_NO_FATAL_FAILURE(raceCreators(name));
    }
    EXPECT_EQ(listedContainers().size(), 11u);
}

// Another process creates and deletes a container over and over while this
// one imports a key into it and creates it: a call that finds the container
// gone midway reports NTE_BAD_KEYSET (a create that finds it there,
// NTE_EXISTS), never the missing file.
TEST(KeyContainerTest, ContainerDeletedDuringACallIsABadKeyset)
{
    CryptoFolder folder;
    capi::HCRYPTPROV verify = 0;
    capi::HCRYPTKEY key = 0;
    ASSERT_TRUE(capi::CryptAcquireContextA(&verify, nullptr, nullptr, capi::PROV_RSA_FULL, capi::CRYPT_VERIFYCONTEXT));
    ASSERT_TRUE(capi::CryptGenKey(verify, capi::AT_KEYEXCHANGE, (512u << 16) | capi::CRYPT_EXPORTABLE, &key));
    std::vector<BYTE> blob(2048);
    DWORD blobLen = DWORD(blob.size());
    ASSERT_TRUE(capi::CryptExportKey(key, 0, capi::PRIVATEKEYBLOB, 0, blob.data(), &blobLen));
    capi::CryptDestroyKey(key);
    capi::CryptReleaseContext(verify, 0);

    // The other process churns until this one closes the pipe.
    int stop[2];
    ASSERT_EQ(::pipe2(stop, O_CLOEXEC), 0);
    const pid_t churner = ::fork();
    ASSERT_GE(churner, 0);
    if (churner == 0) {
        ::close(stop[1]);
        ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
        char c = 0;
        while (::read(stop[0], &c, 1) < 0 && errno == EAGAIN) {
            cryptoapi::keystore::createContainer(false, "v");
            cryptoapi::keystore::deleteContainer(false, "v");
        }
        ::_exit(0);
    }
    ::close(stop[0]);
    std::map<DWORD, int> imports, creates;
    for (int i = 0; i < 300; ++i) {
        capi::HCRYPTPROV prov = 0;
        if (capi::CryptAcquireContextA(&prov, "v", nullptr, capi::PROV_RSA_FULL, 0)) {
            const bool ok = capi::CryptImportKey(prov, blob.data(), blobLen, 0, 0, &key);
            ++imports[ok ? 0 : win32::GetLastError()];
            if (ok)
                capi::CryptDestroyKey(key);
            capi::CryptReleaseContext(prov, 0);
        }
        const bool made = capi::CryptAcquireContextA(&prov, "v", nullptr, capi::PROV_RSA_FULL, capi::CRYPT_NEWKEYSET);
        ++creates[made ? 0 : win32::GetLastError()];
        if (made)
            capi::CryptReleaseContext(prov, 0);
    }
    ::close(stop[1]);
    int status = 0;
    ::waitpid(churner, &status, 0);
    for (const auto &[code, count] : imports)
        EXPECT_TRUE(code == 0 || code == capi::NTE_BAD_KEYSET)
            << std::hex << "import: 0x" << code << std::dec << ", " << count << " times";
    for (const auto &[code, count] : creates)
        EXPECT_TRUE(code == 0 || code == capi::NTE_EXISTS)
            << std::hex << "create: 0x" << code << std::dec << ", " << count << " times";
}

// A writer killed before its rename leaves its temporary file, and a later
// process may get its pid: key writes pass over the names taken and leave the
// files alone, and deletion takes the whole container, leftovers and all. A
// container moved aside by a deleter killed halfway is never listed and goes
// with the next deletion.
TEST(KeyContainerTest, KilledWritersFilesNeitherBlockNorHalfDelete)
{
    CryptoFolder folder;
    const std::string set = folder.crypto("keys/user"), dir = set + "/c";
    capi::HCRYPTPROV prov = 0;
    capi::HCRYPTKEY key = 0;
    ASSERT_TRUE(capi::CryptAcquireContextA(&prov, "c", nullptr, capi::PROV_RSA_FULL, capi::CRYPT_NEWKEYSET));
    const std::vector<std::string> left = zdtest::plantLeftovers(dir, {"exchange.key", "signature.key", "name"});
    ASSERT_TRUE(capi::CryptGenKey(prov, capi::AT_KEYEXCHANGE, (512u << 16) | capi::CRYPT_EXPORTABLE, &key))
        << std::hex << win32::GetLastError();
    capi::CryptDestroyKey(key);
    EXPECT_FALSE(exchangePublicBlob(prov).empty());
    EXPECT_EQ(zdtest::untouchedLeftovers(left), left);
    capi::CryptReleaseContext(prov, 0);

    const std::string ghost = set + "/.deleted.0123456789abcdef";
    ASSERT_EQ(::mkdir(ghost.c_str(), 0700), 0);
    writePrivateFile(ghost + "/name", "ghost");
    writePrivateFile(ghost + "/exchange.key", "Nkey");
    EXPECT_EQ(listedContainers(), std::vector<std::string>{"c"});

    capi::HCRYPTPROV gone = 0;
    ASSERT_TRUE(capi::CryptAcquireContextA(&gone, "c", nullptr, capi::PROV_RSA_FULL, capi::CRYPT_DELETEKEYSET))
        << std::hex << win32::GetLastError();
    EXPECT_EQ(entriesOf(set), std::vector<std::string>{});
    EXPECT_FALSE(capi::CryptAcquireContextA(&prov, "c", nullptr, capi::PROV_RSA_FULL, 0));
    EXPECT_EQ(win32::GetLastError(), capi::NTE_BAD_KEYSET);
    EXPECT_TRUE(listedContainers().empty());

    ASSERT_TRUE(capi::CryptAcquireContextA(&prov, "c", nullptr, capi::PROV_RSA_FULL, capi::CRYPT_NEWKEYSET))
        << std::hex << win32::GetLastError();
    EXPECT_TRUE(exchangePublicBlob(prov).empty()); // a new container, without the old key
    ASSERT_TRUE(capi::CryptGenKey(prov, capi::AT_SIGNATURE, 512u << 16, &key)) << std::hex << win32::GetLastError();
    capi::CryptDestroyKey(key);
    capi::CryptReleaseContext(prov, 0);
    EXPECT_EQ(listedContainers(), std::vector<std::string>{"c"});
}

TEST(KeyContainerTest, VerifyOnlyContextsWriteNothing)
{
    CryptoFolder folder;
    LogNull log;
    std::unique_ptr<KeyContainer> kc(KeyContainer::openKeyContainer(nullptr, false, false));
    ASSERT_TRUE(kc);
    EXPECT_TRUE(kc->generateExchangeKey(1024, log));
    struct stat st {};
    EXPECT_NE(::stat(folder.crypto("").c_str(), &st), 0);
}

} // namespace
