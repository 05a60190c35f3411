// The key exchange against the answers of tls_key_exchange_answers.py
// (python3-cryptography): server signatures checked and made, RSA
// pre-master secrets decrypted (bad ones without telling), ECDH secrets, and
// every key exchange from one side to the other.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "crypto/dh/ZandrelDh.h"
#include "crypto/ec/ZdEccCurve.h"
#include "crypto/ec/ZdEccKey.h"
#include "net/tls/TlsCertificateMessages.h"
#include "net/tls/TlsCipherSuite.h"
#include "net/tls/TlsHelloMessages.h"
#include "net/tls/TlsKeyExchangeMessages.h"
#include "net/tls/TlsProtocol.h"
#include "net/tls/TlsRecordProtection.h"
#include "net/tls/TlsSettings.h"
#include "pki/api/SharedCertChain.h"
#include "pki/x509/ZandrelX509Holder.h"
#include "tests/net/tls/TlsKeyExchangeAnswers.h"
#include "tests/net/tls/TlsServerChain.h"
#include "tests/net/tls/TlsTestBytes.h"
#include "tests/os/RecordingLog.h"

namespace {

using tlstest::Bytes;
using tlstest::hex;
using tlstest::pattern;

// A copy as a vector, so that gtest compares size and content in one step.
Bytes bytesOf(const DataBuffer &b) { return Bytes(b.getData(), b.getData() + b.getSize()); }

// The way back from bytesOf, for calls that want a DataBuffer.
DataBuffer bufferOf(const Bytes &b)
{
    DataBuffer d;
    d.append(b.data(), uint32_t(b.size()));
    return d;
}

// Decodes the hex and leaves the rest to the shared helper. The caller gets one reference, to be
// released or handed to a TlsProtocol.
SharedCertChain *serverChain(const char *certHex, const char *keyHex)
{
    return tlstest::serverChain(hex(certHex), hex(keyHex));
}

// The hellos of the script's randoms, at TLS 1.minor - 1, with the suite chosen.
void hellos(TlsProtocol &p, int32_t minor, uint16_t suite)
{
    p.m_clientHello = TlsClientHello::createNew();
    p.m_serverHello = TlsServerHello::createNew();
    // The answers' signatures cover both randoms together with the parameters, so other seeds here
    // would make those signatures fail.
    const Bytes cr = pattern(32, 1), sr = pattern(32, 101);
    p.m_clientHello->m_random.append(cr.data(), 32);
    p.m_serverHello->m_random.append(sr.data(), 32);
    // The hello stays at TLS 1.2 whatever minor is asked for: it holds what the client offered,
    // while m_minorVersion below holds what was agreed.
    p.m_clientHello->m_majorVersion = 3;
    p.m_clientHello->m_minorVersion = 3;
    // Without this flag addServerEcDheEx finds no common curve and refuses, as MissingMessages
    // shows.
    p.m_clientHello->m_curveP256 = true;
    p.m_majorVersion = 3;
    p.m_minorVersion = minor;
    // The result is dereferenced at once, so the suite must be one that the table knows.
    p.m_cipherSuite = *TlsCipherSuites::findById(uint8_t(suite >> 8), uint8_t(suite));
}

// A client that received the certificate and, when params are given, a ServerKeyExchange.
void receiveServerCert(TlsProtocol &client, const char *certHex)
{
    LogNull log;
    const Bytes der = hex(certHex);
    client.m_serverCertificates = TlsCertificates::createNew();
    ZandrelX509Holder *h = ZandrelX509Holder::createFromDer(der.data(), uint32_t(der.size()), log);
    // A failed ASSERT leaves only this helper. The calling test goes on, with a certificate list
    // that is still empty.
    ASSERT_NE(h, nullptr);
    client.m_serverCertificates->m_certs.appendObject(h);
}

// Builds the message as if it had been parsed. The params are laid out as curve type (1 byte),
// curve number (2), point length (1) and the point, hence the 4 taken off below; they must be at
// least that long. A server that is going to sign passes zeros and an empty signature, which
// signServerKeyExchange then fills in.
TlsServerKeyExchange *keyExchangeOf(const Bytes &params, int hashAlg, int sigAlg, const Bytes &sig)
{
    TlsServerKeyExchange *ske = TlsServerKeyExchange::createNew();
    ske->m_serverParams.append(params.data(), uint32_t(params.size()));
    ske->m_hashAlg = hashAlg;
    ske->m_sigAlg = sigAlg;
    ske->m_signature.append(sig.data(), uint32_t(sig.size()));
    ske->m_ecdhe = 1;
    // 23 is secp256r1, as in the NamedCurves table.
    ske->m_namedCurve = 23;
    ske->m_ecPointLen = int32_t(params.size() - 4);
    // Keeps the separate point in step with the raw parameters, so a byte changed in params by a
    // test is changed in both places.
    std::memcpy(ske->m_ecPoint, params.data() + 4, params.size() - 4);
    return ske;
}

// The known numbers run from 1 to 25; both ends and their outer neighbours 0 and 26 are tried. One
// StringBuffer serves all calls, so the comparisons also show that a name replaces the one before
// it.
TEST(TlsKeyExchange, NamedCurves)
{
    StringBuffer name;
    const std::pair<int, const char *> rows[] = {
        {1, "sect163k1"}, {14, "sect571r1"}, {22, "secp256k1"}, {23, "secp256r1"}, {24, "secp384r1"}, {25, "secp521r1"}};
    for (const auto &[id, text] : rows) {
        ASSERT_TRUE(TlsProtocol::namedCurveName(id, name)) << id;
        EXPECT_STREQ(name.getString(), text);
    }
    EXPECT_FALSE(TlsProtocol::namedCurveName(0, name));
    EXPECT_FALSE(TlsProtocol::namedCurveName(26, name));
    // The buffer last held a curve name, so its zero size shows that a refused number clears it.
    EXPECT_EQ(name.getSize(), 0u);
}

// Each signature of the script verifies; the same with one parameter byte
// changed, or its signature cut, does not.
TEST(TlsKeyExchange, ClientChecksServerSignatures)
{
    for (const auto &row : kxanswers::kSigs) {
        SCOPED_TRACE(row.name);
        // Round 0 leaves the message as it is, round 1 flips a bit in the parameters, round 2
        // drops the last signature byte.
        for (int change = 0; change < 3; ++change) {
            TlsProtocol client;
            // The suite has to suit the certificate: 0xC009 is an ECDSA suite, 0xC02F an RSA one.
            hellos(client, row.minor, row.ec ? 0xC009 : 0xC02F);
            receiveServerCert(client, row.ec ? kxanswers::kEcCert : kxanswers::kRsaCert);
            Bytes params = hex(kxanswers::kParams), sig = hex(row.sig);
            // The point starts at byte 4, so byte 10 lies inside it. The header stays readable and
            // the refusal comes from the signature check.
            if (change == 1)
                params[10] ^= 0x01;
            if (change == 2)
                sig.pop_back();
            client.m_serverKeyExchange = keyExchangeOf(params, row.hashAlg, row.sigAlg, sig);
            RecordingLog log;
            EXPECT_EQ(client.verifyServerKeyExchange(log), change == 0);
            // Only the changed parameters have a fixed message. For a cut signature the test asks
            // for no more than the refusal.
            if (change == 1) {
                EXPECT_TRUE(log.hasError("Server key exchange signature was not valid."));
            }
        }
    }
}

TEST(TlsKeyExchange, ClientRefusesWeakOrMismatchedSignatures)
{
    // A message to be refused: the hash and signature codes it claims, the signature it carries,
    // which certificate the client holds, and the error that must be logged.
    struct Case {
        const char *what;
        int hashAlg, sigAlg;
        const char *sig;
        bool ecCert;
        const char *error;
    };
    const Case cases[] = {
        // MD5 collisions would let a forged transcript carry the signature.
        {"md5", 1, 1, kxanswers::kMd5Sig, false, "Unsupported server key exchange hash algorithm"},
        {"rsa pair, ec key", 4, 1, kxanswers::kSigs[5].sig, true, "Unable to parse RSA public key."},
        {"ecdsa pair, rsa key", 4, 3, kxanswers::kSigs[1].sig, false, "Unable to parse ECC public key."},
        {"unknown signature", 4, 9, kxanswers::kSigs[1].sig, false, "Unsupported kex signature algorithm."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TlsProtocol client;
        hellos(client, 3, 0xC02F);
        receiveServerCert(client, c.ecCert ? kxanswers::kEcCert : kxanswers::kRsaCert);
        client.m_serverKeyExchange = keyExchangeOf(hex(kxanswers::kParams), c.hashAlg, c.sigAlg, hex(c.sig));
        RecordingLog log;
        EXPECT_FALSE(client.verifyServerKeyExchange(log));
        // The text matters as much as the refusal, since a client that failed for some other
        // reason would pass the line above too.
        EXPECT_TRUE(log.hasError(c.error));
    }
    // A key below the connection's minimum size.
    TlsProtocol client;
    // Certificate, pair and signature are ones that go together, so the minimum size is the one
    // thing left to object to.
    client.m_minRsaKeySize = 3072;
    hellos(client, 3, 0xC02F);
    receiveServerCert(client, kxanswers::kRsaCert);
    client.m_serverKeyExchange = keyExchangeOf(hex(kxanswers::kParams), 4, 1, hex(kxanswers::kSigs[1].sig));
    RecordingLog log;
    EXPECT_FALSE(client.verifyServerKeyExchange(log));
    EXPECT_TRUE(log.hasError("RSA key size is too small."));
}

// RSA PKCS #1 v1.5 signatures are deterministic: ours equal the script's, for
// the TLS 1.0 form (type 1 over MD5 and SHA-1) and TLS 1.2 (SHA-256).
TEST(TlsKeyExchange, ServerSignsLikeTheScript)
{
    SharedCertChain *chain = serverChain(kxanswers::kRsaCert, kxanswers::kRsaKey);
    for (const int minor : {1, 3}) {
        TlsProtocol server;
        hellos(server, minor, 0xC02F);
        // The protocol takes over one reference to the chain. The test adds another to keep the
        // chain for the next round and for its own release at the end.
        server.m_serverCertChain = chain;
        chain->addRef();
        const Bytes params = hex(kxanswers::kParams);
        // Hash and signature codes are 0 and the signature is empty, so whatever the checks below
        // find was put there by signServerKeyExchange.
        server.m_serverKeyExchange = keyExchangeOf(params, 0, 0, {});
        DataBuffer msg;
        RecordingLog log;
        ASSERT_TRUE(server.signServerKeyExchange(msg, log)) << minor;
        // Entry 0 is the TLS 1.0 signature, entry 1 the TLS 1.2 one with SHA-256.
        const Bytes sig = hex(kxanswers::kSigs[minor == 3 ? 1 : 0].sig);
        EXPECT_EQ(bytesOf(server.m_serverKeyExchange->m_signature), sig);
        // Type 12 (ServerKeyExchange) and room for the 24-bit length, which is filled in below
        // once the size is known.
        Bytes want = {12, 0, 0, 0};
        want.insert(want.end(), params.begin(), params.end());
        // TLS 1.2 names the pair in front of the signature, 4 for SHA-256 and 1 for RSA. TLS 1.0
        // has no such field, and a client would read the two bytes as the signature's length.
        if (minor == 3)
            want.insert(want.end(), {4, 1});
        want.insert(want.end(), {uint8_t(sig.size() >> 8), uint8_t(sig.size())});
        want.insert(want.end(), sig.begin(), sig.end());
        // The length leaves out the four header bytes. Its highest byte stays 0, as the message is
        // far below 64 KiB.
        want[3] = uint8_t(want.size() - 4);
        want[2] = uint8_t((want.size() - 4) >> 8);
        EXPECT_EQ(bytesOf(msg), want);
    }
    // A chain whose key is not RSA signs nothing.
    SharedCertChain *ecChain = serverChain(kxanswers::kEcCert, kxanswers::kEcKey);
    TlsProtocol server;
    hellos(server, 3, 0xC009);
    // This server gets the test's only reference, so there is no release of ecChain at the end,
    // unlike that of chain.
    server.m_serverCertChain = ecChain;
    DataBuffer msg;
    RecordingLog log;
    // The refusal to sign must come back through the call that builds the whole message.
    EXPECT_FALSE(server.addServerEcDheEx(msg, log));
    EXPECT_TRUE(log.hasError("Non-RSA keys not supported."));
    chain->release();
}

// A TLS 1.2 ServerKeyExchange signature over the script's parameters with the chain's key; empty on failure.
Bytes serverSignature(SharedCertChain *chain, RecordingLog &log)
{
    // A new protocol for each signature stands for a new connection; what the calls share is the
    // chain. The caller keeps its own reference, because one is added for the protocol.
    TlsProtocol server;
    hellos(server, 3, 0xC02F);
    server.m_serverCertChain = chain;
    chain->addRef();
    server.m_serverKeyExchange = keyExchangeOf(hex(kxanswers::kParams), 0, 0, {});
    DataBuffer msg;
    if (!server.signServerKeyExchange(msg, log))
        return {};
    return bytesOf(server.m_serverKeyExchange->m_signature);
}

// The server's parsed key outlives a connection and is shared: signatures
// after a chain with another key came between, and from several threads at
// once (one blinding state for all), are still the script's.
TEST(TlsKeyExchange, ServerKeySharedAcrossConnections)
{
    SharedCertChain *rsa = serverChain(kxanswers::kRsaCert, kxanswers::kRsaKey);
    SharedCertChain *ec = serverChain(kxanswers::kEcCert, kxanswers::kEcKey);
    const Bytes want = hex(kxanswers::kSigs[1].sig);
    for (SharedCertChain *chain : {rsa, ec, rsa, ec}) {
        RecordingLog log;
        const Bytes sig = serverSignature(chain, log);
        // Only the RSA chain can sign. The EC rounds must fail with their own error, and the RSA
        // round after them must still give the same signature.
        if (chain == rsa) {
            EXPECT_EQ(sig, want);
        } else {
            EXPECT_TRUE(sig.empty());
            EXPECT_TRUE(log.hasError("Non-RSA keys not supported."));
        }
    }
    // Counted by all threads at once, hence atomic. Each thread has its own protocol and log, so
    // the chain is the one object under test.
    std::atomic<int> matching{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                RecordingLog log;
                // The comparison adds 1 for a right signature and 0 for a wrong or empty one.
                matching += serverSignature(rsa, log) == want;
            }
        });
    // The threads use the chain through a captured reference, so they must have ended before it is
    // released.
    for (std::thread &t : threads)
        t.join();
    // Four threads with twenty signatures each.
    EXPECT_EQ(matching.load(), 80);
    rsa->release();
    ec->release();
}

// A good block gives its secret; every bad one 48 random bytes, different
// each time, and still success: the failure shows only at the Finished.
TEST(TlsKeyExchange, ServerRsaPreMasterWithoutTelling)
{
    SharedCertChain *chain = serverChain(kxanswers::kRsaCert, kxanswers::kRsaKey);
    const Bytes pre = hex(kxanswers::kPreMaster);
    for (const auto &row : kxanswers::kCiphers) {
        SCOPED_TRACE(row.name);
        // The same ciphertext is decrypted twice, each time by a new server. One run could not
        // tell a random substitute from a fixed one or one derived from the ciphertext.
        Bytes seen[2];
        for (Bytes &s : seen) {
            TlsProtocol server;
            hellos(server, 3, 0x002F);
            server.m_serverCertChain = chain;
            chain->addRef();
            server.m_clientKeyExchange = TlsClientKeyExchange::createNew();
            const Bytes c = hex(row.cipher);
            server.m_clientKeyExchange->m_exchangeData.append(c.data(), uint32_t(c.size()));
            int32_t alert = -1;
            RecordingLog log;
            // This must hold for the bad rows as well: an error at this point would tell the
            // sender that the padding was wrong, which is what a Bleichenbacher attack needs to
            // learn.
            ASSERT_TRUE(server.computeServerPreMaster(alert, log));
            EXPECT_TRUE(server.m_preMasterIsRsa);
            // The log may not give it away either, so no error is allowed for good and bad rows
            // alike.
            EXPECT_TRUE(log.errors.empty()) << log.errors.front();
            s = bytesOf(server.m_preMasterSecret);
            ASSERT_EQ(s.size(), 48u);
        }
        // A good row gives the known secret both times. A bad one gives neither that secret nor
        // the same bytes twice.
        EXPECT_EQ(seen[0] == pre, row.good);
        EXPECT_EQ(seen[0] == seen[1], row.good);
    }
    // A ciphertext that lost more than two leading bytes, or grew, is no block either.
    for (const int cut : {3, -1}) {
        TlsProtocol server;
        hellos(server, 3, 0x002F);
        server.m_serverCertChain = chain;
        chain->addRef();
        server.m_clientKeyExchange = TlsClientKeyExchange::createNew();
        Bytes c = hex(kxanswers::kCiphers[0].cipher);
        // A cut of 3 takes away three leading bytes; -1 adds a zero byte at the end instead.
        if (cut > 0)
            c.erase(c.begin(), c.begin() + cut);
        else
            c.push_back(0);
        server.m_clientKeyExchange->m_exchangeData.append(c.data(), uint32_t(c.size()));
        int32_t alert = 0;
        LogNull log;
        // The wrong length is treated like wrong padding: success, and 48 bytes that are not the
        // secret.
        ASSERT_TRUE(server.computeServerPreMaster(alert, log));
        EXPECT_EQ(server.m_preMasterSecret.getSize(), 48u);
        EXPECT_NE(bytesOf(server.m_preMasterSecret), pre);
    }
    chain->release();
}

TEST(TlsKeyExchange, ServerEcdhKnownAnswers)
{
    for (const auto &row : kxanswers::kEcdh) {
        SCOPED_TRACE(row.curve);
        TlsProtocol server;
        hellos(server, 3, 0xC02F);
        LogNull log;
        _zdEccCurve curve;
        ASSERT_TRUE(curve.loadCurveByName(row.curve, log));
        server.m_eccKey = new _zdEccKey();
        // Loads the script's scalar in place of a generated key, so the shared secret is known
        // beforehand.
        ASSERT_TRUE(server.m_eccKey->loadPrivate(curve, bufferOf(hex(row.scalar)), DataBuffer(), log));
        // Left empty: the server needs the object to be there, but the secret comes from m_eccKey
        // and the client's point.
        server.m_serverKeyExchange = TlsServerKeyExchange::createNew();
        server.m_clientKeyExchange = TlsClientKeyExchange::createNew();
        Bytes point = hex(row.point);
        server.m_clientKeyExchange->m_exchangeData.append(point.data(), uint32_t(point.size()));
        int32_t alert = 0;
        ASSERT_TRUE(server.computeServerPreMaster(alert, log));
        EXPECT_EQ(bytesOf(server.m_preMasterSecret), hex(row.secret));
        EXPECT_FALSE(server.m_preMasterIsRsa);
        // A point off the curve ends the handshake.
        point[point.size() / 2] ^= 0x01;
        // Cleared first, as append would put the new point behind the old one.
        server.m_clientKeyExchange->m_exchangeData.clearData();
        server.m_clientKeyExchange->m_exchangeData.append(point.data(), uint32_t(point.size()));
        RecordingLog rec;
        EXPECT_FALSE(server.computeServerPreMaster(alert, rec));
        EXPECT_EQ(alert, kTlsAlertInternalError);
        EXPECT_TRUE(rec.hasError("Failed to load clients's ECDH public key."));
    }
}

// Our server's flight read by our client: RSA, DHE and ECDHE at TLS 1.0 and
// 1.2 end with the same pre-master secret on both sides.
TEST(TlsKeyExchange, ClientAndServerAgree)
{
    SharedCertChain *chain = serverChain(kxanswers::kRsaCert, kxanswers::kRsaKey);
    // A suite with the key exchange kind it must lead to and the length of its pre-master secret,
    // where 0 stands for a length that is not fixed.
    struct Case {
        uint16_t suite;
        int32_t kind;
        uint32_t preLen;
    };
    const Case cases[] = {{0x002F, kTlsKeyExchangeRsa, 48}, {0x0033, kTlsKeyExchangeDh, 0}, {0xC013, kTlsKeyExchangeEcdh, 32}};
    for (const int minor : {1, 3}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(minor) + " " + std::to_string(c.suite));
            TlsProtocol server, client;
            hellos(server, minor, c.suite);
            hellos(client, minor, c.suite);
            server.m_serverCertChain = chain;
            chain->addRef();
            RecordingLog log;
            // Stays empty for RSA, where the server sends no ServerKeyExchange and the client
            // encrypts to the certificate's key.
            DataBuffer flight;
            if (c.kind == kTlsKeyExchangeDh) {
                ASSERT_TRUE(server.addServerDheEx(flight, log)) << log.errors.front();
            }
            if (c.kind == kTlsKeyExchangeEcdh) {
                ASSERT_TRUE(server.addServerEcDheEx(flight, log)) << log.errors.front();
                // Curve type 3 (named curve), curve 0x0017 = 23 (secp256r1), point length 0x41 =
                // 65, and 4 for an uncompressed point.
                const Bytes head = {0x03, 0x00, 0x17, 0x41, 0x04};
                EXPECT_EQ(Bytes(server.m_serverKeyExchange->m_serverParams.getData(),
                                server.m_serverKeyExchange->m_serverParams.getData() + 5),
                          head);
            }
            receiveServerCert(client, kxanswers::kRsaCert);
            if (server.m_serverKeyExchange) {
                // The client gets the server's own object instead of parsing the flight. Both
                // protocols then hold it, hence the added reference. The ClientKeyExchange goes
                // the other way in the same manner below.
                client.m_serverKeyExchange = server.m_serverKeyExchange;
                client.m_serverKeyExchange->addRef();
                EXPECT_EQ(flight.getData()[0], kTlsHsServerKeyExchange);
            }
            ASSERT_TRUE(client.buildClientKeyExchange(log)) << log.errors.front();
            EXPECT_EQ(client.m_keyExchangeKind, c.kind);
            server.m_clientKeyExchange = client.m_clientKeyExchange;
            server.m_clientKeyExchange->addRef();
            int32_t alert = 0;
            ASSERT_TRUE(server.computeServerPreMaster(alert, log)) << log.errors.front();
            // Each side reached its secret by its own route, so equality covers the client's
            // building and the server's reading together.
            EXPECT_EQ(bytesOf(server.m_preMasterSecret), bytesOf(client.m_preMasterSecret));
            if (c.preLen) {
                EXPECT_EQ(client.m_preMasterSecret.getSize(), c.preLen);
            } else {
                // Leading zero bytes of a DH secret are dropped, so its length can vary a little
                // from run to run and only a lower bound is asked for.
                EXPECT_GE(client.m_preMasterSecret.getSize(), 250u);
            }
        }
    }
    chain->release();
}

// A Diffie-Hellman group below 1024 bits is refused although well signed.
TEST(TlsKeyExchange, ClientRefusesSmallDhGroup)
{
    SharedCertChain *chain = serverChain(kxanswers::kRsaCert, kxanswers::kRsaKey);
    TlsProtocol server, client;
    hellos(server, 3, 0x0033);
    hellos(client, 3, 0x0033);
    // Hands over the test's only reference, so this test has no release.
    server.m_serverCertChain = chain;
    RecordingLog log;
    ZandrelDh dh;
    ASSERT_TRUE(dh.setStandardGroup(2, log));
    DataBuffer p, g, e;
    ASSERT_TRUE(dh.getParams(p, g, e));
    // Group 2 without its top byte: an odd 1016-bit number (prime or not, the size fails first).
    const Bytes full = bytesOf(p);
    // Group 2 has a prime of 128 bytes; without the first, 127 * 8 = 1016 bits remain, just under
    // the limit of 1024.
    const Bytes small(full.begin() + 1, full.end());
    TlsServerKeyExchange *ske = TlsServerKeyExchange::createNew();
    ske->m_dhP.append(small.data(), uint32_t(small.size()));
    ske->m_dhG.appendChar(2);
    ske->m_dhYs.appendChar(5);
    // The signature is made over m_serverParams, so the prime is put there as well as into m_dhP.
    ske->m_serverParams.append(small.data(), uint32_t(small.size()));
    server.m_serverKeyExchange = ske;
    DataBuffer msg;
    // The signature has to be a good one, or the client could refuse the message for that and the
    // size check would go untested.
    ASSERT_TRUE(server.signServerKeyExchange(msg, log));
    receiveServerCert(client, kxanswers::kRsaCert);
    client.m_serverKeyExchange = ske;
    ske->addRef();
    EXPECT_FALSE(client.buildClientKeyExchange(log));
    EXPECT_TRUE(log.hasError("The server's Diffie-Hellman group is too small."));
}

// One protocol is filled step by step, and each call runs into the next thing that is not there
// yet, so the order of the steps matters. The log gathers all errors, but the texts differ, so an
// earlier one can't satisfy a later check.
TEST(TlsKeyExchange, MissingMessages)
{
    TlsProtocol p;
    RecordingLog log;
    EXPECT_FALSE(p.buildClientKeyExchange(log));
    EXPECT_TRUE(log.hasError("Cannot build ClientKeyExchange, missing hello objects."));
    // From here the hellos are present. The DH path now misses the ServerKeyExchange and the RSA
    // path the certificate.
    hellos(p, 3, 0x0033);
    EXPECT_FALSE(p.buildClientKeyExchangeDh(log));
    EXPECT_TRUE(log.hasError("Cannot build ClientKeyExchange (DH), missing ServerKeyExchange"));
    EXPECT_FALSE(p.buildClientKeyExchangeRsa(log));
    EXPECT_TRUE(log.hasError("No server certificate."));
    DataBuffer out;
    EXPECT_FALSE(p.composeVerifyData(1, out, log));
    EXPECT_TRUE(log.hasError("No server key exchange."));
    // The client no longer offers P-256, the one curve flag that hellos() sets, so no common curve
    // is left.
    p.m_clientHello->m_curveP256 = false;
    EXPECT_FALSE(p.addServerEcDheEx(out, log));
    EXPECT_TRUE(log.hasError("Client does not support any ECC curves supported by this server."));
    int32_t alert = 0;
    // The client's message is there, with a single byte in it, so what is missing is the server's
    // own part.
    p.m_clientKeyExchange = TlsClientKeyExchange::createNew();
    p.m_clientKeyExchange->m_exchangeData.appendChar(1);
    EXPECT_FALSE(p.computeServerPreMaster(alert, log));
    EXPECT_TRUE(log.hasError("Missing server key exchange info."));
    // The alert was 0 before the call, so this value was set by the refusal.
    EXPECT_EQ(alert, kTlsAlertInternalError);
}

} // namespace
