// The connection state: what a reset keeps, handing sets over, and the
// secrets computed from the hellos against the known answers of
// tls_known_answers.py.
#include <gtest/gtest.h>

#include <string>

#include "core/platform/Psdk.h"
#include "net/tls/SChannelZandrel.h"
#include "net/tls/TlsCertificateMessages.h"
#include "net/tls/TlsHelloMessages.h"
#include "net/tls/TlsKeyDerivation.h"
#include "net/tls/TlsKeyExchangeMessages.h"
#include "net/tls/TlsProtocol.h"
#include "net/tls/TlsRecordProtection.h"
#include "net/tls/TlsSecurityParams.h"
#include "net/tls/TlsSessionInfo.h"
#include "tests/net/tls/TlsTestBytes.h"
#include "tests/os/RecordingLog.h"
#include "text/ZdStringTable.h"

namespace {

using tlstest::Bytes;
using tlstest::hex;
using tlstest::pattern;

// Drives a TlsProtocol by filling its public fields directly instead of running a handshake.
// prepare() supplies both hellos, the negotiated version, the suite and a pre-master secret;
// computeMasterSecret, deriveKeys and then the Finished calculation follow in that order, because
// each step needs what the one before left in the object. A fresh TlsProtocol already has its read
// and write parameter sets, current and pending, so tests use them without setup. The other tests
// cover resets, passing a pending set on, errors for absent inputs, saving a session and the tag
// checks on the sets.
Bytes bytesOf(const DataBuffer &b) { return Bytes(b.getData(), b.getData() + b.getSize()); }

// Hellos with the script's randoms, a TLS 1.2 suite and the script's RSA pre-master secret.
void prepare(TlsProtocol &p, uint32_t suite, int32_t minor)
{
    p.m_clientHello = TlsClientHello::createNew();
    p.m_serverHello = TlsServerHello::createNew();
    const Bytes cr = pattern(32, 0x11), sr = pattern(32, 0x80);
    p.m_clientHello->m_random.append(cr.data(), 32);
    p.m_serverHello->m_random.append(sr.data(), 32);
    // The client offers 3.3 whatever version is negotiated; only m_minorVersion below follows the
    // argument.
    p.m_clientHello->m_majorVersion = 3;
    p.m_clientHello->m_minorVersion = 3;
    p.m_majorVersion = 3;
    p.m_minorVersion = minor;
    // The suite id is split into its two wire bytes, so 0xC030 is looked up as 0xC0, 0x30. The
    // result is dereferenced unchecked: a suite passed in here must be in the table.
    p.m_cipherSuite = *TlsCipherSuites::findById(uint8_t(suite >> 8), uint8_t(suite));
    // 46 secret bytes plus two version bytes make the 48 an RSA pre-master secret has. The prefix
    // is the version the client offered, not the negotiated one, so it stays {3, 3} for the rows
    // with minor 1 and 0 as well.
    Bytes pre = pattern(46, 0x40);
    pre.insert(pre.begin(), {3, 3});
    p.m_preMasterSecret.append(pre.data(), 48);
}

TEST(TlsProtocol, FreshStateAndResets)
{
    RecordingLog log;
    TlsProtocol p;
    ASSERT_NE(p.m_currentReadParams, nullptr);
    EXPECT_FALSE(p.m_currentWriteParams->m_cipherActive);
    EXPECT_EQ(p.m_reqMinorVersion, 3);
    EXPECT_STREQ(p.m_cipherSuite.name, "NULL");
    p.m_acceptableCaNames->appendBytes(false, "CN=Test CA", 10);
    // The pointer is kept to show that the first reset leaves the very same table in place, not an
    // equal copy.
    _zdStringTable *names = p.m_acceptableCaNames;
    p.resetState(true, false, log);
    EXPECT_EQ(p.m_acceptableCaNames, names);
    EXPECT_EQ(p.m_acceptableCaNames->numStrings(), 1);
    // The second flag drops the CA names. With the first flag also true a new, empty table takes
    // their place, so the pointer stays usable.
    p.resetState(true, true, log);
    ASSERT_NE(p.m_acceptableCaNames, nullptr);
    EXPECT_EQ(p.m_acceptableCaNames->numStrings(), 0);
    // With the first flag false nothing is put back: the names and the sets are null until
    // ensureSecurityParams creates the sets again.
    p.resetState(false, true, log);
    EXPECT_EQ(p.m_acceptableCaNames, nullptr);
    EXPECT_EQ(p.m_currentReadParams, nullptr);
    p.ensureSecurityParams(log);
    EXPECT_NE(p.m_currentReadParams, nullptr);
    EXPECT_NE(p.m_pendingWriteParams, nullptr);
}

// The pending set is moved, not copied: the current slot holds the same pointer and the pending
// slot becomes null, so the set never sits in two slots. Its count goes from 2 back to 0, since
// record numbers start again when new keys take effect.
TEST(TlsProtocol, HandingOverASetRestartsItsCount)
{
    TlsProtocol p;
    TlsSecurityParams *pending = p.m_pendingReadParams;
    pending->nextSeqNum();
    pending->nextSeqNum();
    p.setCurrentReadParams(pending);
    EXPECT_EQ(p.m_currentReadParams, pending);
    EXPECT_EQ(p.m_pendingReadParams, nullptr);
    EXPECT_EQ(pending->seqNum(), 0u);
}

TEST(TlsProtocol, MasterSecretKeysAndFinished)
{
    struct Row {
        uint32_t suite;
        int32_t minor;
        const char *master;
    };
    // One row for each way of deriving secrets: TLS 1.2 with SHA-256, TLS 1.2 with SHA-384
    // (0xC030), TLS 1.0, and SSL 3.0 (minor 0).
    const Row rows[] = {
        {0x002F, 3, "6d0411a6ea27e0a49d9a885eccfc3c8b9e3c1d1ff23f889d894ce97a954250bdb4cb3abe35612be295a776a230d5ca64"},
        {0xC030, 3, "8365efb13ca608fc7045d9a01874bde6edf7f332236467ef4450be151d72d99d8db2dc94eb99a5b7984fe0d9e7958499"},
        {0x002F, 1, "1549afa99ab27f1195a6c497466ad7f37fb0242d6655dac63668193e55c8158c387c7c2a2aa938ed875ea1a4852582af"},
        {0x000A, 0, "4e4dfe3dfca5e5f834d0b97caa01f7e344614dcb3eb1bf5d6e5114c8171934aec567208935f5babdc57f7ffbe3af0359"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.master);
        RecordingLog log;
        TlsProtocol p;
        prepare(p, r.suite, r.minor);
        ASSERT_TRUE(p.computeMasterSecret(log));
        EXPECT_EQ(bytesOf(p.m_masterSecret), hex(r.master));
        // The pre-master secret is used up by the call, so a second derivation would need
        // prepare() again.
        EXPECT_TRUE(p.m_preMasterSecret.isEmpty());
        EXPECT_TRUE(p.m_masterSecret.isSecure());

        // The client writes with the key block's client pieces.
        int32_t alert = -1;
        ASSERT_TRUE(p.deriveKeys(true, alert, log));
        EXPECT_EQ(alert, kTlsAlertNone);
        unsigned char block[kTlsKeyBlockLen];
        // The key block is computed a second time straight from the master secret and the randoms,
        // to have something to compare the pending sets with.
        ASSERT_TRUE(TlsKeyDerivation::keyBlock(r.minor, p.m_cipherSuite.prfIsSha384(), p.m_masterSecret.getData(),
                                               p.getClientRandom(), p.getServerRandom(log), block));
        const TlsDirectionKeys mine = TlsKeyDerivation::directionKeys(p.m_cipherSuite, block, true);
        const TlsDirectionKeys theirs = TlsKeyDerivation::directionKeys(p.m_cipherSuite, block, false);
        // As client, the connection writes with the client's pieces and reads with the server's.
        // Swapping the two would still give valid keys, but the peer could not open the records.
        EXPECT_TRUE(p.m_pendingWriteParams->m_symSettings.m_secretKey.equalsBytes(mine.key, mine.keyLen));
        EXPECT_TRUE(p.m_pendingReadParams->m_symSettings.m_secretKey.equalsBytes(theirs.key, theirs.keyLen));
        EXPECT_TRUE(p.m_pendingReadParams->m_cipherActive);

        // Finished over the transcript; the peer's is computed over the transcript before it.
        const Bytes transcript = pattern(300, 0x05);
        p.m_handshakeMessages.append(transcript.data(), 300);
        ASSERT_TRUE(p.buildFinished(true, alert, log));
        unsigned char vd[kTlsMaxVerifyDataLen];
        uint32_t n = 0;
        // The expected value is the client's, over exactly the 300 bytes that were in the
        // transcript when buildFinished ran.
        ASSERT_TRUE(TlsKeyDerivation::verifyData(r.minor, p.m_cipherSuite, p.m_masterSecret.getData(),
                                                 transcript.data(), 300, true, vd, n));
        EXPECT_EQ(p.m_clientFinished->m_verifyDataLen, int32_t(n));
        EXPECT_EQ(Bytes(p.m_clientFinished->m_verifyData, p.m_clientFinished->m_verifyData + n), Bytes(vd, vd + n));
        // Marks the first 300 bytes as the transcript before the Finished message; the four bytes
        // added next are that message's header, type 20 and length 12.
        p.m_finishedTranscriptLen = 300;
        p.m_handshakeMessages.append("\x14\x00\x00\x0c", 4);
        unsigned char peer[kTlsMaxVerifyDataLen];
        uint32_t pn = 0;
        // With the first flag false only the marked 300 bytes are hashed, which gives the same
        // value as before. With it true, below, all 304 bytes count and the value must differ.
        ASSERT_TRUE(p.calcFinished(false, true, peer, pn, alert, log));
        EXPECT_EQ(Bytes(peer, peer + pn), Bytes(vd, vd + n));
        ASSERT_TRUE(p.calcFinished(true, true, peer, pn, alert, log));
        EXPECT_NE(Bytes(peer, peer + pn), Bytes(vd, vd + n));
    }
}

TEST(TlsProtocol, BadRsaPreMasterSecretsBecomeRandom)
{
    const char *good = "6d0411a6ea27e0a49d9a885eccfc3c8b9e3c1d1ff23f889d894ce97a954250bdb4cb3abe35612be295a776a230d5ca64";
    // Wrong version, wrong length, and a DH secret that needs no version.
    for (int row = 0; row < 3; ++row) {
        RecordingLog log;
        TlsProtocol p;
        prepare(p, 0x002F, 3);
        // Row 0 turns the version 3.3 at the front of the secret into 3.1.
        if (row == 0)
            p.m_preMasterSecret.getData()[1] = 1;
        if (row == 1)
            p.m_preMasterSecret.shorten(1);
        // Without the RSA flag the changed byte is ordinary secret data, so the master secret
        // differs simply because its input does.
        if (row == 2) {
            p.m_preMasterIsRsa = false;
            p.m_preMasterSecret.getData()[1] = 1;
        }
        // The call succeeds even for a malformed RSA secret and still yields 48 bytes. The peer
        // gets no error at this point; the mismatch shows only when the Finished messages are
        // checked.
        ASSERT_TRUE(p.computeMasterSecret(log));
        EXPECT_EQ(p.m_masterSecret.getSize(), 48u);
        EXPECT_NE(bytesOf(p.m_masterSecret), hex(good)) << row;
    }
    // A resumed session keeps its master secret.
    RecordingLog log;
    TlsProtocol p;
    prepare(p, 0x002F, 3);
    // prepare() left a usable pre-master secret, so without this flag the 48 bytes set below would
    // be replaced by a derived value.
    p.m_sessionResumed = true;
    p.m_masterSecret.append("0123456789abcdef0123456789abcdef0123456789abcdef", 48);
    ASSERT_TRUE(p.computeMasterSecret(log));
    EXPECT_TRUE(p.m_masterSecret.equalsBytes("0123456789abcdef0123456789abcdef0123456789abcdef", 48));
}

TEST(TlsProtocol, MissingPiecesFail)
{
    RecordingLog log;
    TlsProtocol p;
    int32_t alert = -1;
    EXPECT_FALSE(p.computeMasterSecret(log));
    EXPECT_TRUE(log.hasError("Cannot compute master secret without ServerHello."));
    EXPECT_FALSE(p.deriveKeys(true, alert, log));
    EXPECT_EQ(alert, kTlsAlertInternalError);
    // Now the hellos are there but computeMasterSecret has not run, which gives another message
    // and another alert than the empty connection above.
    prepare(p, 0x002F, 3);
    EXPECT_FALSE(p.deriveKeys(true, alert, log));
    EXPECT_TRUE(log.hasError("Master secret not set."));
    EXPECT_EQ(alert, kTlsAlertIllegalParameter);
    unsigned char out[36];
    // Starts at 7 so that the zero checked below proves that a failing calcFinished resets the
    // length.
    uint32_t n = 7;
    EXPECT_FALSE(p.calcFinished(true, true, out, n, alert, log));
    EXPECT_TRUE(log.hasError("Master secret is not ready."));
    EXPECT_EQ(n, 0u);
    p.m_serverHello->m_random.shorten(1);
    EXPECT_EQ(p.getServerRandom(log), nullptr);
    EXPECT_TRUE(log.hasError("Server random is not 32 bytes."));
}

TEST(TlsProtocol, SavedSessions)
{
    TlsSessionInfo info;
    EXPECT_EQ(info.getServerCerts(), nullptr);
    TlsProtocol p;
    p.m_masterSecret.append(pattern(48, 1).data(), 48);
    // Without a ServerHello there is no session id to save, so the result is false; the master
    // secret has been copied by then all the same. Callers must go by the return value, not by
    // what the session holds.
    EXPECT_FALSE(p.saveSessionInfo(info));
    EXPECT_EQ(info.m_masterSecret.getSize(), 48u);
    p.m_serverHello = TlsServerHello::createNew();
    p.m_serverHello->m_sessionId.append("sid", 3);
    p.m_serverCertificates = TlsCertificates::createNew();
    ASSERT_TRUE(p.saveSessionInfo(info));
    EXPECT_TRUE(info.m_sessionId.equalsBytes("sid", 3));
    TlsCertificates *certs = info.getServerCerts();
    EXPECT_EQ(certs, p.m_serverCertificates);
    EXPECT_EQ(certs->refCount(), 3); // the connection, the session, this test
    // getServerCerts adds a reference for its caller, which has to be given back here;
    // clearSessionInfo then lets go of the session's own.
    certs->release();
    info.clearSessionInfo();
    EXPECT_EQ(info.getServerCerts(), nullptr);
    EXPECT_TRUE(info.m_masterSecret.isEmpty());
}

} // namespace

namespace {

// A parameter set whose tag a test can spoil and mend.
class SpoiledParams : public TlsSecurityParams {
public:
    // Zero differs from kTag, and the tag is all that changes: the set can still be deleted
    // normally.
    void spoil() { m_objTag = 0; }
    void mend() { m_objTag = kTag; }
};

// Each existing set's tag is checked, silently: a spoiled one fails the
// check and reaches the corrupt-object hook, an empty slot is passed over;
// the channel answers with its protocol's check, and a reset checks too.
TEST(TlsProtocol, CheckParamTagsFindsASpoiledSet)
{
    using Slot = TlsSecurityParams *TlsProtocol::*;
    // Pointers to members let one loop body replace each of the four sets in turn.
    const struct {
        const char *name;
        Slot slot;
    } slots[] = {{"pending read", &TlsProtocol::m_pendingReadParams},
                 {"pending write", &TlsProtocol::m_pendingWriteParams},
                 {"current read", &TlsProtocol::m_currentReadParams},
                 {"current write", &TlsProtocol::m_currentWriteParams}};
    for (const auto &s : slots) {
        SCOPED_TRACE(s.name);
        SChannelZandrel ch;
        TlsProtocol &p = ch.protocol();
        EXPECT_TRUE(p.checkParamTags());
        auto *spoiled = new SpoiledParams();
        // The protocol owns its sets, so the old one is deleted before its slot is overwritten;
        // the new one then belongs to the protocol.
        delete (p.*s.slot);
        p.*s.slot = spoiled;
        // The replacement passes while its tag is intact, so the failures below come from the tag
        // and not from the derived class.
        EXPECT_TRUE(ch.checkParamTags());
        spoiled->spoil();
        // The hook count is shared by the whole process, so only differences from this value mean
        // anything: one for the protocol's check, one for the channel's, and a third for the
        // reset.
        const uint32_t before = Psdk::corruptObjectHookCount();
        RecordingLog log;
        EXPECT_FALSE(p.checkParamTags());
        EXPECT_FALSE(ch.checkParamTags());
        EXPECT_EQ(Psdk::corruptObjectHookCount(), before + 2);
        p.resetState(false, false, log);
        EXPECT_EQ(Psdk::corruptObjectHookCount(), before + 3) << "the reset checks before it deletes";
        EXPECT_TRUE(log.errors.empty() && log.infos.empty() && log.data.empty());
        EXPECT_TRUE(p.checkParamTags()) << "no sets left after a reset without new ones";
        p.ensureSecurityParams(log);
    }
}

} // namespace
