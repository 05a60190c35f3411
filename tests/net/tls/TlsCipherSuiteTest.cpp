// The suite table: lookups, the IV layout of the AEAD rows, the PRF codes,
// and every row can start its cipher in both directions.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "crypto/cipher/Crypt.h"
#include "net/tls/TlsCipherSuite.h"
#include "net/tls/TlsKeyDerivation.h"
#include "net/tls/TlsSecurityParams.h"
#include "tests/os/RecordingLog.h"

namespace {

TEST(TlsCipherSuites, Lookup)
{
    // The count leaves out the end row: the suites are at indexes 0 to 32 and table()[33] below is
    // the end mark.
    EXPECT_EQ(TlsCipherSuites::count(), 33u);
    // The id is passed as its two bytes, high byte first: 0xC0 and 0x2F stand for 0xC02F.
    const TlsCipherSuite *s = TlsCipherSuites::findById(0xC0, 0x2F);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->name, "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256");
    // The end row is never found, nor an id the table lacks.
    EXPECT_EQ(TlsCipherSuites::findById(0x00, 0x00), nullptr);
    EXPECT_EQ(TlsCipherSuites::findById(0x00, 0x30), nullptr);
    // empty() and the end row carry different names, so the two can be told apart in a log.
    EXPECT_STREQ(TlsCipherSuites::empty().name, "NULL");
    EXPECT_EQ(TlsCipherSuites::empty().cipher, kCipherNone);
    EXPECT_STREQ(TlsCipherSuites::table()[0].name, "TLS_ECDHE_RSA_WITH_CHACHA20_POLY1305_SHA256");
    EXPECT_STREQ(TlsCipherSuites::table()[33].name, "TLS_NULL_WITH_NULL_NULL");
}

TEST(TlsCipherSuites, RowsAreConsistent)
{
    std::set<uint32_t> ids;
    std::set<std::string> names;
    int chacha = 0, gcm = 0;
    // The walk stops at id 0, so the table must close with that row and no real suite may use the
    // id.
    for (const TlsCipherSuite *s = TlsCipherSuites::table(); s->id != 0; ++s) {
        SCOPED_TRACE(s->name);
        // insert() gives false in second for a value already there, which catches a duplicate id
        // or name.
        EXPECT_TRUE(ids.insert(s->id).second);
        EXPECT_TRUE(names.insert(s->name).second);
        // Compares addresses: the lookup must return the table's own row. For 0xC02F the casts
        // give 0xC0 and 0x2F.
        EXPECT_EQ(TlsCipherSuites::findById(uint8_t(s->id >> 8), uint8_t(s->id)), s);
        EXPECT_EQ(s->verifyDataLen, 12);
        // The key block holds the largest suite's pieces with room to spare.
        EXPECT_LE(2 * (s->macKeyLen + s->keyLen + s->fixedIvLen), int32_t(kTlsKeyBlockLen));
        if (s->mode == kTlsModeChaChaPoly) {
            ++chacha;
            // The whole 12-byte nonce is fixed here and nothing of it travels with the record; GCM
            // below reaches the same 12 bytes as 4 fixed and 8 per record.
            EXPECT_EQ(s->fixedIvLen, 12);
            EXPECT_EQ(s->recordIvLen, 0);
        } else if (s->mode == kTlsModeGcm) {
            ++gcm;
            EXPECT_EQ(s->fixedIvLen, 4);
            EXPECT_EQ(s->recordIvLen, 8);
        }
        // An AEAD suite has a 16-byte tag and no MAC key; any other suite has a MAC key and no
        // tag.
        EXPECT_EQ(s->tagLen, s->isAead() ? 16 : 0);
        EXPECT_EQ(s->macKeyLen == 0, s->isAead());
        const std::string name = s->name;
        EXPECT_EQ(s->prfIsSha384(), name.ends_with("_SHA384"));
        // The name serves as a second source for the flags: one ending in plain "_SHA" may run
        // below TLS 1.2, one ending in "_SHA256" may not.
        EXPECT_EQ(s->needsTls12(), s->isAead() || name.ends_with("_SHA256") || name.ends_with("_SHA384"));
    }
    EXPECT_EQ(chacha, 3);
    EXPECT_EQ(gcm, 6);
    // Stored PRF code 0, meaning SHA-256.
    for (uint8_t lo : {0x09, 0x0A}) {
        const TlsCipherSuite *s = TlsCipherSuites::findById(0xC0, lo);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->prfHash, 0);
        EXPECT_FALSE(s->prfIsSha384());
    }
}

TEST(TlsSecurityParams, EverySuiteInstallsBothDirections)
{
    // Filled with bytes that change from place to place (1, 14, 27, ...), so a key or IV cut from
    // the wrong offset is unlikely to compare equal.
    unsigned char block[kTlsKeyBlockLen];
    for (uint32_t i = 0; i < kTlsKeyBlockLen; ++i)
        block[i] = static_cast<unsigned char>(i * 13 + 1);
    for (const TlsCipherSuite *s = TlsCipherSuites::table(); s->id != 0; ++s) {
        SCOPED_TRACE(s->name);
        for (bool client : {true, false}) {
            RecordingLog log;
            TlsSecurityParams write, read;
            const TlsDirectionKeys mine = TlsKeyDerivation::directionKeys(*s, block, client);
            // The peer's keys come from the same block with the role turned round: what one side
            // writes with, the other reads with.
            const TlsDirectionKeys theirs = TlsKeyDerivation::directionKeys(*s, block, !client);
            ASSERT_TRUE(write.installKeys(*s, mine, true, log));
            ASSERT_TRUE(read.installKeys(*s, theirs, false, log));
            EXPECT_TRUE(write.m_cipherActive);
            EXPECT_EQ(write.m_suite.id, s->id);
            EXPECT_TRUE(write.m_symSettings.m_secretKey.equalsBytes(mine.key, mine.keyLen));
            EXPECT_TRUE(read.m_macSecret.equalsBytes(theirs.macSecret, theirs.macSecretLen));
            EXPECT_TRUE(read.m_fixedIv.equalsBytes(theirs.iv, theirs.ivLen));
            // Only the fixed part counts as the IV length here, so a GCM suite gives 4 and not 12.
            EXPECT_EQ(read.m_symSettings.m_ivLen, uint32_t(s->fixedIvLen));
        }
    }
}

TEST(TlsSecurityParams, FreshSetAndSequenceNumbers)
{
    TlsSecurityParams p;
    EXPECT_FALSE(p.m_cipherActive);
    EXPECT_EQ(p.m_suite.id, 0u);
    EXPECT_GE(p.m_recordOut.getCapacity(), 16504u);
    EXPECT_EQ(p.seqNum(), 0u);
    EXPECT_TRUE(p.nextSeqNum());
    EXPECT_EQ(p.seqNum(), 1u);
    // The last number is used once; the next step refuses to wrap to zero.
    for (int i = 0; i < 8; ++i)
        p.m_seqNum[i] = 0xFF;
    // Eight 0xFF bytes are UINT64_MAX. The refused step must leave the number as it is, because
    // going back to 0 under the same key would repeat numbers already used, and with AEAD suites
    // their nonces.
    EXPECT_FALSE(p.nextSeqNum());
    EXPECT_EQ(p.seqNum(), UINT64_MAX);
    p.resetSeqNum();
    EXPECT_EQ(p.seqNum(), 0u);
    // An unknown cipher leaves the set inactive.
    RecordingLog log;
    // A copy of a real row with one field changed: the lengths stay valid, so the failure can come
    // only from the cipher, and the table itself is untouched.
    TlsCipherSuite bogus = *TlsCipherSuites::findById(0x00, 0x2F);
    bogus.cipher = 9999;
    unsigned char block[kTlsKeyBlockLen] = {};
    EXPECT_FALSE(p.installKeys(bogus, TlsKeyDerivation::directionKeys(bogus, block, true), true, log));
    EXPECT_FALSE(p.m_cipherActive);
}

} // namespace
