// The engine's record traffic over the echo peer (null protection): what
// it sends, how it dispatches what it reads, and application data with the
// requests and alerts that arrive between.
#include <gtest/gtest.h>

#include "net/tls/TlsHandshakeMessage.h"
#include "net/tls/TlsIncomingSummary.h"
#include "net/tls/TlsProtocol.h"
#include "net/tls/TlsRecordProtection.h"
#include "net/tls/TlsSecurityParams.h"
#include "tests/net/tls/TlsEchoEndpoint.h"

namespace {

using tlstest::Bytes;
using tlstest::cat;
using tlstest::EchoEndpoint;
using tlstest::handshake;
using tlstest::hex;
using tlstest::record;

Bytes emptyCertificate() { return handshake(kTlsHsCertificate, hex("000000")); }

struct Engine {
    EchoEndpoint echo;
    TlsProtocol p;

    bool start()
    {
        p.m_majorVersion = 3;
        p.m_minorVersion = 3;
        return echo.start();
    }
    // The header of the next record that comes back, and its body skipped.
    uint32_t nextRecordLength()
    {
        const Bytes h = echo.readRaw(5);
        if (h.size() != 5)
            return 0;
        const uint32_t n = (uint32_t(h[3]) << 8) | h[4];
        echo.readRaw(n);
        return n;
    }
};

TEST(TlsProtocolIo, SendsSplitRecords)
{
    Engine e;
    ASSERT_TRUE(e.start()) << "the echo peer did not come up";
    DataBuffer big;
    big.appendCharN(0x0B, 20000);
    ASSERT_TRUE(e.p.sendHandshakeMessages(big, 3, 3, e.echo.ep, 500, e.echo.sp, e.echo.log));
    EXPECT_EQ(e.nextRecordLength(), 16384u);
    EXPECT_EQ(e.nextRecordLength(), 3616u);
    const Bytes data(40000, 7);
    ASSERT_TRUE(e.p.sendAppData(data.data(), uint32_t(data.size()), e.echo.ep, false, 2000, e.echo.sp, e.echo.log));
    for (uint32_t want : {16384u, 16384u, 7232u})
        EXPECT_EQ(e.nextRecordLength(), want);
    EXPECT_FALSE(e.p.sendAppData(data.data(), 0, e.echo.ep, false, 2000, e.echo.sp, e.echo.log));
    // An alert under null protection; the write sequence number counts every record.
    ASSERT_TRUE(e.p.sendAlert(2, 40, e.echo.ep, 0, e.echo.sp, e.echo.log));
    EXPECT_EQ(e.echo.readRaw(7), hex("15030300020228"));
    EXPECT_EQ(e.p.m_currentWriteParams->seqNum(), 6u);
    // An empty client chain: the 7-byte Certificate message, in the transcript.
    ASSERT_TRUE(e.p.sendClientCertificates(e.echo.ep, 0, e.echo.sp, e.echo.log));
    EXPECT_EQ(e.echo.readRaw(12), hex("1603030007" "0b000003000000"));
    EXPECT_TRUE(e.p.m_handshakeMessages.equalsBytes("\x0b\x00\x00\x03\x00\x00\x00", 7));
}

TEST(TlsProtocolIo, DispatchesHandshakeRecords)
{
    Engine e;
    ASSERT_TRUE(e.start()) << "the echo peer did not come up";
    // Two messages in one record, then one message over three records.
    ASSERT_TRUE(e.echo.sendRaw(record(22, cat({emptyCertificate(), handshake(kTlsHsServerHelloDone, {})}))));
    const Bytes fin = handshake(kTlsHsFinished, Bytes(12, 0x42));
    ASSERT_TRUE(e.echo.sendRaw(cat({record(22, Bytes(fin.begin(), fin.begin() + 3)),
                                    record(22, Bytes(fin.begin() + 3, fin.begin() + 9)),
                                    record(22, Bytes(fin.begin() + 9, fin.end()))})));
    TlsIncomingSummary sum;
    ASSERT_TRUE(e.p.readHandshakeMessages(sum, false, e.echo.ep, e.echo.sp, 2000, e.echo.log));
    EXPECT_EQ(sum.m_numHandshake, 2);
    sum.m_numHandshake = 0;
    ASSERT_TRUE(e.p.readHandshakeMessages(sum, false, e.echo.ep, e.echo.sp, 2000, e.echo.log));
    EXPECT_EQ(sum.m_numHandshake, 1);
    EXPECT_EQ(e.p.m_handshakeMessages.getSize(), 7u + 4u + 16u);
    for (int32_t type : {kTlsHsCertificate, kTlsHsServerHelloDone, kTlsHsFinished}) {
        TlsHandshakeMessage *m = e.p.dequeueAny(e.echo.log);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->m_type, type);
        m->release();
    }
    // A ChangeCipherSpec when a handshake message was awaited, unless asked for.
    ASSERT_TRUE(e.echo.sendRaw(record(20, {1})));
    TlsIncomingSummary ccs;
    EXPECT_TRUE(e.p.readHandshakeMessages(ccs, true, e.echo.ep, e.echo.sp, 2000, e.echo.log));
    EXPECT_TRUE(e.p.m_ccsReceived);
    // A bad record type ends the connection.
    ASSERT_TRUE(e.echo.sendRaw(record(24, {1})));
    TlsIncomingSummary bad;
    EXPECT_FALSE(e.p.readIncomingMessages(e.echo.ep, 2000, e.echo.sp, bad, e.echo.log));
    EXPECT_TRUE(e.echo.log.hasError("Invalid TLS record type."));
}

TEST(TlsProtocolIo, ApplicationDataOnlyAfterTheHandshake)
{
    Engine e;
    ASSERT_TRUE(e.start()) << "the echo peer did not come up";
    // Injected before any Finished was checked: refused, never handed over.
    ASSERT_TRUE(e.echo.sendRaw(record(23, {'x', 'y'})));
    TlsIncomingSummary sum;
    EXPECT_FALSE(e.p.readIncomingMessages(e.echo.ep, 2000, e.echo.sp, sum, e.echo.log));
    EXPECT_TRUE(e.echo.log.hasError("Application data received before the handshake was finished."));
    EXPECT_TRUE(e.p.m_appData.isEmpty());
    EXPECT_EQ(sum.m_numApp, 0);
}

TEST(TlsProtocolIo, ReceivesDataRequestsAndAlerts)
{
    Engine e;
    ASSERT_TRUE(e.start()) << "the echo peer did not come up";
    e.p.m_peerFinishedVerified = true;
    bool reneg = false;
    DataBuffer out;
    // Left-over data comes first, without a read.
    e.p.m_appData.append("kept", 4);
    ASSERT_TRUE(e.p.receiveApplicationData(e.echo.ep, out, 2000, false, reneg, e.echo.sp, e.echo.log));
    EXPECT_TRUE(out.equalsBytes("kept", 4));
    // A HelloRequest between data: refused with a warning, the data still arrives.
    ASSERT_TRUE(e.echo.sendRaw(cat({record(22, handshake(kTlsHsHelloRequest, {})), record(23, {'a', 'b', 'c'})})));
    out.clearData();
    ASSERT_TRUE(e.p.receiveApplicationData(e.echo.ep, out, 2000, false, reneg, e.echo.sp, e.echo.log));
    EXPECT_TRUE(out.equalsBytes("abc", 3));
    EXPECT_FALSE(reneg);
    EXPECT_EQ(e.echo.readRaw(7), hex("15030300020164"));
    EXPECT_TRUE(e.p.m_handshakeMessages.isEmpty());
    // Any other handshake message now is fatal.
    // A warning is read past; close_notify ends the data once, then every call fails.
    ASSERT_TRUE(e.echo.sendRaw(cat({record(21, {1, 90}), record(23, {'d'}), record(21, {1, 0})})));
    out.clearData();
    ASSERT_TRUE(e.p.receiveApplicationData(e.echo.ep, out, 2000, false, reneg, e.echo.sp, e.echo.log));
    EXPECT_TRUE(out.equalsBytes("d", 1));
    out.clearData();
    ASSERT_TRUE(e.p.receiveApplicationData(e.echo.ep, out, 2000, false, reneg, e.echo.sp, e.echo.log));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(e.p.m_closeNotifyReceived);
    EXPECT_FALSE(e.p.receiveApplicationData(e.echo.ep, out, 2000, false, reneg, e.echo.sp, e.echo.log));
    EXPECT_TRUE(e.echo.log.hasError("Already received close-notify."));
}

TEST(TlsProtocolIo, AlertsReceived)
{
    {
        Engine e;
        ASSERT_TRUE(e.start()) << "the echo peer did not come up";
        ASSERT_TRUE(e.echo.sendRaw(record(21, {2})));
        TlsIncomingSummary sum;
        EXPECT_FALSE(e.p.readIncomingMessages(e.echo.ep, 2000, e.echo.sp, sum, e.echo.log));
        EXPECT_TRUE(e.echo.log.hasError("Alert record is not two bytes."));
    }
    Engine e;
    ASSERT_TRUE(e.start()) << "the echo peer did not come up";
    e.p.m_peerFinishedVerified = true;
    // The parameters in use have counted records; fresh ones count from zero.
    for (int i = 0; i < 5; ++i) {
        e.p.m_currentReadParams->nextSeqNum();
        e.p.m_currentWriteParams->nextSeqNum();
    }
    ASSERT_TRUE(e.echo.sendRaw(record(21, {2, 40})));
    DataBuffer out;
    bool reneg = false;
    EXPECT_FALSE(e.p.receiveApplicationData(e.echo.ep, out, 2000, false, reneg, e.echo.sp, e.echo.log));
    EXPECT_EQ(e.p.m_alertLevel, 2);
    EXPECT_EQ(e.p.m_alertDescription, 40);
    EXPECT_EQ(e.p.m_currentReadParams->seqNum(), 0u);
    EXPECT_EQ(e.p.m_currentWriteParams->seqNum(), 0u);
    EXPECT_TRUE(e.echo.log.hasInfo("Closing connection in response to fatal SSL/TLS alert."));
}

} // namespace
