// The channel pool's look-ups, hand-over and the two listings of its channels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/ssh/SshChannel.h"
#include "tests/os/RecordingLog.h"

namespace {

// Drives ChannelPool and SshChannel directly in memory, without a connection. makeChannel builds
// heap channels for a pool, which then owns them until it is destroyed or hands them over. The
// pool keeps an open list and a closed list; checkMoveClosed carries channels from the first to
// the second, and look-ups, hand-over and listings are checked against both. A successful checkout
// raises checkoutCount and has to be paired with returnSshChannel, while getOpenChannelInfo gives
// its own checkout back.
SshChannel *makeChannel(int32_t n, bool receivedClose = false)
{
    SshChannel *c = SshChannel::createNew();
    c->clientChannelNum = n;
    c->receivedClose = receivedClose;
    c->channelType.setString("direct-tcpip");
    return c;
}

} // namespace

TEST(SshChannelPool, ConnectedAndIndexCheckouts)
{
    ChannelPool pool;
    SshChannel *a = makeChannel(7);
    SshChannel *b = makeChannel(8);
    // b is disconnected but still listed, which separates the two look-ups: by number it is
    // refused, by index it is handed out.
    b->disconnected = true;
    pool.insertOpenChannel(a);
    pool.insertOpenChannel(b);

    EXPECT_EQ(pool.checkoutConnectedChannel(7), a);
    EXPECT_EQ(a->checkoutCount, 1u);
    EXPECT_EQ(pool.checkoutConnectedChannel(8), nullptr) << "a disconnected channel is not handed out";
    EXPECT_EQ(b->checkoutCount, 0u);
    EXPECT_EQ(pool.checkoutConnectedChannel(-1), nullptr);
    EXPECT_EQ(pool.checkoutConnectedChannel(9), nullptr);

    EXPECT_EQ(pool.checkoutOpenChannelByIndex(1), b);
    EXPECT_EQ(b->checkoutCount, 1u);
    // Indexes start at 0, so with two open channels 2 is one past the end and yields null.
    EXPECT_EQ(pool.checkoutOpenChannelByIndex(2), nullptr);
    pool.returnSshChannel(a);
    pool.returnSshChannel(b);

    // Closed (and not released) channels move to the closed list; the look-up
    // still finds them there unless they are disconnected.
    a->receivedClose = true;
    // Only a has received a close, so only a moves. b stays although it is disconnected, and its
    // index drops from 1 to 0, so an index must not be kept across this call.
    pool.checkMoveClosed();
    EXPECT_EQ(pool.numOpenChannels(), 1u);
    SshChannel *again = pool.checkoutConnectedChannel(7);
    EXPECT_EQ(again, a);
    pool.returnSshChannel(again);
    EXPECT_EQ(pool.checkoutOpenChannelByIndex(0), b);
    pool.returnSshChannel(b);
}

TEST(SshChannelPool, OpenChannelInfoIsASnapshot)
{
    ChannelPool pool;
    SshChannel *c = makeChannel(12);
    // The numbers differ from one another so that a field copied from the wrong source shows up.
    // clientMaxPacketSize is not set here, so the 0x8000 expected below is the channel's own
    // default.
    c->serverChannelNum = 3;
    c->serverMaxPacketSize = 4096;
    c->serverInitialWindowSize = 1000;
    c->serverWinSize = 900;
    c->clientWinSize = 5;
    c->sentEof = true;
    c->receivedExitStatus = true;
    pool.insertOpenChannel(c);

    SshChannelInfo info;
    ASSERT_TRUE(pool.getOpenChannelInfo(12, info));
    EXPECT_EQ(info.clientChannelNum, 12u);
    EXPECT_EQ(info.serverChannelNum, 3u);
    EXPECT_EQ(info.serverMaxPacketSize, 4096u);
    EXPECT_EQ(info.serverInitialWindowSize, 1000u);
    EXPECT_EQ(info.serverWinSize, 900u);
    EXPECT_EQ(info.clientWinSize, 5u);
    EXPECT_EQ(info.clientMaxPacketSize, 0x8000u);
    EXPECT_TRUE(info.sentEof);
    EXPECT_TRUE(info.receivedExitStatus);
    EXPECT_FALSE(info.receivedClose);
    EXPECT_EQ(c->checkoutCount, 0u) << "the snapshot gives its check-out back";
    EXPECT_FALSE(pool.getOpenChannelInfo(-1, info));
    EXPECT_FALSE(pool.getOpenChannelInfo(13, info));
}

TEST(SshChannelPool, FindClosedChannelNum)
{
    ChannelPool pool;
    pool.insertOpenChannel(makeChannel(1, true));
    pool.insertOpenChannel(makeChannel(2, true));
    pool.insertOpenChannel(makeChannel(3));
    // A checkout does not hold a channel in the open list: the sweep moves 2 all the same, and it
    // is returned from the closed list afterwards.
    SshChannel *held = pool.checkoutChannel(2);
    pool.checkMoveClosed(); // 1 and 2 move to the closed list (nothing sent CLOSE)
    pool.returnSshChannel(held);
    // Added after the sweep, because the sweep would have moved it as well.
    pool.insertOpenChannel(makeChannel(4, true)); // closed, still in the open list

    // With the closed list at 2, 1 and the open list at 3, 4, the pool's order decides, not the
    // order of nums. Where found is false, expected is a filler that the loop does not compare.
    const struct {
        std::vector<int32_t> nums;
        bool found;
        int32_t expected;
    } rows[] = {
        {{}, false, 0},
        {{3}, false, 0},        // open, not closed
        {{4}, true, 4},         // found in the open list
        {{4, 2}, true, 2},      // closed list before open list
        {{3, 1, 2}, true, 2},   // closed list in its own order: 2 was moved first (last-to-first walk)
        {{99, -1}, false, 0},
    };
    for (const auto &row : rows) {
        int32_t found = 0;
        EXPECT_EQ(pool.findClosedChannelNum(row.nums, found), row.found) << row.nums.size();
        if (row.found) {
            EXPECT_EQ(found, row.expected);
        }
    }
}

TEST(SshChannelPool, MoveAllToDisconnectedHandsEveryChannelOver)
{
    std::vector<SshChannel *> dest;
    {
        ChannelPool pool;
        pool.insertOpenChannel(makeChannel(1, true));
        pool.insertOpenChannel(makeChannel(2, true));
        pool.checkMoveClosed(); // closed list: 2, 1
        pool.insertOpenChannel(makeChannel(3));
        pool.insertOpenChannel(makeChannel(4));
        pool.moveAllToDisconnected(dest);
        EXPECT_EQ(pool.numOpenChannels(), 0u);
        // 1 stood in the closed list and 3 in the open one, so these two look-ups cover both.
        EXPECT_EQ(pool.checkoutChannel(1), nullptr);
        EXPECT_EQ(pool.checkoutChannel(3), nullptr);
    } // the pool's destructor must not delete what it handed over
    std::vector<int32_t> nums;
    for (SshChannel *c : dest) {
        EXPECT_TRUE(c->disconnected);
        nums.push_back(c->clientChannelNum);
        // The channels belong to the test after the hand-over, so it deletes them, once the number
        // has been copied out.
        delete c;
    }
    // Both lists are emptied from the back, the open one first: 3, 4 gives 4, 3, then the closed
    // 2, 1 gives 1, 2.
    EXPECT_EQ(nums, (std::vector<int32_t>{4, 3, 1, 2}));
}

TEST(SshChannelPool, LogChannels)
{
    ChannelPool pool;
    SshChannel *c = makeChannel(100);
    c->receivedEof = true;
    // The mark alone takes nothing out of the list: no sweep runs here, so the channel is still
    // counted and logged as open.
    c->markedForRelease = true;
    pool.insertOpenChannel(c);
    RecordingLog log;
    pool.logChannels(log);
    EXPECT_EQ(log.contexts, (std::vector<std::string>{"openChannels", "closedChannels"}));
    EXPECT_EQ(log.data, (std::vector<std::string>{
                            "numChannels=1",
                            "SshChannel=100, eof=1, closed=0, sentClose=0, discon=0, markedForRelease=1",
                            "numChannels=0"}));
}

TEST(SshChannelPool, ToXml)
{
    {
        ChannelPool pool;
        StringBuffer xml;
        pool.toXml(xml);
        EXPECT_STREQ(xml.getString(), "<openChannels count=\"0\" /><closedChannels count=\"0\" />");
    }
    ChannelPool pool;
    SshChannel *c = makeChannel(101);
    c->receivedEof = true;
    c->sentClose = true;
    c->receivedExitStatus = true;
    c->exitStatus = 3;
    c->serverChannelNum = 9;
    c->serverMaxPacketSize = 32768;
    c->serverWinSize = 64;
    // Three waiting bytes give dataPickupSz 3. exDataPickup stays empty, and its attribute is left
    // out rather than written as 0.
    c->dataPickup.append("abc", 3);
    pool.insertOpenChannel(c);
    StringBuffer xml;
    pool.toXml(xml);
    EXPECT_STREQ(xml.getString(),
                 "<openChannels count=\"1\"><channel num=\"101\" receivedEof=\"1\" receivedClose=\"0\" sentEof=\"0\" "
                 "sentClose=\"1\" receivedExitStatus=\"1\" exitStatus=\"3\" channelType=\"direct-tcpip\" "
                 "svrChannelNum=\"9\" clientMaxPacketSize=\"32768\" serverMaxPacketSize=\"32768\" "
                 "clientWinSize=\"2097152\" serverWinSize=\"64\" dataPickupSz=\"3\" /></openChannels>"
                 "<closedChannels count=\"0\" />");

    // A hostile or overlong type name is cut and escaped; the element stays well formed.
    c->channelType.setString((std::string(300, 'x') + "\"<&").c_str());
    c->dataPickup.clearData();
    c->exDataPickup.append("z", 1);
    xml.clear();
    pool.toXml(xml);
    const std::string s = xml.getString();
    // The search starts at 1 to pass the '<' of openChannels; the next one has to open the channel
    // element.
    EXPECT_EQ(s.find('<', 1), s.find("<channel ")) << s;
    EXPECT_NE(s.find("clientWinSize=\"2097152\" serverWinSize=\"64\" exDataPickupSz=\"1\" />"), std::string::npos) << s;
    // The search is case-sensitive, so exDataPickupSz with its capital D cannot match.
    EXPECT_EQ(s.find("dataPickupSz=\"0\""), std::string::npos);
    // find returns npos, the largest size_t, when nothing matches, so a result below size() means
    // the text is there. An x right before the closing quote shows that the cut fell inside the
    // run of 300.
    EXPECT_LT(s.find("xxx\" svrChannelNum"), s.size());
}

TEST(SshChannelPool, ChannelInfoLogAndDone)
{
    SshChannel c;
    c.clientChannelNum = 105;
    c.serverChannelNum = 2;
    c.channelType.setString("session");
    c.dataPickup.append("abcd", 4);
    // Waiting data has no say in this: the answer is false here with four bytes buffered, and true
    // further down with the same bytes still there.
    EXPECT_FALSE(c.isChannelDone());
    EXPECT_TRUE(c.assertValid());
    RecordingLog log;
    c.sshChannelInfo(log);
    EXPECT_EQ(log.data, (std::vector<std::string>{
                            "clientChannelNum=105", "serverChannelNum=2", "channelType=session",
                            "clientWinSize=2097152", "serverWinSize=0", "dataPickupSize=4", "exDataPickupSize=0",
                            "receivedEof=0", "receivedClose=0", "sentClose=0", "disconnected=0",
                            "receivedExitStatus=0", "receivedExitSignal=0"}));
    c.receivedExitStatus = true;
    c.exitStatus = 9;
    log.clearLog();
    c.sshChannelInfo(log);
    // The exit status line is added only once receivedExitStatus is set, which is why the first
    // listing ends at receivedExitSignal.
    EXPECT_EQ(log.data.back(), "m_exitStatus=9");
    EXPECT_TRUE(c.isChannelDone());
    for (bool SshChannel::*flag : {&SshChannel::receivedClose, &SshChannel::receivedEof,
                                   &SshChannel::receivedExitSignal, &SshChannel::disconnected}) {
        // A fresh channel per round carries a single flag, so each of the four is shown to be
        // enough by itself.
        SshChannel d;
        d.*flag = true;
        EXPECT_TRUE(d.isChannelDone());
    }
}
