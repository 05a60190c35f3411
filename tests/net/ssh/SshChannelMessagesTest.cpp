// The channel messages the read loop applies: routing to the handler, the
// destination buffers, window consumption and the answers to channel
// requests.
#include <functional>
#include <string>
#include <vector>

#include "core/strings/XString.h"
#include "net/ssh/SshChannelMessageHandler.h"
#include "net/ssh/SshMessage.h"
#include "tests/net/ssh/SshEchoTransport.h"

namespace {

struct RecordingHandler : SshChannelMessageHandler {
    void handleChannelMessage(SshReadParams &rp, SshChannel &channel, LogBase &) override
    {
        types.push_back(rp.messageType);
        payloadSizes.push_back(rp.m_dbReturnPayload.getSize());
        channels.push_back(channel.clientChannelNum);
    }
    std::vector<uint32_t> types;
    std::vector<uint32_t> payloadSizes;
    std::vector<int32_t> channels;
};

DataBuffer channelMessage(unsigned char type, uint32_t channel, const std::function<void(DataBuffer &)> &rest = {})
{
    DataBuffer m;
    m.appendChar(type);
    SshMessage::packUint32(channel, m);
    if (rest)
        rest(m);
    return m;
}

DataBuffer data(uint32_t channel, uint32_t n, unsigned char type = 94)
{
    return channelMessage(type, channel, [&](DataBuffer &m) {
        if (type == 95)
            SshMessage::packUint32(1, m);
        DataBuffer bytes;
        bytes.appendCharN('d', n);
        SshMessage::packDb(bytes, m);
    });
}

DataBuffer request(uint32_t channel, const char *type, bool wantReply)
{
    return channelMessage(98, channel, [&](DataBuffer &m) {
        SshMessage::packString(type, m);
        m.appendChar(wantReply ? 1 : 0);
        if (std::string(type) == "exit-status")
            SshMessage::packUint32(3, m);
    });
}

} // namespace

TEST(SshChannelMessages, HandlerReceivesDataEofAndClose)
{
    EchoTransport e;
    ASSERT_TRUE(e.start()) << "the TCP echo peer did not start";
    RecordingHandler handler;
    SshReadParams rp;
    rp.m_pHandler = &handler;
    const uint32_t window = e.channel->clientWinSize;
    ASSERT_TRUE(e.process(data(300, 1000), rp));
    EXPECT_EQ(rp.m_dbReturnPayload.getSize(), 1u + 4 + 4 + 1000) << "the whole message is handed over";
    EXPECT_TRUE(e.channel->dataPickup.isEmpty()) << "the handler takes the data, not the pickup";
    EXPECT_EQ(e.channel->clientWinSize, window - 1000);
    ASSERT_TRUE(e.process(channelMessage(96, 300), rp));
    EXPECT_TRUE(rp.receivedEof);
    ASSERT_TRUE(e.process(channelMessage(97, 300), rp));
    EXPECT_TRUE(rp.receivedClose);
    EXPECT_EQ(handler.types, (std::vector<uint32_t>{94, 96, 97}));
    EXPECT_EQ(handler.channels, (std::vector<int32_t>{300, 300, 300}));
    // The CLOSE was answered, since the channel had not sent its own.
    const DataBuffer answer = e.echoed();
    ASSERT_FALSE(answer.isEmpty());
    EXPECT_EQ(answer.firstByte(), 97);
    EXPECT_EQ(field(answer, 1), 7u);
    EXPECT_TRUE(e.channel->sentClose);

    // A handler never sees extended data, window adjustments or requests.
    SshReadParams again;
    again.m_pHandler = &handler;
    ASSERT_TRUE(e.process(data(300, 10, 95), again));
    ASSERT_TRUE(e.process(channelMessage(93, 300, [](DataBuffer &m) { SshMessage::packUint32(5, m); }), again));
    EXPECT_EQ(handler.types.size(), 3u);
    EXPECT_EQ(e.channel->dataPickup.getSize(), 10u);
}

TEST(SshChannelMessages, DataGoesToTheBufferTheReadNames)
{
    EchoTransport e;
    ASSERT_TRUE(e.start()) << "the TCP echo peer did not start";
    DataBuffer out, extOut;
    const struct {
        const char *what;
        unsigned char type;
        bool merge;
        int32_t waitChannelNum;
        DataBuffer *dataOut, *extDataOut;
        DataBuffer *expected;
    } rows[] = {
        {"data to pickup", 94, true, -1, nullptr, nullptr, &e.channel->dataPickup},
        {"data to dataOut", 94, true, -1, &out, &extOut, &out},
        {"data to dataOut of a read for this channel", 94, true, 300, &out, &extOut, &out},
        // Another channel's bytes never land in the buffer of this read.
        {"data of a read for another channel", 94, true, 301, &out, &extOut, &e.channel->dataPickup},
        {"extended merged", 95, true, -1, nullptr, nullptr, &e.channel->dataPickup},
        {"extended kept apart", 95, false, -1, nullptr, nullptr, &e.channel->exDataPickup},
        {"extended to extDataOut", 95, false, -1, &out, &extOut, &extOut},
        {"extended of a read for another channel", 95, false, 301, &out, &extOut, &e.channel->exDataPickup},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        for (DataBuffer *b : {&out, &extOut, &e.channel->dataPickup, &e.channel->exDataPickup})
            b->clearData();
        SshReadParams rp;
        rp.mergeExtendedData = row.merge;
        rp.waitChannelNum = row.waitChannelNum;
        rp.dataOut = row.dataOut;
        rp.extDataOut = row.extDataOut;
        ASSERT_TRUE(e.process(data(300, 25, row.type), rp));
        for (DataBuffer *b : {&out, &extOut, &e.channel->dataPickup, &e.channel->exDataPickup})
            EXPECT_EQ(b->getSize(), b == row.expected ? 25u : 0u);
    }
}

TEST(SshChannelMessages, WindowConsumedAndAdjusted)
{
    EchoTransport e;
    ASSERT_TRUE(e.start()) << "the TCP echo peer did not start";
    SshChannel &ch = *e.channel;
    SshReadParams rp;

    // Above 128 KiB after the data: nothing sent, the marker comes back first.
    ch.clientWinSize = 200000;
    ASSERT_TRUE(e.process(data(300, 1000), rp));
    EXPECT_EQ(ch.clientWinSize, 199000u);
    ASSERT_TRUE(e.sendMarker());
    EXPECT_EQ(e.echoed().firstByte(), 2);

    // At or below it: WINDOW_ADJUST for what was used, the window full again.
    ch.clientWinSize = 131500;
    ASSERT_TRUE(e.process(data(300, 1000, 95), rp));
    EXPECT_EQ(ch.clientWinSize, ch.clientInitialWindowSize);
    const DataBuffer adjust = e.echoed();
    ASSERT_EQ(adjust.firstByte(), 93);
    EXPECT_EQ(field(adjust, 1), 7u);
    EXPECT_EQ(field(adjust, 5), ch.clientInitialWindowSize - 130500);

    // consumeClientWindow itself: a count larger than the window leaves 0 and adjusts.
    ch.clientWinSize = 10;
    ASSERT_TRUE(e.c.t->consumeClientWindow(ch, 20, e.c.sp, e.c.log));
    EXPECT_EQ(field(e.echoed(), 5), ch.clientInitialWindowSize);

    // More than the window we granted: a protocol error, nothing kept.
    ch.clientWinSize = 500;
    ch.dataPickup.clearData();
    EXPECT_FALSE(e.process(data(300, 501), rp));
    EXPECT_TRUE(ch.dataPickup.isEmpty());
    EXPECT_TRUE(e.c.log.hasError("The server sent more channel data than the window allows."));
}

TEST(SshChannelMessages, RequestsAnsweredAsTheyAsk)
{
    EchoTransport e;
    ASSERT_TRUE(e.start()) << "the TCP echo peer did not start";
    e.c.t->setKeepMessageTrace(true);
    const struct {
        const char *type;
        bool wantReply;
        std::vector<unsigned char> sent;
    } rows[] = {
        {"keepalive@openssh.com", true, {2, 100}},
        {"keepalive@openssh.com", false, {2}},
        {"Keep-Alive", true, {2, 100}},
        {"exit-status", false, {}},
        {"pty-req", true, {100}},
        {"pty-req", false, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.type) + (row.wantReply ? " want-reply" : ""));
        SshReadParams rp;
        ASSERT_TRUE(e.process(request(300, row.type, row.wantReply), rp));
        ASSERT_TRUE(e.sendMarker());
        std::vector<unsigned char> sent;
        for (;;) {
            const DataBuffer p = e.echoed();
            if (p.isEmpty() || (p.firstByte() == 2 && p.getSize() > 5))
                break; // nothing more, or the marker
            sent.push_back(p.firstByte());
            if (p.firstByte() == 100) {
                EXPECT_EQ(field(p, 1), 7u);
            }
        }
        EXPECT_EQ(sent, row.sent);
    }
    EXPECT_TRUE(e.channel->receivedExitStatus);
    EXPECT_EQ(e.channel->exitStatus, 3u);
    StringBuffer trace;
    e.c.t->getMessageTrace(trace);
    EXPECT_TRUE(trace.containsSubstring("TRAN< CHANNEL_REQUEST: channel=300 requestType=\"exit-status\" statusCode=3\r\n"))
        << trace.getString();
    EXPECT_TRUE(trace.containsSubstring("TRAN* (this is not actually a failure, it is normal)\r\n"));

    // An unparsable request fails the dispatch; one for an unknown channel too.
    SshReadParams rp;
    EXPECT_FALSE(e.process(channelMessage(98, 300), rp));
    EXPECT_TRUE(e.c.log.hasError("Failed to parse CHANNEL_REQUEST"));
    EXPECT_FALSE(e.process(request(301, "exit-status", false), rp));
    EXPECT_TRUE(e.c.log.hasError("Internal error: The SshChannel is missing."));
}

TEST(SshChannelMessages, ChannelOpenTraceCarriesItsPairs)
{
    EchoTransport e;
    ASSERT_TRUE(e.start()) << "the TCP echo peer did not start";
    e.c.t->setKeepMessageTrace(true);
    SshChannel *ch = SshChannel::createNew();
    ch->channelKind = 4;
    ch->channelType.setString("direct-tcpip");
    ch->directTcpHost.setString("db.internal");
    ch->directTcpPort = 5432;
    SshReadParams rp;
    e.c.t->setReadTimeouts(rp);
    uint32_t reason = 0;
    StringBuffer description;
    // The echoed CHANNEL_OPEN is no answer for the channel: the open fails.
    EXPECT_FALSE(e.c.t->sshTransportOpenChannel(ch, reason, description, rp, e.c.sp, e.c.log));
    EXPECT_TRUE(e.c.log.hasError("Message for another channel arrived when expecting a CHANNEL_OPEN response."));
    StringBuffer trace;
    e.c.t->getMessageTrace(trace);
    EXPECT_TRUE(trace.containsSubstring("TRAN> CHANNEL_OPEN: direct-tcpip channel="));
    EXPECT_TRUE(trace.containsSubstring("tcp_host=\"db.internal\"tcp_port=5432\r\n")) << trace.getString();

    // Requests sent without waiting for a reply.
    XString signal;
    signal.setFromUtf8("TERM");
    ASSERT_TRUE(e.c.t->sendReqSignal(7, signal, e.c.sp, e.c.log));
    ASSERT_TRUE(e.c.t->sendReqWindowChange(7, 80, 24, 0, 0, e.c.sp, e.c.log));
    e.c.t->getMessageTrace(trace);
    EXPECT_TRUE(trace.containsSubstring("TRAN> CHANNEL_REQUEST: signal name=\"TERM\"\r\n")) << trace.getString();
    EXPECT_TRUE(trace.containsSubstring("TRAN> CHANNEL_REQUEST: window-change\r\n"));
}
