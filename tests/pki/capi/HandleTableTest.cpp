// Handles of the CryptoAPI stand-in are ids with a generation: a handle that
// ended is refused by every call of its kind even once its slot holds a new
// object, and a forged value or a handle of another kind is refused too.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pki/capi/Advapi32.h"
#include "pki/capi/Crypt32.h"
#include "pki/capi/CryptMsg.h"
#include "pki/capi/HandleTable.h"
#include "platform/win32/LastError.h"
#include "tests/pki/capi/CapiKeySupport.h"
#include "tests/support/HeapWatch.h"

using namespace capi;
using namespace capitest;

namespace {

struct Thing {
    static constexpr HandleKind kHandleKind = HandleKind::Key;
    std::string name;
};

TEST(HandleTableTest, AReusedSlotRefusesItsOldHandles)
{
    HandleTable table;
    const uintptr_t first = table.add(HandleKind::Key, std::make_shared<Thing>(Thing{"first"}));
    ASSERT_NE(first, 0u);
    ASSERT_TRUE(table.find<Thing>(first));
    ASSERT_TRUE(table.release(first, HandleKind::Key));
    const uintptr_t second = table.add(HandleKind::Key, std::make_shared<Thing>(Thing{"second"}));
    EXPECT_EQ(second & 0xFFFFFFFFu, first & 0xFFFFFFFFu); // the same slot, again
    EXPECT_NE(second, first);
    EXPECT_FALSE(table.find<Thing>(first));
    EXPECT_FALSE(table.release(first, HandleKind::Key));
    EXPECT_FALSE(table.retain(first, HandleKind::Key));
    ASSERT_TRUE(table.find<Thing>(second));
    EXPECT_EQ(table.find<Thing>(second)->name, "second");

    const uintptr_t forged[] = {0, second + 1, second ^ (uintptr_t(1) << 40), second & 0xFFFFFFFFu,
                                second & ~uintptr_t(0xFFFFFFFFu), ~uintptr_t(0)};
    for (uintptr_t h : forged)
        EXPECT_FALSE(table.find(h, HandleKind::Key)) << std::hex << h;
    for (HandleKind other : {HandleKind::Provider, HandleKind::Hash, HandleKind::Store, HandleKind::Message}) {
        EXPECT_FALSE(table.find(second, other));
        EXPECT_FALSE(table.release(second, other));
    }
    EXPECT_TRUE(table.find<Thing>(second)); // a refused release ends nothing
}

TEST(HandleTableTest, TheLastReferenceEndsTheHandleAndFreesTheObject)
{
    HandleTable table;
    auto object = std::make_shared<Thing>(Thing{"kept"});
    std::weak_ptr<Thing> watch = object;
    const uintptr_t h = table.add(HandleKind::Key, std::move(object));
    ASSERT_TRUE(table.retain(h, HandleKind::Key));
    {
        std::shared_ptr<Thing> inUse = table.find<Thing>(h);
        ASSERT_TRUE(table.release(h, HandleKind::Key));
        ASSERT_TRUE(table.release(h, HandleKind::Key)); // the handle ends here ...
        EXPECT_FALSE(table.find<Thing>(h));
        EXPECT_FALSE(watch.expired()); // ... but a call still using the object keeps it
    }
    EXPECT_TRUE(watch.expired());
}

// One handle kind through its calls: make one, end it, and whether a call
// accepts a handle (the last error says why not).
struct KindCalls {
    const char *name;
    std::function<uintptr_t()> make;
    std::function<BOOL(uintptr_t)> end;
    std::function<BOOL(uintptr_t)> use;
    DWORD refusedWith;
};

HCRYPTPROV verifyContext()
{
    HCRYPTPROV p = 0;
    return CryptAcquireContextA(&p, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT) ? p : 0;
}

std::vector<KindCalls> kinds(HCRYPTPROV prov)
{
    return {
        {"provider", [] { return verifyContext(); }, [](uintptr_t h) { return CryptReleaseContext(h, 0); },
         [](uintptr_t h) {
             DWORD len = 0;
             return CryptGetProvParam(h, PP_NAME, nullptr, &len, 0);
         },
         NTE_BAD_UID},
        {"key",
         [prov] {
             HCRYPTKEY k = 0;
             return CryptGenKey(prov, AT_SIGNATURE, 512u << 16, &k) ? k : 0;
         },
         [](uintptr_t h) { return CryptDestroyKey(h); },
         [](uintptr_t h) {
             DWORD len = 0;
             return CryptExportKey(h, 0, PUBLICKEYBLOB, 0, nullptr, &len);
         },
         NTE_BAD_KEY},
        {"hash",
         [prov] {
             HCRYPTHASH h = 0;
             return CryptCreateHash(prov, CALG_SHA1, 0, 0, &h) ? h : 0;
         },
         [](uintptr_t h) { return CryptDestroyHash(h); },
         [](uintptr_t h) { return CryptHashData(h, reinterpret_cast<const BYTE *>("x"), 1, 0); }, NTE_BAD_HASH},
        {"store",
         [] { return reinterpret_cast<uintptr_t>(CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr)); },
         [](uintptr_t h) { return CertCloseStore(reinterpret_cast<HCERTSTORE>(h), 0); },
         [](uintptr_t h) {
             // An empty store answers that it has no certificate.
             return CertEnumCertificatesInStore(reinterpret_cast<HCERTSTORE>(h), nullptr) == nullptr &&
                    win32::GetLastError() == CRYPT_E_NOT_FOUND;
         },
         E_INVALIDARG_CODE},
        {"message",
         [] { return reinterpret_cast<uintptr_t>(CryptMsgOpenToDecode(0x00010001, 0, 0, 0, nullptr, nullptr)); },
         [](uintptr_t h) { return CryptMsgClose(reinterpret_cast<HCRYPTMSG>(h)); },
         [](uintptr_t h) {
             const BYTE part = 0x30;
             return CryptMsgUpdate(reinterpret_cast<HCRYPTMSG>(h), &part, 1, FALSE);
         },
         E_INVALIDARG_CODE},
    };
}

TEST(HandleTableTest, EveryKindRefusesStaleAndForeignHandles)
{
    CryptoFolder folder;
    const HCRYPTPROV prov = verifyContext();
    ASSERT_NE(prov, 0u);
    const std::vector<KindCalls> all = kinds(prov);
    std::vector<uintptr_t> live;
    for (const KindCalls &k : all) {
        SCOPED_TRACE(k.name);
        const uintptr_t old = k.make();
        ASSERT_NE(old, 0u);
        ASSERT_TRUE(k.use(old));
        ASSERT_TRUE(k.end(old));
        const uintptr_t fresh = k.make();
        ASSERT_NE(fresh, 0u);
        EXPECT_NE(fresh, old);
        win32::SetLastError(0);
        EXPECT_FALSE(k.use(old));
        EXPECT_EQ(win32::GetLastError(), k.refusedWith);
        EXPECT_FALSE(k.end(old));
        EXPECT_TRUE(k.use(fresh)); // ending the stale handle again ended nothing
        live.push_back(fresh);
    }
    // A live handle of one kind is no handle of any other.
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = 0; j < all.size(); ++j)
            if (i != j) {
                EXPECT_FALSE(all[j].use(live[i])) << all[i].name << " used as " << all[j].name;
                EXPECT_FALSE(all[j].end(live[i])) << all[i].name << " ended as " << all[j].name;
            }
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_TRUE(all[i].end(live[i])) << all[i].name;
    EXPECT_TRUE(CryptReleaseContext(prov, 0));
}

// An enumeration handed a closed store still takes the previous context, as
// it does on every other answer: the context's record is freed with its last
// reference instead of staying behind.
TEST(HandleTableTest, AClosedStoreStillTakesThePreviousContext)
{
    CryptoFolder folder;
    const Bytes der = makeCert(folder, "walk", "/CN=Walked/O=Zandrel Test");
    ASSERT_FALSE(der.empty());
    HCERTSTORE closed = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
    ASSERT_TRUE(CertCloseStore(closed, 0));
    constexpr int kRounds = 50;
    const size_t before = zdtest::heapInUse();
    for (int i = 0; i < kRounds; ++i) {
        PCCERT_CONTEXT c = CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), DWORD(der.size()));
        ASSERT_TRUE(c);
        EXPECT_FALSE(CertEnumCertificatesInStore(closed, CertDuplicateCertificateContext(c)));
        CertFreeCertificateContext(c);
    }
    // Each record holds the certificate's DER and more; none may be left.
    EXPECT_LT(zdtest::heapInUse(), before + kRounds * der.size() / 2);
}

// A hash keeps its context's handle: once that context is released, a context
// acquired after it (on another container) must not sign the hash.
TEST(HandleTableTest, AHashOfAReleasedContextSignsWithNoOtherContextsKey)
{
    CryptoFolder folder;
    for (const char *name : {"A", "B"}) {
        HCRYPTPROV p = 0;
        HCRYPTKEY k = 0;
        ASSERT_TRUE(CryptAcquireContextA(&p, name, nullptr, PROV_RSA_FULL, CRYPT_NEWKEYSET));
        ASSERT_TRUE(CryptGenKey(p, AT_SIGNATURE, 512u << 16, &k));
        CryptDestroyKey(k);
        CryptReleaseContext(p, 0);
    }
    HCRYPTPROV a = 0, b = 0;
    HCRYPTHASH hash = 0;
    ASSERT_TRUE(CryptAcquireContextA(&a, "A", nullptr, PROV_RSA_FULL, 0));
    ASSERT_TRUE(CryptCreateHash(a, CALG_SHA1, 0, 0, &hash));
    ASSERT_TRUE(CryptHashData(hash, reinterpret_cast<const BYTE *>("data"), 4, 0));
    ASSERT_TRUE(CryptReleaseContext(a, 0));
    ASSERT_TRUE(CryptAcquireContextA(&b, "B", nullptr, PROV_RSA_FULL, 0));
    BYTE sig[512];
    DWORD len = sizeof sig;
    win32::SetLastError(0);
    EXPECT_FALSE(CryptSignHashA(hash, AT_SIGNATURE, nullptr, 0, sig, &len));
    EXPECT_EQ(win32::GetLastError(), NTE_BAD_UID);
    len = 0;
    EXPECT_FALSE(CryptSignHashA(hash, AT_SIGNATURE, nullptr, 0, nullptr, &len)); // not even its size
    EXPECT_TRUE(CryptDestroyHash(hash));
    EXPECT_TRUE(CryptReleaseContext(b, 0));
}

} // namespace
