// Records over a real connection: an echo peer sends back what the writer
// sealed, and the reader (holding the writer's keys) opens it.
#include <gtest/gtest.h>

#include <string>

#include "net/socket/Socket2.h"
#include "net/socket/TlsEndpoint.h"
#include "net/tls/TlsCipherSuite.h"
#include "net/tls/TlsKeyDerivation.h"
#include "net/tls/TlsRawRecord.h"
#include "net/tls/TlsRecordIo.h"
#include "net/tls/TlsRecordProtection.h"
#include "net/tls/TlsSecurityParams.h"
#include "net/tls/TlsSettings.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/tls/TlsEchoEndpoint.h"
#include "tests/net/tls/TlsTestBytes.h"

namespace {

using tlstest::Bytes;
using tlstest::EchoEndpoint;
using tlstest::pattern;

void install(TlsSecurityParams &p, uint32_t id, bool encrypting)
{
    unsigned char block[kTlsKeyBlockLen];
    for (uint32_t i = 0; i < kTlsKeyBlockLen; ++i)
        block[i] = static_cast<unsigned char>(13 * i + 1);
    const TlsCipherSuite *s = TlsCipherSuites::findById(uint8_t(id >> 8), uint8_t(id));
    ASSERT_NE(s, nullptr);
    RecordingLog log;
    ASSERT_TRUE(p.installKeys(*s, TlsKeyDerivation::directionKeys(*s, block, true), encrypting, log));
}

TEST(TlsRecordIo, SealedRecordsComeBackOpen)
{
    EchoEndpoint echo;
    ASSERT_TRUE(echo.start()) << "the echo peer did not come up";
    for (uint32_t suite : {0xC02Fu, 0xCCA8u, 0x002Fu, 0x0005u}) {
        SCOPED_TRACE(suite);
        TlsSecurityParams writer, reader;
        install(writer, suite, true);
        install(reader, suite, false);
        // A full record and a small one, back to back on the wire.
        const Bytes big = pattern(kTlsMaxFragment, 3), small = pattern(5, 9);
        ASSERT_TRUE(TlsRecordIo::sendTlsRecord(writer, big.data(), uint32_t(big.size()), kTlsRecordApplicationData,
                                               3, 3, echo.ep, false, 2000, echo.sp, echo.log));
        ASSERT_TRUE(TlsRecordIo::sendTlsRecord(writer, small.data(), 5, kTlsRecordHandshake, 3, 3, echo.ep, false,
                                               2000, echo.sp, echo.log));
        for (const Bytes *want : {&big, &small}) {
            TlsRawRecord rec;
            int32_t alert = -1;
            ASSERT_TRUE(TlsRecordIo::readTlsRecord(reader, echo.ep, 2000, echo.sp, echo.log, rec, alert));
            EXPECT_EQ(rec.m_contentType, want == &big ? kTlsRecordApplicationData : kTlsRecordHandshake);
            EXPECT_TRUE(rec.m_decrypted);
            EXPECT_EQ(Bytes(rec.m_fragment.getData(), rec.m_fragment.getData() + rec.m_fragment.getSize()), *want);
        }
        EXPECT_EQ(reader.seqNum(), 2u);
    }
}

TEST(TlsRecordIo, HostileHeaders)
{
    EchoEndpoint echo;
    ASSERT_TRUE(echo.start()) << "the echo peer did not come up";
    TlsSecurityParams reader;
    TlsRawRecord rec;
    int32_t alert = -1;
    // A length no protected record can have is refused before its body is read.
    ASSERT_TRUE(echo.sendRaw({0x17, 0x03, 0x03, 0x48, 0x01}));
    EXPECT_FALSE(TlsRecordIo::readTlsRecord(reader, echo.ep, 2000, echo.sp, echo.log, rec, alert));
    EXPECT_EQ(alert, kTlsAlertRecordOverflow);
    // An SSL 2.0 ClientHello whose cipher-spec length is no multiple of 3.
    ASSERT_TRUE(echo.sendRaw({0x80, 0x0b, 0x01, 0x03, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2f}));
    EXPECT_FALSE(TlsRecordIo::readTlsRecord(reader, echo.ep, 2000, echo.sp, echo.log, rec, alert));
    EXPECT_EQ(alert, kTlsAlertUnexpectedMessage);
    // A record cut short by the peer's close fails the read without an alert.
    ASSERT_TRUE(echo.sendRaw({0x17, 0x03, 0x03, 0x00, 0x10, 1, 2, 3}));
    echo.ep.sendFinOnly(echo.log);
    EXPECT_FALSE(TlsRecordIo::readTlsRecord(reader, echo.ep, 2000, echo.sp, echo.log, rec, alert));
    EXPECT_EQ(alert, kTlsAlertNone);
    EXPECT_TRUE(echo.log.hasError("Failed to read TLS record (2)"));
    EXPECT_EQ(reader.seqNum(), 0u);
}

} // namespace
