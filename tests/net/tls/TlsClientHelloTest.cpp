// The client's offer under its settings and the wire form of the hello.
#include <gtest/gtest.h>

#include <string>

#include "core/strings/XString.h"
#include "net/socket/SocketParams.h"
#include "net/tls/TlsHelloMessages.h"
#include "net/tls/TlsProtocol.h"
#include "net/tls/TlsSettings.h"
#include "tests/net/tls/TlsEchoEndpoint.h"

namespace {

using tlstest::Bytes;
using tlstest::cat;
using tlstest::hex;

// Copies the bytes out, so a result stays usable after the next build replaces the hello it came
// from.
Bytes bytesOf(const DataBuffer &db) { return Bytes(db.getData(), db.getData() + db.getSize()); }

// One client's state, kept across calls: suites() builds the hello inside p, and wire() serialises
// whichever hello was built last. So suites() has to run before the first wire().
struct Offer {
    TlsProtocol p;
    _clsTls settings;
    SocketParams sp{nullptr};
    RecordingLog log;

    // reqMinor is the minor byte of the 3.x protocol version: 3 is TLS 1.2, 2 is TLS 1.1 and 0 is
    // SSL 3.0. The result is the raw suite list at two bytes per suite, so sizes in the tests are
    // twice the suite count.
    Bytes suites(const char *allowed, int reqMinor = 3)
    {
        XString v;
        v.setFromUtf8(allowed);
        settings.put_AllowedCiphers(v);
        p.m_reqMinorVersion = reqMinor;
        EXPECT_TRUE(p.buildClientHello(settings, sp, log));
        return bytesOf(p.m_clientHello->m_cipherSuites);
    }
    // saved is the verify data that a renegotiating hello must carry.
    Bytes wire(bool reneg, const Bytes &saved, const char *sni)
    {
        DataBuffer out, vd;
        vd.append(saved.data(), uint32_t(saved.size()));
        StringBuffer host(sni);
        EXPECT_TRUE(TlsClientHello_buildMessage(*p.m_clientHello, reneg, vd, host, true, out, log));
        return bytesOf(out);
    }
};

// The search ignores field boundaries, so needles start with an extension's type and length to
// make a chance match unlikely.
bool contains(const Bytes &hay, const Bytes &needle)
{
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

// Steps by whole suites, so that c02f 009e is not taken to hold 2f00. The i + 1 bound also covers
// an empty list.
bool offers(const Bytes &list, uint16_t id)
{
    for (size_t i = 0; i + 1 < list.size(); i += 2)
        if (list[i] == (id >> 8) && list[i + 1] == (id & 0xFF))
            return true;
    return false;
}

TEST(TlsClientHello, DefaultAndKeywordOffers)
{
    {
        // The default leaves out RC4 and single DES, 3DES last; "all" and their names still offer them.
        Offer o;
        const Bytes def = o.suites("");
        ASSERT_EQ(def.size(), 56u);
        EXPECT_EQ(Bytes(def.begin(), def.begin() + 8), hex("cca8cca9ccaac013"));
        EXPECT_EQ(Bytes(def.end() - 6, def.end()), hex("c0120016000a"));
        for (uint16_t retired : {0xC011, 0x0005, 0x0004, 0x0015, 0x0009})
            EXPECT_FALSE(offers(def, retired)) << retired;
        const Bytes all = o.suites("all");
        // 33 suites: the 28 of the default in the same order, then the five retired ones.
        ASSERT_EQ(all.size(), 66u);
        EXPECT_EQ(Bytes(all.begin(), all.begin() + 56), def);
        EXPECT_EQ(Bytes(all.end() - 10, all.end()), hex("c011000500040015" "0009"));
        EXPECT_EQ(o.suites("RC4"), hex("c01100050004"));
        EXPECT_EQ(o.suites("TLS_RSA_WITH_DES_CBC_SHA"), hex("0009"));
        EXPECT_EQ(o.p.m_clientHello->m_random.getSize(), 32u);
    }
    {
        Offer o;
        const Bytes tls11 = o.suites("", 2);
        for (uint16_t gcm : {0xC02F, 0x009E, 0x009C, 0xC030, 0x009F, 0x009D})
            EXPECT_FALSE(offers(tls11, gcm));
        EXPECT_TRUE(offers(tls11, 0xCCA8));
        // No signature_algorithms extension below TLS 1.2.
        EXPECT_FALSE(contains(o.wire(false, {}, ""), hex("000d0012")));
        EXPECT_TRUE(contains(o.wire(false, {}, ""), hex("00170000")));
        // SSL 3.0 has no extended master secret to offer.
        o.suites("", 0);
        EXPECT_FALSE(contains(o.wire(false, {}, ""), hex("00170000")));
    }
    {
        Offer o;
        EXPECT_EQ(o.suites("best-practices").size(), 50u);
        // The cipher setting also decides the smallest RSA key accepted.
        EXPECT_EQ(o.settings.minRsaKeySize(), 1024);
    }
    {
        // AES-256 rows first, then AES-128, the named suite not repeated.
        Offer o;
        const Bytes aes = o.suites("AES, tls_rsa_with_aes_128_cbc_sha");
        EXPECT_EQ(Bytes(aes.begin(), aes.begin() + 4), hex("c0140039"));
        size_t n2f = 0;
        for (size_t i = 0; i + 1 < aes.size(); i += 2)
            n2f += aes[i] == 0x00 && aes[i + 1] == 0x2F;
        EXPECT_EQ(n2f, 1u);
    }
    {
        Offer o;
        // 128-bit before 256-bit, and within each size ECDHE, DHE, then plain RSA.
        EXPECT_EQ(o.suites("GCM"), hex("c02f009e009cc030009f009d"));
        // An unknown word is logged in upper case and adds nothing; the hello still builds with an
        // empty list.
        EXPECT_TRUE(o.suites("nonsense").empty());
        EXPECT_TRUE(o.log.hasData("unrecognizedAllowedCipher=NONSENSE"));
        // RSA512 adds no suite; it only lowers the key size floor checked below.
        EXPECT_EQ(o.suites("RSA512, AES128"), hex("c0130033002fc0270067003cc02f009e009cc009c023"));
        EXPECT_EQ(o.settings.minRsaKeySize(), 512);
    }
}

TEST(TlsClientHello, WireForm)
{
    Offer o;
    o.suites("TLS_RSA_WITH_AES_128_CBC_SHA");
    const Bytes first = o.wire(false, {}, "0123456789abcdef");
    // Header, version, random, empty session id, one suite, null compression.
    EXPECT_EQ(first[0], 0x01);
    // The three-byte length is big-endian and leaves out the four header bytes.
    EXPECT_EQ(size_t((first[1] << 16) | (first[2] << 8) | first[3]), first.size() - 4);
    EXPECT_EQ(Bytes(first.begin() + 4, first.begin() + 6), hex("0303"));
    // Offset 38 is 4 header bytes, 2 of version and 32 of random.
    EXPECT_EQ(Bytes(first.begin() + 38, first.begin() + 44), hex("000002002f01"));
    // The lengths nest: a 16-byte name (0010), plus 3 for its type and length gives 19 (0013),
    // plus 2 for the list length gives 21 (0015).
    EXPECT_TRUE(contains(first, cat({hex("000000150013000010"), Bytes({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9',
                                                                       'a', 'b', 'c', 'd', 'e', 'f'})})));
    EXPECT_TRUE(contains(first, hex("000a000600040017001800" "0b00020100")));
    EXPECT_TRUE(contains(first, hex("000500050100000000")));
    // A first handshake has no verify data to send, so renegotiation_info holds just a zero length
    // byte.
    EXPECT_TRUE(contains(first, hex("ff01000100")));
    // SHA-256, SHA-384, SHA-512 with RSA and with ECDSA before SHA-1 with each; no MD5.
    EXPECT_TRUE(contains(first, hex("000d00120010" "040105010601" "040305030603" "02010203")));
    // extended_master_secret, empty.
    EXPECT_TRUE(contains(first, hex("00170000")));
    const Bytes reneg = o.wire(true, Bytes(12, 0xAB), "");
    // Length 13 (000d) is the count byte 0c plus the 12 saved bytes.
    EXPECT_TRUE(contains(reneg, cat({hex("ff01000d0c"), Bytes(12, 0xAB)})));
    EXPECT_FALSE(contains(reneg, hex("00000015")));
}

} // namespace
