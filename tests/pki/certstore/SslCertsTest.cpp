// The TLS client-certificate chains: from a PFX file (the file's own
// certificates complete the chain), from a certificate object, and the
// failures that give no chain.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/strings/XString.h"
#include "pki/api/ClsCert.h"
#include "pki/api/SharedCertChain.h"
#include "pki/certstore/SslCerts.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/x509/Certificate.h"
#include "tests/pki/containers/ContainersTestSupport.h"
#include "tests/support/PeerRows.h"

namespace {

struct Sources {
    Sources() : sc(SystemCerts::create()) { sc->addRef(); }
    ~Sources() { sc->release(); }
    SystemCerts *sc;
};

struct Dropped {
    void operator()(SharedCertChain *c) const { c->release(); }
};
using Chain = std::unique_ptr<SharedCertChain, Dropped>;

// The chain's subject CNs, leaf first, and whether its first certificate holds a key.
std::string describe(SharedCertChain *chain)
{
    if (!chain)
        return "no chain";
    LogNull quiet;
    std::string out;
    for (int32_t i = 0; i < chain->getNumCerts(); ++i) {
        Certificate *c = chain->getCertificate(i, quiet);
        XString cn;
        if (c)
            c->getSubjectPart("CN", cn, quiet);
        out += std::string(i ? " / " : "") + cn.getUtf8();
        if (i == 0 && c && c->hasPrivateKey(false, quiet))
            out += " (key)";
    }
    return out;
}

TEST(SslCerts, ChainsFromPfxFiles)
{
    const std::string full = "Test Leaf (key) / Test Intermediate / Test Container CA";
    struct Case {
        const char *file;
        const char *password;
        std::string want;
    } cases[] = {
        {"legacy.pfx", "secret", full},
        {"chain_3des.pfx", "secret", full},
        {"rootfirst.pfx", "secret", full},
        {"nokey.pfx", "secret", "Test Leaf / Test Intermediate / Test Container CA"},
        {"chain_3des.pfx", "wrong", "no chain"},
        {"missing.pfx", "secret", "no chain"},
    };
    zdtest::PeerRows rows;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file + std::string(" ") + c.password);
        if (!rows.runs(c.file, containertest::made(c.file)))
            continue;
        Sources s;
        pkitest::RecordingLog log;
        XString path(containertest::path(c.file).c_str()), pw(c.password);
        Chain chain(SslCerts::buildSslClientCertChainPfx(path, pw, *s.sc, log));
        EXPECT_EQ(describe(chain.get()), c.want) << log.m_text;
    }
}

TEST(SslCerts, ChainFromCertificateObject)
{
    XString path(containertest::path("chain_3des.pfx").c_str()), pw("secret");
    ClsCert cert;
    ASSERT_TRUE(cert.LoadPfxFile(path, pw));
    Sources s;
    LogNull quiet;
    Chain chain(SslCerts::buildSslClientCertChain(cert, *s.sc, quiet));
    ASSERT_TRUE(chain);
    EXPECT_EQ(describe(chain.get()).rfind("Test Leaf (key)", 0), 0u) << describe(chain.get());

    ClsCert empty;
    EXPECT_FALSE(SslCerts::buildSslClientCertChain(empty, *s.sc, quiet)) << "no certificate, no chain";
}

TEST(SslCerts, ChainFromPemThroughAVault)
{
    Sources s;
    pkitest::RecordingLog log;
    XString pem(containertest::text("nodes.pem").c_str()), none;
    Chain chain(SslCerts::buildSslClientCertChainPem(pem, none, *s.sc, log));
    ASSERT_TRUE(chain) << log.m_text;
    EXPECT_EQ(describe(chain.get()).rfind("Test Leaf (key)", 0), 0u) << describe(chain.get());
    XString certsOnly(containertest::text("ca.pem").c_str());
    EXPECT_FALSE(SslCerts::buildSslClientCertChainPem(certsOnly, none, *s.sc, log)) << "no key, no chain";
}

} // namespace
