// Certificates and the key containers that hold their keys: acquiring the
// key, the key-provider information, the exported key (cached, not-exportable
// remembered), msRsaSignHash against openssl pkeyutl, and the certificate
// object's and sources' legs that reach such keys.
#include <gtest/gtest.h>

#include <memory>

#include "core/strings/XString.h"
#include "pki/api/ClsCert.h"
#include "pki/capi/Crypt32.h"
#include "pki/capi/MsCertificate.h"
#include "pki/capi/ZdMsCrypto.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/keys/ClsPrivateKey.h"
#include "pki/pkcs7/Pkcs7.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"
#include "platform/cryptoapi/KeyContainerStore.h"
#include "tests/pki/capi/CapiKeySupport.h"
#include "tests/pki/capi/ScriptedAdvapi.h"

using namespace capitest;
using pkitest::RecordingLog;

namespace {

class CertPrivateKeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pkitest::havePeer("openssl")) << "these tests need openssl (tools/setup-debian.sh)";
        m_der = makeCert(m_folder, "leaf", "/CN=Key Holder/O=Zandrel Test");
        ASSERT_FALSE(m_der.empty());
        m_key = peerKeyOf(m_folder, "leaf", m_folder.file("leaf.key"));
        ASSERT_FALSE(m_key.pkcs1.empty());
    }

    // A context of the certificate (no store), owned by an MsCertificate.
    std::unique_ptr<MsCertificate> context()
    {
        LogNull log;
        return std::unique_ptr<MsCertificate>(
            MsCertificate::msCert_createFromDer(m_der.data(), uint32_t(m_der.size()), log));
    }
    static CspKeyInfo keyInfo(const char *container, bool machine, bool exchange)
    {
        CspKeyInfo info;
        info.containerName.setString(container);
        info.machineKeyset = machine;
        info.keyExchange = exchange;
        return info;
    }

    CryptoFolder m_folder;
    Bytes m_der;
    PeerKey m_key;
};

TEST_F(CertPrivateKeyTest, AcquireCertificatePrivateKey)
{
    auto ms = context();
    ASSERT_TRUE(ms);
    capi::HCRYPTPROV prov = 0;
    DWORD spec = 0;
    BOOL callerFree = FALSE;
    EXPECT_FALSE(capi::CryptAcquireCertificatePrivateKey(ms->getCertContext(), 0, nullptr, &prov, &spec, &callerFree));
    EXPECT_EQ(win32::GetLastError(), capi::CRYPT_E_NO_KEY_PROPERTY);

    LogNull log;
    ASSERT_TRUE(ms->linkPrivateKey(keyInfo("holder", true, true), log));
    EXPECT_FALSE(capi::CryptAcquireCertificatePrivateKey(ms->getCertContext(), 0, nullptr, &prov, &spec, &callerFree));
    EXPECT_EQ(win32::GetLastError(), capi::NTE_BAD_KEYSET); // no such container yet

    // A container that holds another key: acquired, but not when the key must match.
    const PeerKey other = makePeerKey(m_folder, "other", "");
    ASSERT_TRUE(putKeyInContainer("holder", true, true, other.pkcs1, true));
    ASSERT_TRUE(capi::CryptAcquireCertificatePrivateKey(ms->getCertContext(), 0, nullptr, &prov, &spec, &callerFree));
    EXPECT_EQ(spec, capi::AT_KEYEXCHANGE);
    EXPECT_TRUE(callerFree);
    capi::CryptReleaseContext(prov, 0);
    EXPECT_FALSE(capi::CryptAcquireCertificatePrivateKey(ms->getCertContext(), capi::CRYPT_ACQUIRE_COMPARE_KEY_FLAG,
                                                         nullptr, &prov, &spec, &callerFree));
    EXPECT_EQ(win32::GetLastError(), capi::NTE_BAD_PUBLIC_KEY);
    EXPECT_FALSE(ms->msHasPrivateKey(log));

    ASSERT_EQ(cryptoapi::keystore::deleteContainer(true, "holder"), 0u);
    ASSERT_TRUE(putKeyInContainer("holder", true, true, m_key.pkcs1, true));
    EXPECT_TRUE(ms->msHasPrivateKey(log));
    EXPECT_TRUE(ms->ensurePrivateKey(log));
}

TEST_F(CertPrivateKeyTest, KeyProviderInformationAndLink)
{
    auto ms = context();
    ASSERT_TRUE(ms);
    RecordingLog log;
    EXPECT_FALSE(ms->hasKeyProviderInfo(log));
    EXPECT_FALSE(ms->hasKeyProviderInfo(log)); // remembered, not asked again
    ms->logKeyProviderInfo(log);
    EXPECT_TRUE(log.has("I:MsCertificate key provider info not available."));

    ASSERT_TRUE(ms->linkPrivateKey(keyInfo("first", false, false), log));
    ASSERT_TRUE(ms->linkPrivateKey(keyInfo("second", true, true), log));
    StringBuffer name, provider;
    ASSERT_TRUE(ms->getKeyContainerName(name, log));
    EXPECT_STREQ(name.getString(), "second"); // replaced, not appended
    ASSERT_TRUE(ms->getProviderName(provider, log));
    EXPECT_STREQ(provider.getString(), "");
    bool machine = false, silent = true;
    ASSERT_TRUE(ms->getMachineKeyset(machine, log));
    EXPECT_TRUE(machine);
    ASSERT_TRUE(ms->getSilentFlag(silent, log));
    EXPECT_FALSE(silent); // the link never passes the silent flag
    EXPECT_EQ(ms->getCspKeyInfo().providerType, 1);
    ms->logKeyProviderInfo(log);
    EXPECT_TRUE(log.has("D:keyset=machine"));
    EXPECT_TRUE(log.has("D:keyUsage=key exchange"));
}

TEST_F(CertPrivateKeyTest, ExportedOnceThenCachedAndNotExportableRemembered)
{
    auto ms = context();
    LogNull log;
    ASSERT_TRUE(ms && ms->linkPrivateKey(keyInfo("cached", false, false), log));
    ASSERT_TRUE(putKeyInContainer("cached", false, false, m_key.pkcs1, true));
    DataBuffer der;
    bool notExportable = true;
    RecordingLog avoid;
    EXPECT_FALSE(ms->msCertGetPrivateKey(true, der, notExportable, avoid));
    EXPECT_TRUE(avoid.has("I:Skipping private key access to avoid chance of interactive security dialog from appearing..."));
    ASSERT_TRUE(ms->msCertGetPrivateKey(false, der, notExportable, log));
    EXPECT_EQ(bytesOf(der), m_key.pkcs1);
    ASSERT_EQ(cryptoapi::keystore::deleteContainer(false, "cached"), 0u);
    ASSERT_TRUE(ms->msCertGetPrivateKey(false, der, notExportable, log)); // from the encrypted cache
    EXPECT_EQ(bytesOf(der), m_key.pkcs1);
    EXPECT_TRUE(ms->msHasPrivateKey(log));

    auto locked = context();
    ASSERT_TRUE(locked && locked->linkPrivateKey(keyInfo("locked", false, true), log));
    ASSERT_TRUE(putKeyInContainer("locked", false, true, m_key.pkcs1, false));
    EXPECT_TRUE(locked->msPrivateKeyNotExportable(der, log));
    ScriptedAdvapi backend;
    EXPECT_FALSE(locked->msCertGetPrivateKey(false, der, notExportable, log));
    EXPECT_TRUE(notExportable);
    EXPECT_TRUE(backend.acquires.empty()); // answered at once
}

TEST_F(CertPrivateKeyTest, RsaSignHashMatchesOpensslPkeyutl)
{
    ASSERT_TRUE(addToMyStore(m_der, false, "signer", capi::AT_KEYEXCHANGE));
    const Bytes hash = pkitest::fromHex("00112233445566778899aabbccddeeff0123456789abcdef0123456789abcdef01234567");
    const std::string hashFile = m_folder.file("hash.bin"), sigFile = m_folder.file("sig.bin");
    FILE *f = std::fopen(hashFile.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(hash.data(), 1, hash.size(), f);
    std::fclose(f);
    ASSERT_EQ(pkitest::shell("openssl pkeyutl -sign -inkey '" + m_key.pem + "' -pkeyopt rsa_padding_mode:pkcs1 -in '" +
                             hashFile + "' -out '" + sigFile + "' 2>/dev/null"),
              0);
    const Bytes expected = pkitest::readFile(sigFile);

    for (bool exchange : {true, false}) {
        SCOPED_TRACE(exchange ? "exchange key" : "signature key only");
        const std::string container = exchange ? "signer" : "signer2";
        ASSERT_TRUE(putKeyInContainer(container, false, exchange, m_key.pkcs1, false)); // signing needs no export
        ASSERT_TRUE(addToMyStore(m_der, false, container, exchange ? capi::AT_KEYEXCHANGE : capi::AT_SIGNATURE));
        LogNull quiet;
        Certificate *cert = Certificate::createFromBinary(m_der.data(), uint32_t(m_der.size()), nullptr, quiet);
        ASSERT_TRUE(cert);
        cert->addRef();
        ScriptedAdvapi backend;
        RecordingLog log;
        DataBuffer sig;
        EXPECT_TRUE(_zdMsCrypto::msRsaSignHash(*cert, false, bufferOf(hash), sig, log));
        EXPECT_EQ(bytesOf(sig), expected);
        EXPECT_EQ(backend.signSpecs, (exchange ? std::vector<DWORD>{1} : std::vector<DWORD>{1, 2}));
        EXPECT_EQ(log.has("E:Failed to CryptSignHash with AT_KEYEXCHANGE key."), !exchange);
        EXPECT_TRUE(log.has("D:cert_key_container=" + container));
        DataBuffer shortHash;
        shortHash.appendCharN(1, 20);
        EXPECT_FALSE(_zdMsCrypto::msRsaSignHash(*cert, false, shortHash, sig, log));
        cert->release();
    }
}

TEST_F(CertPrivateKeyTest, CertificateObjectReachesTheContainerKey)
{
    ASSERT_TRUE(putKeyInContainer("api", true, true, m_key.pkcs1, true));
    ASSERT_TRUE(addToMyStore(m_der, true, "api", capi::AT_KEYEXCHANGE, capi::CRYPT_MACHINE_KEYSET | capi::CRYPT_SILENT));
    ClsCert cert;
    DataBuffer der = bufferOf(m_der);
    ASSERT_TRUE(cert.LoadFromBinary(der));
    EXPECT_TRUE(cert.get_HasPrivateKey());
    EXPECT_TRUE(cert.get_HasKeyContainer());
    XString name, csp;
    cert.get_KeyContainerName(name);
    EXPECT_STREQ(name.getUtf8(), "api");
    cert.get_CspName(csp);
    EXPECT_STREQ(csp.getUtf8(), "Microsoft Enhanced Cryptographic Provider v1.0");
    EXPECT_TRUE(cert.get_MachineKeyset());
    EXPECT_TRUE(cert.get_Silent());

    cert.put_AvoidWindowsPkAccess(true);
    EXPECT_FALSE(cert.ExportPrivateKey());
    EXPECT_FALSE(cert.get_PrivateKeyExportable());
    cert.put_AvoidWindowsPkAccess(false);
    EXPECT_TRUE(cert.get_PrivateKeyExportable());
    ClsPrivateKey *key = cert.ExportPrivateKey();
    ASSERT_TRUE(key);
    DataBuffer pkcs1;
    ASSERT_TRUE(key->GetPkcs1(pkcs1));
    EXPECT_EQ(bytesOf(pkcs1), m_key.pkcs1);
    ClsBase::releaseIfValid(key);

    ClsCert empty;
    EXPECT_FALSE(empty.get_HasKeyContainer());
    empty.get_KeyContainerName(name);
    EXPECT_STREQ(name.getUtf8(), "");
}

TEST_F(CertPrivateKeyTest, LinkPrivateKeyTiesACertificateInNoStore)
{
    ClsCert cert;
    DataBuffer der = bufferOf(m_der);
    ASSERT_TRUE(cert.LoadFromBinary(der));
    EXPECT_FALSE(cert.get_HasPrivateKey());
    EXPECT_FALSE(cert.get_HasKeyContainer());
    ASSERT_TRUE(putKeyInContainer("linked", false, false, m_key.pkcs1, true));
    XString container;
    container.appendUtf8("linked");
    ASSERT_TRUE(cert.LinkPrivateKey(container, false, true));
    EXPECT_TRUE(cert.get_HasKeyContainer());
    XString csp;
    cert.get_CspName(csp);
    EXPECT_STREQ(csp.getUtf8(), "Microsoft Base Cryptographic Provider v1.0");
    EXPECT_FALSE(cert.get_MachineKeyset());
    EXPECT_TRUE(cert.get_HasPrivateKey());
}

TEST_F(CertPrivateKeyTest, SourcesFindKeysOnlyAContainerHolds)
{
    ASSERT_TRUE(putKeyInContainer("source", false, true, m_key.pkcs1, true));
    ASSERT_TRUE(addToMyStore(m_der, false, "source", capi::AT_KEYEXCHANGE));
    SystemCerts *sc = SystemCerts::create();
    ASSERT_TRUE(sc);
    sc->addRef();
    LogNull log;
    Certificate *parsed = Certificate::createFromBinary(m_der.data(), uint32_t(m_der.size()), nullptr, log);
    ASSERT_TRUE(parsed);
    parsed->addRef();
    XString serial;
    parsed->getSerialNumber(serial, log);
    parsed->release();
    DataBuffer key, certDer;
    bool notExportable = true;
    ASSERT_TRUE(sc->findPrivateKey(serial.getUtf8(), "Key Holder", "", key, &certDer, notExportable, log));
    EXPECT_EQ(bytesOf(key), m_key.pkcs1);
    EXPECT_EQ(bytesOf(certDer), m_der);
    EXPECT_FALSE(notExportable);
    sc->release();
}

TEST_F(CertPrivateKeyTest, OwnKeyContainerRecordLinksTheContextWhenMade)
{
    LogNull log;
    Certificate *cert = Certificate::certCreateFromDer(m_der.data(), uint32_t(m_der.size()), nullptr, log);
    ASSERT_TRUE(cert);
    cert->addRef();
    EXPECT_EQ(cert->getCspKeyInfo(), nullptr);
    const CspKeyInfo own = keyInfo("own", false, true);
    cert->setCspKeyInfo(&own);
    EXPECT_STREQ(cert->getCspKeyInfo()->containerName.getString(), "own");
    MsCertificate *ms = cert->getMsCertificate(log); // in no store: made from the DER and linked
    ASSERT_TRUE(ms);
    StringBuffer name;
    ASSERT_TRUE(ms->getKeyContainerName(name, log));
    EXPECT_STREQ(name.getString(), "own");
    EXPECT_EQ(cert->getCspKeyInfo(), &ms->getCspKeyInfo());

    // A certificate made back from the context takes its record over.
    Certificate *back =
        Certificate::createFromMsContext(capi::CertDuplicateCertificateContext(ms->getCertContext()), true, log);
    ASSERT_TRUE(back);
    back->addRef();
    EXPECT_STREQ(back->getCspKeyInfo()->containerName.getString(), "own");
    back->release();
    cert->release();
}

TEST_F(CertPrivateKeyTest, EnvelopeForAContainerKeyOpensThroughTheSources)
{
    ASSERT_TRUE(putKeyInContainer("envelope", false, true, m_key.pkcs1, true));
    ASSERT_TRUE(addToMyStore(m_der, false, "envelope", capi::AT_KEYEXCHANGE));
    const std::string pem = m_folder.file("leaf.crt"), msg = m_folder.file("msg.txt"), env = m_folder.file("msg.p7m");
    ASSERT_EQ(pkitest::shell("openssl x509 -inform DER -in '" + m_folder.file("leaf.der") + "' -out '" + pem +
                             "' && printf 'for the container key' > '" + msg + "' && openssl cms -encrypt -binary "
                             "-aes256 -in '" + msg + "' -outform DER -out '" + env + "' '" + pem + "' 2>/dev/null"),
              0);
    SystemCerts *sc = SystemCerts::create();
    ASSERT_TRUE(sc);
    sc->addRef();
    DataBuffer der = bufferOf(pkitest::readFile(env)), out, recipient;
    Pkcs7 p7;
    RecordingLog log;
    bool revert = false, notExportable = true, wasSigned = true;
    ASSERT_TRUE(p7.loadPkcs7Der(der, false, nullptr, 0, revert, sc, log)) << log.m_text;
    ASSERT_TRUE(p7.unEnvelope3(false, *sc, out, recipient, notExportable, wasSigned, log)) << log.m_text;
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(out.getData()), out.getSize()), "for the container key");
    EXPECT_EQ(bytesOf(recipient), m_der);
    sc->release();
}

} // namespace
