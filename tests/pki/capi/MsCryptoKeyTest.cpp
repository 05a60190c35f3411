// Key blobs and PVK files against openssl: the blob layout, DER both ways, PVK
// files openssl writes read here, blobs written here read by openssl as PVK,
// the header checks, the busy retry, and what the log never shows.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sys/stat.h>

#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "pki/capi/KeyContainer.h"
#include "pki/capi/MsCryptoKey.h"
#include "pki/keys/ClsPrivateKey.h"
#include "pki/keys/ZdPublicKey.h"
#include "tests/pki/capi/CapiKeySupport.h"
#include "tests/pki/capi/ScriptedAdvapi.h"
#include "tests/support/PeerAbilities.h"
#include "tests/support/PeerRows.h"

using namespace capitest;
using pkitest::RecordingLog;

namespace {

// Byte 3 is widened before its shift because an unsigned char promotes to int, where a top byte of
// 0x80 or more would run into the sign bit. The bytes 00 04 00 00 give 4 << 8, which is 1024.
uint32_t le32(const unsigned char *p) { return uint32_t(p[0]) | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// Tests share one lazily acquired provider context. TearDown releases it before the members are
// destroyed, so m_folder still exists at that point.
class MsCryptoKeyTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body but still runs TearDown, which is why TearDown
    // tests m_prov first.
    void SetUp() override { ASSERT_TRUE(pkitest::havePeer("openssl")) << "these tests need openssl (tools/setup-debian.sh)"; }

    // The key imported from XML into a verify-only context.
    capi::HCRYPTKEY importXml(const std::string &xml, bool exchange)
    {
        // The first call acquires the context and later calls reuse it. A failed acquire returns 0
        // just as a failed import does, so callers have one value to check. The returned key
        // belongs to the caller, who destroys it before TearDown releases the context.
        if (!m_prov && !capi::CryptAcquireContextA(&m_prov, nullptr, nullptr, capi::PROV_RSA_FULL,
                                                   capi::CRYPT_VERIFYCONTEXT))
            return 0;
        StringBuffer sb;
        sb.append(xml.c_str());
        capi::HCRYPTKEY key = 0;
        uint32_t bits = 0;
        LogNull log;
        return MsCryptoKey::msCryptoKey_import(m_prov, exchange, sb, log, &key, &bits) ? key : 0;
    }
    void TearDown() override
    {
        if (m_prov)
            capi::CryptReleaseContext(m_prov, 0);
    }

    CryptoFolder m_folder;
    // Zero means not acquired. A test may also fill it directly, as the busy-retry test does, and
    // TearDown then releases it the same way.
    capi::HCRYPTPROV m_prov = 0;
};

TEST_F(MsCryptoKeyTest, BlobLayoutAndDerBothWays)
{
    // One row is an exchange key with the usual exponent, the other a signature key with exponent
    // 3. The alg strings are the little-endian algorithm ids 0xa400 and 0x2400; they start with a
    // zero byte, so they have to be compared with memcmp over four bytes and not as C strings.
    const struct {
        const char *genrsa;
        bool exchange;
        uint32_t pubexp;
        const char *alg;
    } rows[] = {{"", true, 65537, "\x00\xa4\x00\x00"}, {"-3", false, 3, "\x00\x24\x00\x00"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.genrsa);
        // The option is part of the name, giving "k" and "k-3", so the two rows do not share a key
        // name in the folder.
        const PeerKey peer = makePeerKey(m_folder, std::string("k") + r.genrsa, r.genrsa);
        ASSERT_FALSE(peer.pkcs1.empty());
        const capi::HCRYPTKEY key = importXml(privateXmlOf(peer.pkcs1), r.exchange);
        ASSERT_NE(key, 0u);

        DWORD size = 0;
        // A null buffer asks for the length alone; the second call then fills a buffer of exactly
        // that size.
        ASSERT_TRUE(capi::CryptExportKey(key, 0, capi::PRIVATEKEYBLOB, 0, nullptr, &size));
        // 20 bytes of headers, a 128-byte modulus, five 64-byte values (both primes, both CRT
        // exponents and the coefficient) and a 128-byte private exponent make 596 for a 1024-bit
        // key.
        EXPECT_EQ(size, 20u + 128 + 5 * 64 + 128);
        Bytes blob(size);
        ASSERT_TRUE(capi::CryptExportKey(key, 0, capi::PRIVATEKEYBLOB, 0, blob.data(), &size));
        // Blob type 7 is a private key, followed by version 2 and two reserved zero bytes.
        EXPECT_EQ(std::memcmp(blob.data(), "\x07\x02\x00\x00", 4), 0);
        EXPECT_EQ(std::memcmp(blob.data() + 4, r.alg, 4), 0);
        EXPECT_EQ(std::memcmp(blob.data() + 8, "RSA2", 4), 0);
        EXPECT_EQ(le32(blob.data() + 12), 1024u);
        EXPECT_EQ(le32(blob.data() + 16), r.pubexp);
        ASSERT_TRUE(capi::CryptExportKey(key, 0, capi::PUBLICKEYBLOB, 0, nullptr, &size));
        // A public blob stops after the modulus, so 148 bytes remain of the 596.
        EXPECT_EQ(size, 20u + 128);

        DataBuffer der;
        // Starts as true so that the false expected below shows that the export wrote it.
        bool notExportable = true;
        LogNull log;
        ASSERT_TRUE(MsCryptoKey::cryptoKeyExport(key, der, notExportable, log));
        EXPECT_FALSE(notExportable);
        // DER has one encoding for each value, so whole files can be compared. A missing sign byte
        // or a leftover padding zero in any component would show up here.
        EXPECT_EQ(bytesOf(der), peer.pkcs1);
        // The buffer still holds the private DER from the call above, so the comparison also shows
        // that the export replaces old content and does not append to it.
        ASSERT_TRUE(MsCryptoKey::exportPublicKeyDer(key, der, log));
        EXPECT_EQ(bytesOf(der), peer.publicPkcs1); // 65537 as 01 00 01, 3 as 03
        capi::CryptDestroyKey(key);
    }
}

TEST_F(MsCryptoKeyTest, PvkFilesFromOpenssl)
{
    const PeerKey peer = makePeerKey(m_folder, "p", "");
    ASSERT_FALSE(peer.pkcs1.empty());
    using zdtest::OpensslProviders;
    // openssl seals a PVK file with RC4, which only its legacy provider has.
    const struct {
        // The unencrypted row carries a password that must make no difference. The 40-bit row has
        // the right password and is still expected to be refused, which pins that form as not
        // readable here.
        const char *name;
        const char *args;
        const char *password;
        bool readable;
        OpensslProviders providers;
    } rows[] = {
        {"strong", "-pvk-strong -passout pass:s3cret", "s3cret", true, OpensslProviders::Legacy},
        {"none", "-pvk-none", "ignored", true, OpensslProviders::Configured},
        {"wrong password", "-pvk-strong -passout pass:s3cret", "other", false, OpensslProviders::Legacy},
        {"weak (40-bit RC4)", "-pvk-weak -passout pass:s3cret", "s3cret", false, OpensslProviders::Legacy},
    };
    zdtest::PeerRows table;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        // A row that needs RC4 first asks whether this openssl offers it and is passed over if
        // not. The unencrypted row needs no cipher and hands in a fixed yes.
        if (!table.runs(r.name, r.providers == OpensslProviders::Legacy
                                    ? zdtest::opensslAlgorithm("-cipher-algorithms", "RC4", r.providers)
                                    : zdtest::PeerAbility{true, {}}))
            continue;
        const std::string pvk = m_folder.file("p.pvk");
        // Each row writes over the same p.pvk, so the exit code has to be checked: after a failed
        // run the previous row's file would be read instead.
        ASSERT_EQ(pkitest::shell("openssl rsa -in '" + peer.pem + "' -outform PVK " + r.args +
                                 zdtest::opensslProviderArgs(r.providers) + " -out '" + pvk + "' 2>/dev/null"),
                  0);
        DataBuffer bytes = bufferOf(pkitest::readFile(pvk)), der;
        XString password;
        password.appendUtf8(r.password);
        bool notExportable = true;
        RecordingLog log;
        // Created anew for each row and after openssl has run, so its acquire list starts empty
        // and holds just what importPvk does. The list is checked before the ClsPrivateKey loads
        // further down.
        ScriptedAdvapi backend;
        EXPECT_EQ(MsCryptoKey::importPvk(bytes, password, der, notExportable, log), r.readable);
        // Read in a verify-only context: nothing of the key reaches a container.
        ASSERT_EQ(backend.acquires.size(), 1u);
        EXPECT_EQ(backend.acquires[0].container, "(null)");
        EXPECT_EQ(backend.acquires[0].flags, capi::CRYPT_VERIFYCONTEXT);
        struct stat st {};
        // stat has to fail: the keys directory must not even have been created.
        EXPECT_NE(::stat(m_folder.crypto("keys").c_str(), &st), 0);
        // Refused rows have already passed the acquire check above, so their failure comes at the
        // key import and not from the header checks.
        if (!r.readable) {
            EXPECT_TRUE(log.has("E:Failed to import private key."));
            continue;
        }
        EXPECT_EQ(bytesOf(der), peer.pkcs1);
        // The same file goes through the public class twice, by path and then from memory, to show
        // that both entry points reach a working import.
        ClsPrivateKey cls;
        XString path, pkcs1;
        path.appendUtf8(pvk.c_str());
        ASSERT_TRUE(cls.LoadPvkFile(path, password));
        DataBuffer got;
        ASSERT_TRUE(cls.GetPkcs1(got));
        EXPECT_EQ(bytesOf(got), peer.pkcs1);
        ClsPrivateKey fromBytes;
        ASSERT_TRUE(fromBytes.LoadPvk(bytes, password));
    }
}

TEST_F(MsCryptoKeyTest, BlobsExportedHereReadByOpensslAsPvk)
{
    const PeerKey peer = makePeerKey(m_folder, "o", "");
    ASSERT_FALSE(peer.pkcs1.empty());
    const capi::HCRYPTKEY key = importXml(privateXmlOf(peer.pkcs1), true);
    ASSERT_NE(key, 0u);
    DWORD size = 0;
    ASSERT_TRUE(capi::CryptExportKey(key, 0, capi::PRIVATEKEYBLOB, 0, nullptr, &size));
    Bytes blob(size);
    ASSERT_TRUE(capi::CryptExportKey(key, 0, capi::PRIVATEKEYBLOB, 0, blob.data(), &size));
    capi::CryptDestroyKey(key);
    // An unencrypted PVK around the blob: magic, reserved, key type 1, not encrypted, no salt, the length.
    Bytes pvk = pkitest::fromHex("1ef1b5b0000000000100000000000000" "00000000");
    // Lowest byte first: a size of 596 is 0x254 and is written as 54 02 00 00. This completes the
    // 24-byte header, and the blob follows directly because the salt is empty.
    for (int i = 0; i < 4; ++i)
        pvk.push_back(uint8_t(size >> (8 * i)));
    pvk.insert(pvk.end(), blob.begin(), blob.end());
    const std::string in = m_folder.file("ours.pvk"), out = m_folder.file("back.der");
    FILE *f = std::fopen(in.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(pvk.data(), 1, pvk.size(), f);
    std::fclose(f);
    // With -traditional openssl writes PKCS#1, the form of peer.pkcs1; without it newer versions
    // write PKCS#8 and the comparison would fail.
    ASSERT_EQ(pkitest::shell("openssl rsa -inform PVK -in '" + in + "' -traditional -outform DER -out '" + out +
                             "' 2>/dev/null"),
              0);
    EXPECT_EQ(pkitest::readFile(out), peer.pkcs1);
}

TEST_F(MsCryptoKeyTest, PvkHeaderChecks)
{
    // The last two rows are 28 bytes long, which leaves 4 after the 24-byte header. A salt of 5
    // does not fit. A salt of 2 does, but with a key of 3 the file would need 24 + 2 + 3 = 29
    // bytes. The all-zero row has both lengths at 0, passes the length checks and fails at the
    // import.
    const struct {
        const char *name;
        Bytes bytes;
        const char *error;
        // Zero shows that the header was refused before any provider context was requested.
        size_t acquires;
    } rows[] = {
        {"27 bytes", Bytes(27, 0), "E:Not enough bytes to be a PVK", 0},
        {"28 bytes, empty salt and key", Bytes(28, 0), "E:Failed to import private key.", 1},
        {"salt past the end", pkitest::fromHex("1ef1b5b0" "00000000" "01000000" "00000000" "05000000" "00000000" "00000000"),
         "E:Not enough bytes for PVK salt", 0},
        {"key past the end", pkitest::fromHex("1ef1b5b0" "00000000" "01000000" "00000000" "02000000" "03000000" "00000000"),
         "E:Not enough bytes for PVK key", 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        ScriptedAdvapi backend;
        DataBuffer bytes = bufferOf(r.bytes), der;
        XString password;
        bool notExportable = false;
        RecordingLog log;
        EXPECT_FALSE(MsCryptoKey::importPvk(bytes, password, der, notExportable, log));
        EXPECT_TRUE(log.has(r.error)) << log.m_text;
        EXPECT_EQ(backend.acquires.size(), r.acquires);
    }
}

TEST_F(MsCryptoKeyTest, LeadingZerosAndPadding)
{
    // A leading zero goes when it is the one byte beyond a key-sized length, as in 257 to 256. At
    // exactly 256 the zero is part of the fixed-width number and has to stay, and a nonzero first
    // byte stays at any of these lengths.
    const struct {
        uint32_t size;
        uint8_t first;
        uint32_t after;
    } rows[] = {{257, 0, 256}, {257, 1, 257}, {256, 0, 256}, {65, 0, 64}, {1025, 0, 1024}};
    for (const auto &r : rows) {
        DataBuffer db;
        db.appendChar(r.first);
        db.appendCharN(0xAB, r.size - 1);
        RecordingLog log;
        MsCryptoKey::checkFixLeadingZero(db, log);
        EXPECT_EQ(db.getSize(), r.after) << r.size;
        // The log line names the length before the cut, and is expected only in rows where a byte
        // was removed.
        EXPECT_EQ(log.has("D:checkFixLeadingZero_len=" + std::to_string(r.size)), r.after != r.size);
    }
    DataBuffer p;
    p.appendCharN(0xCD, 127);
    // Padding goes in front, since these numbers are big-endian and a zero at the end would change
    // the value. A buffer already longer than the target is left as it is, so 128 bytes stay 128
    // when 64 is asked for.
    MsCryptoKey::padToLength(p, 128);
    ASSERT_EQ(p.getSize(), 128u);
    EXPECT_EQ(p.getData()[0], 0);
    MsCryptoKey::padToLength(p, 64);
    EXPECT_EQ(p.getSize(), 128u);
}

TEST_F(MsCryptoKeyTest, PrivateImportRetriesWhileBusyAndNeverLogsComponents)
{
    const PeerKey peer = makePeerKey(m_folder, "b", "");
    ASSERT_FALSE(peer.pkcs1.empty());
    StringBuffer xml;
    xml.append(privateXmlOf(peer.pkcs1).c_str());
    ASSERT_TRUE(capi::CryptAcquireContextA(&m_prov, nullptr, nullptr, capi::PROV_RSA_FULL, capi::CRYPT_VERIFYCONTEXT));
    {
        ScriptedAdvapi backend;
        // 99 busy answers and then a normal one: the import has to succeed on its 100th attempt,
        // with a sleep of 100 between attempts and none after the last.
        backend.failNext("import", std::vector<DWORD>(99, capi::ERROR_BUSY_CODE));
        RecordingLog log;
        // Verbose logging makes the component lines appear, so the search for private bytes below
        // runs over the fullest log.
        log.m_verboseLogging = true;
        capi::HCRYPTKEY key = 0;
        uint32_t bits = 0;
        ASSERT_TRUE(MsCryptoKey::msCryptoKey_import(m_prov, true, xml, log, &key, &bits));
        EXPECT_EQ(bits, 1024u);
        EXPECT_EQ(backend.imports, 100);
        EXPECT_EQ(backend.sleeps, std::vector<uint32_t>(99, 100));
        capi::CryptDestroyKey(key);
        // Lengths of the private components only: none of the key's private bytes in the log.
        EXPECT_TRUE(log.has("D:D_len=128"));
        EXPECT_TRUE(log.has("D:P_len=64"));
        const std::string der = pkitest::toHex(peer.pkcs1);
        // 40 hex digits are the last 20 bytes of the key.
        const std::string dTail = der.substr(der.size() - 40); // inside InverseQ, the last component
        EXPECT_EQ(log.m_text.find(dTail), std::string::npos);
    }
    // A server that stays busy uses up the limit of 100 attempts, with 99 sleeps between them. An
    // error that is not a busy code ends the import at once: one attempt, no sleep.
    for (const auto &[codes, attempts] :
         {std::pair{std::vector<DWORD>(100, capi::RPC_S_SERVER_TOO_BUSY_CODE), 100},
          std::pair{std::vector<DWORD>{capi::NTE_BAD_DATA}, 1}}) {
        ScriptedAdvapi backend;
        backend.failNext("import", codes);
        RecordingLog log;
        capi::HCRYPTKEY key = 0;
        // Starts at 7 so that the zero expected below shows that a failed import resets it.
        uint32_t bits = 7;
        EXPECT_FALSE(MsCryptoKey::msCryptoKey_import(m_prov, true, xml, log, &key, &bits));
        EXPECT_EQ(backend.imports, attempts);
        EXPECT_EQ(backend.sleeps.size(), size_t(attempts - 1));
        EXPECT_EQ(key, 0u);
        EXPECT_EQ(bits, 0u);
        EXPECT_TRUE(log.has("E:Failed to import private key (2)"));
    }
    RecordingLog log;
    capi::HCRYPTKEY key = 0;
    StringBuffer empty;
    // Both calls are refused over their arguments: the first for its empty XML, the second for
    // having nowhere to put the key.
    EXPECT_FALSE(MsCryptoKey::msCryptoKey_import(m_prov, true, empty, log, &key, nullptr));
    EXPECT_FALSE(MsCryptoKey::importPublicKeyXml(m_prov, true, xml, log, nullptr, nullptr));
    EXPECT_TRUE(log.has("E:Cannot import private key, XML is empty"));
    EXPECT_TRUE(log.has("E:Cannot import public key, hKey is null"));
}

TEST_F(MsCryptoKeyTest, ContainerKeysInAndOut)
{
    const PeerKey peer = makePeerKey(m_folder, "c", "");
    ASSERT_FALSE(peer.pkcs1.empty());
    LogNull quiet;
    {
        // The inner scope destroys this container object before the container is opened again by
        // name, so what is exported below was read back from storage and not from a live handle.
        std::unique_ptr<KeyContainer> kc(KeyContainer::createKeyContainer("imported", false, quiet));
        ASSERT_TRUE(kc);
        XString xml;
        xml.appendUtf8(privateXmlOf(peer.pkcs1).c_str());
        ASSERT_TRUE(kc->ImportPrivateKeyXml(true, xml, quiet));
    }
    std::unique_ptr<KeyContainer> kc(KeyContainer::openKeyContainer("imported", true, false));
    ASSERT_TRUE(kc);
    DataBuffer der;
    bool notExportable = true;
    ASSERT_TRUE(kc->kcExportPrivateKeyToDER(true, der, notExportable, quiet));
    EXPECT_EQ(bytesOf(der), peer.pkcs1);
    ASSERT_TRUE(kc->exportPublicKeyDer(true, der, quiet));
    EXPECT_EQ(bytesOf(der), peer.publicPkcs1);
    XString xml;
    ASSERT_TRUE(kc->exportPrivateKeyXml(true, xml, notExportable, quiet));
    // The text has to match exactly, so element order and base64 form are pinned along with the
    // values.
    EXPECT_EQ(std::string(xml.getUtf8()), privateXmlOf(peer.pkcs1));

    // Only an exchange key: asking for the signature key fails before any export.
    RecordingLog log;
    EXPECT_FALSE(kc->kcExportPrivateKeyToDER(false, der, notExportable, log));
    // A missing key must not be reported as one that is locked against export.
    EXPECT_FALSE(notExportable);
    EXPECT_TRUE(log.has("E:CryptGetUserKey(AT_SIGNATURE) failed."));
    EXPECT_TRUE(log.has("E:Failed to access private key (2)"));
}

TEST_F(MsCryptoKeyTest, NonExportableKeySaysSo)
{
    LogNull quiet;
    std::unique_ptr<KeyContainer> kc(KeyContainer::createKeyContainer("locked", true, quiet));
    ASSERT_TRUE(kc);
    capi::HCRYPTKEY key = 0;
    // The upper 16 bits of the flags carry the key length, here 1024. The lower bits lack
    // CRYPT_EXPORTABLE, and that is what makes the private export below fail.
    ASSERT_TRUE(capi::CryptGenKey(kc->getProvider(), capi::AT_KEYEXCHANGE, 1024u << 16, &key));
    // This frees the handle alone. The key pair stays in the container, where the export looks it
    // up again.
    capi::CryptDestroyKey(key);
    DataBuffer der;
    bool notExportable = false;
    RecordingLog log;
    EXPECT_FALSE(kc->kcExportPrivateKeyToDER(true, der, notExportable, log));
    EXPECT_TRUE(notExportable);
    EXPECT_TRUE(log.has("E:(warning) Cannot access private key because when installed, it was not marked as exportable."));
    EXPECT_TRUE(log.has("E:(optional) Re-install the certificate and private key from a PFX."));
    EXPECT_TRUE(log.has("E:(optional) Make sure to mark the key as exportable."));
    EXPECT_TRUE(log.has("E:(warning) Cannot export private key."));
    EXPECT_TRUE(der.isEmpty());
    ASSERT_TRUE(kc->exportPublicKeyDer(true, der, log)); // the public half always leaves
}

} // namespace
