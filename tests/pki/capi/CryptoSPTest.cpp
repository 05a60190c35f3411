// Providers: the name table, the acquisition cascades (driven by the scripted
// backend), what a context reports, and the algorithm listings and OIDs.
#include <gtest/gtest.h>

#include <memory>

#include "core/containers/ExtPtrArray.h"
#include "pki/capi/CryptoAlg.h"
#include "pki/capi/CryptoSP.h"
#include "tests/pki/capi/CapiTestSupport.h"
#include "tests/pki/capi/ScriptedAdvapi.h"

using namespace capitest;


namespace {

// A provider of type 1, the type that the acquisitions below are expected to report for it.
constexpr const char *kEnhanced = "Microsoft Enhanced Cryptographic Provider v1.0";

TEST(CryptoSPTest, ProviderTypeFromName)
{
    // The rows follow the order of decision. A name that matches the table takes its type from
    // there; otherwise words inside it decide, so "Acme ForTezza Card" gives 4 and "my AES box"
    // 24; a name with none of them ends at 1.
    const struct {
        const char *name;
        int32_t type;
    } cases[] = {
        {nullptr, 1},
        {"microsoft strong cryptographic provider", 1},          // a case-insensitive row
        {"MICROSOFT ENHANCED RSA AND AES CRYPTOGRAPHIC PROVIDER", 24},
        {"Crypto-Pro GOST R 34.10-2001 Cryptographic Service Provider", 75},
        {"Microsoft Exchange Cryptographic Provider v1.0", 5},   // a case-sensitive row
        {"gemplus gemsafe card csp v1.0", 1},                    // misses its row, ends at the lower-case tests
        {"", 12},
        {"Acme ForTezza Card", 4},
        {"Some SChannel thing", 12},
        {"my AES box", 24},
        {"unknown", 1},
        {"Microsoft Enhanced RSA and AES Cryptographic Provider (prototype)", 24}, // lower-case "aes"
    };
    for (const auto &c : cases) {
        // The trace label needs a real string, so the null name gets a substitute.
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(CryptoSP::providerTypeFromName(c.name), c.type);
    }
    ScriptedAdvapi backend;
    // The providers are installed only after the table cases, which therefore run without them.
    // "other" differs from the installed "Other" in one letter, misses it and ends at the default.
    backend.installProviders({{"Acme HSM", 7}, {"Other", 9}});
    EXPECT_EQ(CryptoSP::providerTypeFromName("Other"), 9); // an installed provider, byte for byte
    EXPECT_EQ(CryptoSP::providerTypeFromName("other"), 1);
}

// The scripted backend records each acquire call and can be told to fail the next ones, so the
// flags show which attempts were made and in what order. Each block has its own backend and starts
// with an empty record.
TEST(CryptoSPTest, AcquireCspFlagsAndRetry)
{
    CryptoFolder folder;
    _zdLogger log;
    {
        ScriptedAdvapi backend;
        // A provider name of blanks only counts as none. With the first flag true the context is
        // made without keys, so the container name is dropped as well and the flags are
        // CRYPT_VERIFYCONTEXT, 0xF0000000.
        std::unique_ptr<CryptoSP> sp(CryptoSP::acquireCSP("  \t", "ignored", true, false, log));
        ASSERT_TRUE(sp);
        ASSERT_EQ(backend.acquires.size(), 1u); // no new key set asked for
        EXPECT_EQ(backend.acquires[0].container, "(null)");
        EXPECT_EQ(backend.acquires[0].provider, "(null)");
        EXPECT_EQ(backend.acquires[0].type, 1u);
        EXPECT_EQ(backend.acquires[0].flags, 0xF0000000u);
        EXPECT_EQ(sp->getProviderType(), 1);
    }
    // Both codes mean that the key set is not there, which calls for one more attempt with
    // CRYPT_NEWKEYSET added: 0x20 for the machine key set becomes 0x28.
    for (DWORD code : {capi::NTE_BAD_KEYSET, capi::NTE_KEYSET_NOT_DEF}) {
        ScriptedAdvapi backend;
        backend.failNext("acquire", {code});
        // The code's low byte makes the names differ, box22 for 0x80090016 and box25 for
        // 0x80090019, so the second round does not meet the container created in the first.
        const std::string name = "box" + std::to_string(code & 0xFF);
        // The name is wrapped in a blank and a line end, which have to be gone both in the acquire
        // call and in the context's own answer.
        std::unique_ptr<CryptoSP> sp(CryptoSP::acquireCSP(kEnhanced, (" " + name + "\r\n").c_str(), false, true, log));
        ASSERT_TRUE(sp);
        EXPECT_EQ(backend.acquireFlags(), (std::vector<DWORD>{0x20, 0x28}));
        EXPECT_EQ(backend.acquires[1].container, name);
        EXPECT_STREQ(sp->getContainerName(), name.c_str());
    }
    EXPECT_NE(logText(log).find("Retry with new keyset..."), std::string::npos);
    {
        ScriptedAdvapi backend;
        // Access denied does not mean that the key set is missing, so creating one is not tried
        // and a single acquire is recorded.
        backend.failNext("acquire", {win32::ERROR_ACCESS_DENIED_CODE});
        _zdLogger failed;
        EXPECT_FALSE(CryptoSP::acquireCSP(kEnhanced, "box", false, false, failed));
        EXPECT_EQ(backend.acquires.size(), 1u);
        EXPECT_NE(logText(failed).find("Failed"), std::string::npos);
    }
    {
        // No GOST provider is installed: no context, whatever is retried.
        _zdLogger gost;
        EXPECT_FALSE(
            CryptoSP::acquireCSP("Crypto-Pro GOST R 34.10-2001 Cryptographic Service Provider", "", true, false, gost));
    }
    {
        ScriptedAdvapi backend;
        std::unique_ptr<CryptoSP> sp(CryptoSP::acquireCSPUserThenMachine(kEnhanced, "fresh", false, log));
        // No failure is scripted here: "fresh" does not exist yet, so the plain opening fails by
        // itself and the second attempt creates it. The user's key set then succeeds, and the
        // machine flag 0x20 never appears.
        EXPECT_EQ(backend.acquireFlags(), (std::vector<DWORD>{0x0, 0x8}));
    }
}

TEST(CryptoSPTest, AcquireDefaultCspCascades)
{
    CryptoFolder folder;
    LogNull log;
    {
        ScriptedAdvapi backend;
        // The scripted codes are used up in order. The user's key set fails with the first, the
        // machine's with the second, and the third attempt creates a machine key set.
        backend.failNext("acquire", {win32::ERROR_FILE_NOT_FOUND_CODE, capi::NTE_BAD_KEYSET});
        std::unique_ptr<CryptoSP> sp(CryptoSP::acquireDefaultCSP(false, false, log));
        ASSERT_TRUE(sp); // the machine key set, though the user's was asked for
        EXPECT_EQ(backend.acquireFlags(), (std::vector<DWORD>{0x0, 0x20, 0x28}));
        EXPECT_EQ(backend.acquires[0].provider, kEnhanced);
        EXPECT_EQ(sp->getProviderType(), 1);
    }
    {
        ScriptedAdvapi backend;
        backend.failNext("acquire", {capi::NTE_BAD_KEYSET});
        std::unique_ptr<CryptoSP> sp(CryptoSP::acquireDefaultCSP(true, false, log));
        EXPECT_TRUE(sp);
        // 0x20 asked for the machine key set, but the retry carries CRYPT_NEWKEYSET alone.
        EXPECT_EQ(backend.acquireFlags(), (std::vector<DWORD>{0x20, 0x08})); // the retry drops the caller's flags
    }
    {
        ScriptedAdvapi backend;
        // Bad flags cannot be cured by another key set, so one attempt is made and its code goes
        // to the log.
        backend.failNext("acquire", {capi::NTE_BAD_FLAGS});
        _zdLogger failed;
        EXPECT_FALSE(CryptoSP::acquireDefaultCSP(false, true, failed));
        EXPECT_EQ(backend.acquireFlags(), (std::vector<DWORD>{0xF0000000}));
        EXPECT_NE(logText(failed).find("0x80090009"), std::string::npos);
        EXPECT_NE(logText(failed).find("Failed to acquire default crypographic context"), std::string::npos);
    }
}

// Runs without a scripted backend. Two containers are made in the user's key set and one in the
// machine's, so a listing that mixed the two would show in the counts.
TEST(CryptoSPTest, ContextFactsAndContainerListings)
{
    CryptoFolder folder;
    LogNull log;
    std::unique_ptr<CryptoSP> a(CryptoSP::acquireCSP(kEnhanced, "alpha", false, false, log));
    std::unique_ptr<CryptoSP> b(CryptoSP::acquireCSP(kEnhanced, "Beta", false, false, log));
    std::unique_ptr<CryptoSP> m(CryptoSP::acquireCSP(kEnhanced, "gamma", false, true, log));
    ASSERT_TRUE(a && b && m);
    EXPECT_STREQ(a->getProviderName(), kEnhanced);
    EXPECT_STREQ(a->getContainerName(), "alpha");
    EXPECT_TRUE(a->isSoftware());
    EXPECT_FALSE(a->isHardware());
    StringBuffer version;
    a->appendVersion(version);
    EXPECT_STREQ(version.getString(), "2.0");

    EXPECT_EQ(a->countContainers(), 2);
    EXPECT_TRUE(a->hasContainer("Beta"));
    EXPECT_FALSE(a->hasContainer("beta")); // byte for byte
    EXPECT_FALSE(a->hasContainer(""));
    StringBuffer name;
    a->containerNameAt(1, name);
    // "alpha" was created before "Beta" and still stands at index 1. That fits byte order, in
    // which 'B' (0x42) comes before 'a' (0x61).
    EXPECT_STREQ(name.getString(), "alpha");
    a->containerNameAt(2, name);
    EXPECT_STREQ(name.getString(), "alpha"); // past the end: unchanged
    ExtPtrArray machine;
    // The array frees the listed names when it goes out of scope.
    machine.setOwnsItems(true);
    // The machine's containers are listed through a context of the user's key set, so the answer
    // does not depend on which one the context was opened in.
    a->listMachineContainers(machine);
    ASSERT_EQ(machine.getSize(), 1);
    EXPECT_STREQ(static_cast<StringBuffer *>(machine.elementAt(0))->getString(), "gamma");

    {
        // Detaching leaves the object with handle 0 and passes the handle to the new object, so
        // that two objects never hold it at once.
        const capi::HCRYPTPROV h = a->detachHandle();
        EXPECT_EQ(a->getHandle(), 0u);
        std::unique_ptr<CryptoSP> again(CryptoSP::createFromHandle(h));
        ASSERT_TRUE(again);
        EXPECT_STREQ(again->getContainerName(), "alpha");
    }
    // Zero is no handle, so no object is made for it.
    EXPECT_FALSE(CryptoSP::createFromHandle(0));
}

// Compares what three providers list, since the same algorithm can have another length or be
// absent altogether.
TEST(CryptoSPTest, AlgorithmListings)
{
    CryptoFolder folder;
    LogNull log;
    std::unique_ptr<CryptoSP> enh(CryptoSP::acquireDefaultCSP(false, true, log));
    std::unique_ptr<CryptoSP> base(CryptoSP::acquireCSP("Microsoft Base Cryptographic Provider v1.0", "", true, false, log));
    std::unique_ptr<CryptoSP> aes(
        CryptoSP::acquireCSP("Microsoft Enhanced RSA and AES Cryptographic Provider", "", true, false, log));
    ASSERT_TRUE(enh && base && aes);
    EXPECT_EQ(aes->getProviderType(), 24);

    std::unique_ptr<CryptoAlg> first(enh->firstCipher());
    ASSERT_TRUE(first);
    EXPECT_STREQ(first->getName(), "RC2");
    // The enhanced and the base provider both start with a cipher, but at 128 bits in the one and
    // 40 in the other.
    EXPECT_EQ(first->getBitLength(), 128);
    StringBuffer oid;
    EXPECT_TRUE(first->getOid(oid));
    EXPECT_STREQ(oid.getString(), "1.2.840.113549.3.2");
    std::unique_ptr<CryptoAlg> baseFirst(base->firstCipher());
    EXPECT_EQ(baseFirst->getBitLength(), 40);

    EXPECT_TRUE(enh->hasCipher("rc4", 128));
    // The length has to equal the listed one: 40-bit RC4 is missed on the enhanced provider and
    // found on the base one.
    EXPECT_FALSE(enh->hasCipher("rc4", 40));
    EXPECT_TRUE(base->hasCipher("RC4", 40));
    EXPECT_FALSE(enh->hasCipher("SHA-1", 160)); // a hash is no cipher
    EXPECT_TRUE(enh->hasHash("sha-1", 160));
    std::unique_ptr<CryptoAlg> def(enh->defaultHash());
    EXPECT_STREQ(def->getName(), "SHA-1");
    std::unique_ptr<CryptoAlg> sha256(aes->findHash("SHA-256"));
    ASSERT_TRUE(sha256);
    EXPECT_EQ(sha256->getAlgId(), 0x800Cu);
    // SHA-256 belongs to the listing of the AES provider, so the enhanced provider returns null
    // and there is nothing to free.
    EXPECT_FALSE(enh->findHash("SHA-256"));
    std::unique_ptr<CryptoAlg> aes256(aes->findCipher("aes 256"));
    ASSERT_TRUE(aes256);
    EXPECT_TRUE(aes256->isBlock());

    ExtPtrArray all;
    all.setOwnsItems(true);
    aes->listAlgorithms(all);
    EXPECT_EQ(all.getSize(), 20);
    _zdLogger hashes;
    enh->logHashAlgorithms(&hashes);
    EXPECT_NE(logText(hashes).find("SSL3 SHAMD5"), std::string::npos);
    // A null log has to be tolerated; getting past this call is the whole check.
    enh->logHashAlgorithms(nullptr);
}

TEST(CryptoSPTest, AlgorithmOids)
{
    // known is the returned flag, and an unknown algorithm may still get an OID. A hash with an
    // unknown name falls back to SHA-1's 1.3.14.3.2.26 and the id 0x4000 to RC2's, both with
    // false, while the key exchange id 0xA400 leaves the text empty. For 0x800E the id alone
    // decides, so the name "whatever" does no harm.
    const struct {
        uint32_t id;
        int32_t bits;
        const char *name;
        const char *oid;
        bool known;
    } cases[] = {
        {0x800C, 256, "SHA-256", "2.16.840.1.101.3.4.2.1", true},
        {0x800E, 512, "whatever", "2.16.840.1.101.3.4.2.3", true},
        {0x8004, 160, "sha", "1.3.14.3.2.18", true},
        {0x8004, 160, "Mystery", "1.3.14.3.2.26", false},
        {0x6801, 128, "rc4", "1.2.840.113549.3.4", true},
        {0x6801, 128, "ARC4", "1.2.840.113549.3.4", true},
        {0x6609, 112, "3DES TWO KEY", "1.2.840.113549.3.7", true},
        {0x660E, 256, "aes 128", "2.16.840.1.101.3.4.1.42", true}, // the length decides, not the name
        {0x660F, 192, "AES", "2.16.840.1.101.3.4.1.22", true},
        {0x4000, 64, "Mystery", "1.2.840.113549.3.2", false},
        {0xA400, 1024, "RSA_KEYX", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CryptoAlg alg(c.id, c.bits, c.name);
        StringBuffer oid;
        EXPECT_EQ(alg.getOid(oid), c.known);
        EXPECT_STREQ(oid.getString(), c.oid);
        // The clone is a separate object with an owner of its own, and it must keep the algorithm
        // id.
        std::unique_ptr<CryptoAlg> copy(alg.clone());
        EXPECT_EQ(copy->getAlgId(), c.id);
    }
}

} // namespace
