// Sending and reading channel data, closing a channel and closing the
// connection, against the echo peer: the packets come back as they went out.
#include <vector>

#include "tests/net/ssh/SshEchoTransport.h"

namespace {

// The data sizes of the CHANNEL_DATA packets that come back, up to the marker.
std::vector<uint32_t> echoedDataSizes(EchoTransport &e)
{
    std::vector<uint32_t> sizes;
    if (!e.sendMarker())
        return sizes;
    for (;;) {
        const DataBuffer p = e.echoed();
        if (p.isEmpty() || p.firstByte() == 2)
            return sizes;
        if (p.firstByte() == 94)
            sizes.push_back(field(p, 5));
    }
}

} // namespace

TEST(SshChannelData, PacketSizeFollowsCallerAndPeer)
{
    EchoTransport e;
    ASSERT_TRUE(e.start()) << "the TCP echo peer did not start";
    SshChannel &ch = *e.channel;
    ch.serverMaxPacketSize = 32768;
    ch.serverWinSize = 1000000;
    DataBuffer bytes;
    bytes.appendCharN('s', 70000);
    const struct {
        const char *what;
        uint32_t count, maxPerPacket;
        std::vector<uint32_t> sizes;
    } rows[] = {
        {"a small caller maximum is raised to 1,024", 3000, 100, {960, 960, 960, 120}},
        {"a large one is lowered to the peer's packet size", 70000, 1000000, {32704, 32704, 4592}},
        {"caller and peer both at 32,768", 32705, 32768, {32704, 1}},
        {"nothing to send", 0, 32768, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        const uint32_t window = ch.serverWinSize;
        SshReadParams rp;
        ASSERT_TRUE(e.c.t->channelSendData2(300, bytes.getData(), row.count, row.maxPerPacket, rp, e.c.sp, e.c.log));
        EXPECT_EQ(echoedDataSizes(e), row.sizes);
        EXPECT_EQ(ch.serverWinSize, window - row.count);
    }

    // The peer's window bounds each packet too.
    ch.serverWinSize = 5000;
    SshReadParams rp;
    ASSERT_TRUE(e.c.t->channelSendData2(300, bytes.getData(), 5000, 32768, rp, e.c.sp, e.c.log));
    EXPECT_EQ(echoedDataSizes(e), (std::vector<uint32_t>{5000}));
    EXPECT_EQ(ch.serverWinSize, 0u);

    RecordingLog &log = e.c.log;
    EXPECT_FALSE(e.c.t->channelSendData2(-1, bytes.getData(), 10, 32768, rp, e.c.sp, log));
    EXPECT_TRUE(log.hasError("No SSH channel."));
    EXPECT_FALSE(e.c.t->channelSendData2(301, bytes.getData(), 10, 32768, rp, e.c.sp, log));
    EXPECT_TRUE(log.hasError("Channel not found."));
}

TEST(SshChannelData, SinglePacketSendIgnoresTheLimits)
{
    EchoTransport e;
    ASSERT_TRUE(e.start()) << "the TCP echo peer did not start";
    SshChannel &ch = *e.channel;
    ch.serverMaxPacketSize = 1000;
    ch.serverWinSize = 3000;
    DataBuffer bytes;
    bytes.appendCharN('s', 5000);
    SshReadParams rp;
    ASSERT_TRUE(e.c.t->sendChannelData(300, bytes.getData(), 2000, rp, e.c.sp, e.c.log));
    EXPECT_EQ(ch.serverWinSize, 1000u);
    ASSERT_TRUE(e.c.t->sendChannelData(300, bytes.getData(), 5000, rp, e.c.sp, e.c.log));
    EXPECT_TRUE(e.c.log.hasError("Sent more data than the server window size allows!"));
    EXPECT_EQ(ch.serverWinSize, 0u);
    EXPECT_EQ(echoedDataSizes(e), (std::vector<uint32_t>{2000, 5000}));
    EXPECT_TRUE(e.c.t->sendChannelData(300, nullptr, 10, rp, e.c.sp, e.c.log)) << "nothing to send";
}

TEST(SshChannelData, ReadDeliversWaitingDataAndCloseReadsToTheEnd)
{
    EchoTransport e;
    ASSERT_TRUE(e.start()) << "the TCP echo peer did not start";
    SshChannel &ch = *e.channel;
    // Data already waiting is handed over without reading the connection.
    ch.dataPickup.appendStr("waiting");
    DataBuffer out;
    SshReadParams rp;
    rp.packetWaitMs = 0;
    rp.dataOut = &out;
    ASSERT_TRUE(e.c.t->readChannelData(300, rp, e.c.sp, e.c.log));
    EXPECT_TRUE(out.equalsBytes("waiting", 7));
    EXPECT_TRUE(ch.dataPickup.isEmpty());
    // Nothing waiting and no time to wait: a time-out and nothing else.
    ASSERT_FALSE(e.c.t->readChannelData(300, rp, e.c.sp, e.c.log));
    EXPECT_TRUE(e.c.sp.isTimeoutOnly());

    // The peer echoes our data and our CLOSE: the close reads past the data
    // (dropped) to that CLOSE, and the channel leaves the open list.
    ch.serverChannelNum = 300;
    ch.serverMaxPacketSize = 32768;
    ch.serverWinSize = 100000;
    DataBuffer bytes;
    bytes.appendCharN('s', 40000);
    SshReadParams sendRp;
    ASSERT_TRUE(e.c.t->channelSendData2(300, bytes.getData(), 40000, 32768, sendRp, e.c.sp, e.c.log));
    SshReadParams closeRp;
    e.c.t->setReadTimeouts(closeRp);
    bool disconnected = true;
    EXPECT_TRUE(e.c.t->closeChannel(300, disconnected, closeRp, e.c.sp, e.c.log)) << e.c.errors();
    EXPECT_FALSE(disconnected);
    EXPECT_TRUE(ch.dataPickup.isEmpty()) << "the data read while closing is dropped";
    EXPECT_EQ(e.c.t->channels().numOpenChannels(), 0u);

    // A second close sends nothing and succeeds.
    EXPECT_TRUE(e.c.t->closeChannel(300, disconnected, closeRp, e.c.sp, e.c.log));
    EXPECT_TRUE(e.c.log.hasError("CHANNEL_CLOSE already sent for this channel."));
    ASSERT_TRUE(e.sendMarker());
    EXPECT_EQ(e.echoed().firstByte(), 2);
    // CLOSE for a channel that is not open succeeds and lists the pool.
    EXPECT_TRUE(e.c.t->channelSendClose(555, e.c.sp, e.c.log));
    EXPECT_TRUE(e.c.log.hasError("Open channel not found"));
}

TEST(SshChannelData, WaitForAnyChannelMessage)
{
    EchoTransport e;
    ASSERT_TRUE(e.start()) << "the TCP echo peer did not start";
    e.channel->serverChannelNum = 300;
    e.channel->serverMaxPacketSize = 32768;
    e.channel->serverWinSize = 1000;
    SshReadParams rp;
    e.c.t->setReadTimeouts(rp);
    rp.waitChannelNum = 300;
    int32_t ch = 0;
    // The IGNORE is handled on the way; the echoed data is the message.
    ASSERT_TRUE(e.sendMarker());
    const unsigned char byte = 'x';
    ASSERT_TRUE(e.c.t->sendChannelData(300, &byte, 1, rp, e.c.sp, e.c.log));
    EXPECT_EQ(e.c.t->waitForChannelData(rp, ch, e.c.sp, e.c.log), 1);
    EXPECT_EQ(ch, 300);
    EXPECT_EQ(rp.waitChannelNum, -1);
    EXPECT_EQ(e.channel->dataPickup.getSize(), 1u);
    // A message of no channel.
    DataBuffer accept;
    accept.appendChar(6);
    ASSERT_TRUE(e.c.t->sendMessage("SERVICE_ACCEPT", nullptr, accept, e.c.sp, e.c.log));
    EXPECT_EQ(e.c.t->waitForChannelData(rp, ch, e.c.sp, e.c.log), 1);
    EXPECT_EQ(ch, -1);
    EXPECT_EQ(rp.messageType, 6u);
    // Nothing waiting and a read that only polls: 0.
    rp.packetWaitMs = 0;
    EXPECT_EQ(e.c.t->waitForChannelData(rp, ch, e.c.sp, e.c.log), 0);
    // The connection gone: -1.
    e.c.t->forceSocketClose(e.c.log);
    rp.packetWaitMs = 1000;
    EXPECT_EQ(e.c.t->waitForChannelData(rp, ch, e.c.sp, e.c.log), -1);
}

TEST(SshChannelData, ConnectionClosedByForceOrTermination)
{
    for (const bool force : {true, false}) {
        SCOPED_TRACE(force ? "forceSocketClose" : "terminateEndpoint");
        EchoTransport e;
        ASSERT_TRUE(e.start()) << "the TCP echo peer did not start";
        ASSERT_TRUE(e.sendMarker());
        EXPECT_EQ(e.echoed().firstByte(), 2);
        EXPECT_FALSE(e.c.t->checkIncomingData(e.c.sp, e.c.log)) << "everything was read";
        ASSERT_TRUE(e.sendMarker());
        ASSERT_TRUE(e.c.t->waitReadableSocket(5000, e.c.sp, e.c.log));
        EXPECT_TRUE(e.c.t->checkIncomingData(e.c.sp, e.c.log));
        EXPECT_TRUE(e.c.t->isConnected(e.c.log));
        if (force)
            e.c.t->forceSocketClose(e.c.log);
        else
            EXPECT_TRUE(e.c.t->terminateEndpoint(e.c.sp, e.c.log));
        EXPECT_FALSE(e.c.t->isConnected(e.c.log));
        EXPECT_FALSE(e.sendMarker());
        EXPECT_FALSE(e.c.t->pollSocketData(e.c.sp, e.c.log));
    }
}
