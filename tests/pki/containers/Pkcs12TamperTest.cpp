// Changed PFX files: a certificate changed, and the MacData hidden by a broken
// length, cut off by the outer length, or joined by more elements. Every
// loader refuses them, as openssl does; a PFX without MacData still loads.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/strings/XString.h"
#include "pki/api/ClsCert.h"
#include "pki/api/ClsPfx.h"
#include "pki/api/ClsXmlCertVault.h"
#include "pki/asn1/DerCursor.h"
#include "pki/containers/Pkcs12.h"
#include "tests/pki/containers/ContainersTestSupport.h"
#include "tests/support/PeerRows.h"

namespace {

using containertest::fixture;

struct Released {
    void operator()(ClsBase *o) const { ClsBase::releaseIfValid(o); }
};

using Bytes = std::string;

Bytes bytesOf(const DataBuffer &db) { return Bytes(reinterpret_cast<const char *>(db.getData()), db.getSize()); }

DataBuffer bufferOf(const Bytes &b)
{
    DataBuffer db;
    db.append(b.data(), uint32_t(b.size()));
    return db;
}

// Where the outer SEQUENCE's content starts and where its MacData element is.
struct Layout {
    uint32_t topHeader = 0, macAt = 0, macSize = 0;
};

Layout layoutOf(const Bytes &pfx)
{
    Layout l;
    const auto *p = reinterpret_cast<const unsigned char *>(pfx.data());
    Tlv top;
    EXPECT_TRUE(readTlv(p, uint32_t(pfx.size()), top));
    l.topHeader = top.headerLen;
    DerCursor c{p + top.headerLen, top.dataLen};
    EXPECT_TRUE(c.skip() && c.skip()) << "version and authenticated safe";
    l.macAt = uint32_t(c.p - p);
    DerSlice mac;
    Tlv t;
    EXPECT_TRUE(c.take(mac, t));
    l.macSize = mac.n;
    EXPECT_EQ(c.n, 0u) << "three elements";
    return l;
}

// The outer SEQUENCE's two-byte long-form length moved by delta.
void moveTopLength(Bytes &pfx, int delta)
{
    ASSERT_EQ(uint8_t(pfx[1]), 0x82);
    const int len = (uint8_t(pfx[2]) << 8 | uint8_t(pfx[3])) + delta;
    pfx[2] = char(len >> 8);
    pfx[3] = char(len & 0xFF);
}

void changeLeaf(Bytes &pfx)
{
    const size_t at = pfx.find("Test Leaf");
    ASSERT_NE(at, Bytes::npos) << "the certificates are not encrypted";
    pfx[at + 8] = 'g';
}

struct Tamper {
    const char *name;
    bool changeLeaf;
    void (*mutate)(Bytes &pfx, const Layout &l);
    // openssl reads the first element and takes no notice of bytes after it.
    bool opensslRefuses = true;
};

const Tamper kTampers[] = {
    {"LeafChanged", true, [](Bytes &, const Layout &) {}},
    {"LeafChangedMacLengthPastTheEnd", true,
     [](Bytes &pfx, const Layout &l) {
         ASSERT_LT(uint8_t(pfx[l.macAt + 1]), 0x7F);
         ++pfx[l.macAt + 1];
     }},
    {"MacLengthPastTheEnd", false, [](Bytes &pfx, const Layout &l) { ++pfx[l.macAt + 1]; }},
    {"LeafChangedMacOutsideTheOuterLength", true,
     [](Bytes &pfx, const Layout &l) { moveTopLength(pfx, -int(l.macSize)); }, false},
    {"LeafChangedFourElements", true,
     [](Bytes &pfx, const Layout &) {
         moveTopLength(pfx, 2);
         pfx.append("\x05\x00", 2);
     }},
    {"BytesAfterThePfx", false, [](Bytes &pfx, const Layout &) { pfx.append("\x05\x00", 2); }, false},
};

// A PFX our own writer made from the OpenSSL file: certificates in a data ContentInfo.
Bytes ourWriters()
{
    std::unique_ptr<ClsPfx, Released> pfx(ClsPfx::createNewCls());
    DataBuffer in = fixture("chain_3des.pfx"), out;
    XString pw("secret");
    EXPECT_TRUE(pfx->LoadPfxBytes(in, pw));
    EXPECT_TRUE(pfx->ToBinary(pw, out));
    return bytesOf(out);
}

struct Source {
    const char *name;
    Bytes pfx;
};

// Whether openssl reads the PFX with the password "secret"; its words in said.
// Neither source needs -legacy (3DES keys, plain or 3DES certificates), so
// openssl's answer is about the bytes on every build.
bool opensslReads(const DataBuffer &der, std::string *said = nullptr)
{
    const std::string file = pkitest::tempPath(".pfx");
    containertest::writeFile(file, der);
    const bool reads = pkitest::shell("openssl pkcs12 -in " + file + " -noout -passin pass:secret 2>&1", said) == 0;
    std::remove(file.c_str());
    return reads;
}

std::vector<Source> sources()
{
    return {{"OurWriter", ourWriters()}, {"OpensslCertPbeNone", bytesOf(fixture("sha1_3des.pfx"))}};
}

} // namespace

TEST(Pkcs12Tamper, EveryLoaderRefusesAChangedFile)
{
    for (const Source &s : sources()) {
        std::string said;
        ASSERT_TRUE(opensslReads(bufferOf(s.pfx), &said)) << s.name << ": openssl reads the untouched file\n" << said;
        const Layout l = layoutOf(s.pfx);
        for (const Tamper &t : kTampers) {
            SCOPED_TRACE(std::string(s.name) + " " + t.name);
            Bytes bad = s.pfx;
            if (t.changeLeaf)
                changeLeaf(bad);
            t.mutate(bad, l);
            DataBuffer der = bufferOf(bad);

            pkitest::RecordingLog log;
            bool usedNull = false;
            EXPECT_FALSE(Pkcs12::verifyMacWithNullRetry(der, "secret", usedNull, log)) << log.m_text;
            Pkcs12 p12;
            bool revert = false;
            EXPECT_FALSE(p12.pkcs12FromDb(der, "secret", revert, log));
            EXPECT_TRUE(log.has("PFX/PKCS12 integrity verification failed.")) << log.m_text;
            EXPECT_EQ(p12.numCerts(), 0);

            XString pw("secret");
            ClsCert cert;
            EXPECT_FALSE(cert.LoadPfxData(der, pw));
            const std::string file = pkitest::tempPath(".pfx");
            containertest::writeFile(file, der);
            XString path(file.c_str());
            ClsXmlCertVault vault;
            EXPECT_FALSE(vault.AddPfxFile(path, pw));
            std::remove(file.c_str());
            if (t.opensslRefuses) {
                EXPECT_FALSE(opensslReads(der)) << "openssl refuses the same bytes";
            }
        }
    }
}

// The untouched files load, and one that never had MacData still does.
TEST(Pkcs12Tamper, UntouchedFilesAndFilesWithoutMacDataLoad)
{
    std::vector<Source> all = sources();
    zdtest::PeerRows rows;
    if (rows.runs("nomac.pfx", containertest::made("nomac.pfx")))
        all.push_back({"OpensslNoMac", bytesOf(fixture("nomac.pfx"))});
    for (const Source &s : all) {
        SCOPED_TRACE(s.name);
        rows.ran();
        DataBuffer der = bufferOf(s.pfx);
        pkitest::RecordingLog log;
        Pkcs12 p12;
        bool revert = false;
        EXPECT_TRUE(p12.pkcs12FromDb(der, "secret", revert, log)) << log.m_text;
        EXPECT_GE(p12.numCerts(), 1);
        EXPECT_EQ(p12.numPrivateKeys(), 1);
    }
}
