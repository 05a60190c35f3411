// Connection information read by name, server recognition, the channel
// numbering rule it drives, and the "exit-signal" fields.
#include <gtest/gtest.h>

#include <string>

#include "net/ssh/SshChannel.h"
#include "net/ssh/SshMessage.h"
#include "net/ssh/SshTransport.h"
#include "tests/os/RecordingLog.h"

namespace {

// Exercises SshTransport and SshChannel state without a connection. The tests set serverversion
// and other properties by name, then check what the text search, the server checks and the channel
// numbering make of them; the exit-signal test needs no transport object, only the static parser
// and packed messages. The wrapper ties release() to scope, so a failed ASSERT that leaves a test
// early still releases the transport.
struct Transport {
    Transport() : t(SshTransport::createNewSshTransport()) {}
    ~Transport() { t->release(); }
    SshTransport *operator->() const { return t; }
    // Keep one wrapper per transport: a copy would call release() on the same pointer again.
    SshTransport *t;
};

} // namespace

TEST(SshConnectionInfo, StringPropContains)
{
    Transport t;
    ASSERT_TRUE(t->setStringProp("serverversion", "SSH-2.0-GlobalSCAPE_EFT"));
    ASSERT_TRUE(t->setStringProp("hostname", "Example.org"));
    ASSERT_TRUE(t->setStringProp("forcecipher", "aes128-ctr,\xc3\xa9t\xc3\xa9"));
    ASSERT_TRUE(t->setStringProp("authbanner", "Welcome \xc3\xa0 bord"));
    // Names are trimmed and matched without regard to case, but a space inside makes another name.
    // The escaped bytes are UTF-8 accented letters, and the second forcecipher row has them in
    // upper case, so case counts beyond ASCII too. Empty text is found in hostname, yet not under
    // an unknown name.
    const struct {
        const char *name, *text;
        bool expected;
    } rows[] = {
        {"serverversion", "globalscape", true}, // case ignored for the server version
        {"  ServerVersion ", "GLOBALSCAPE_eft", true},
        {"server version", "Global", false},     // names a property nothing has
        {"hostname", "Example", true},
        {"hostname", "example", false},          // case-sensitive elsewhere
        {"forcecipher", "\xc3\xa9t\xc3\xa9", true},
        {"forcecipher", "\xc3\x89T\xc3\x89", false},
        {"myauthbanner", "\xc3\xa0 bord", true}, // "contains" names
        {"authbanner", "A BORD", false},
        {"nosuchprop", "", false},
        {"hostname", "", true},
    };
    for (const auto &row : rows)
        EXPECT_EQ(t->stringPropContains(row.name, row.text), row.expected) << row.name << " / " << row.text;
    // Null is no match, unlike the empty text in the last row.
    EXPECT_FALSE(t->stringPropContains("hostname", nullptr));
}

TEST(SshConnectionInfo, ServerRecognition)
{
    const struct {
        const char *version;
        bool winSshd, weOnlyDo;
    } rows[] = {
        {"SSH-2.0-9.99 FlowSsh: Bitvise SSH Server (WinSSHD) 9.99", true, false},
        {"SSH-2.0-WinSshd", false, false}, // case-sensitive
        {"SSH-2.0-WeOnlyDo 2.4.3", false, true},
        {"SSH-2.0-WeOnlyDo-wodFTPD 3.3.0.424", false, true},
        {"SSH-2.0-weonlydo", false, false},
        {"SSH-2.0-OpenSSH_9.2p1", false, false},
    };
    for (const auto &row : rows) {
        // A new transport per row, so no version text is left over from the row before.
        Transport t;
        t->setStringProp("serverversion", row.version);
        EXPECT_EQ(t->isWinSshdServer(), row.winSshd) << row.version;
        EXPECT_EQ(t->isWeOnlyDoServer(), row.weOnlyDo) << row.version;
    }
}

TEST(SshConnectionInfo, GlobalscapeChannelZero)
{
    Transport t;
    // These two are numbered but never put in the pool, so they can live on the stack.
    SshChannel kind3, kind1;
    kind3.channelKind = 3;
    kind1.channelKind = 1;

    // Other servers: every kind takes the counter.
    t->setStringProp("serverversion", "SSH-2.0-OpenSSH_9.2p1");
    t->numberNewChannel(kind1);
    t->numberNewChannel(kind3);
    // Compared with each other and not with fixed numbers, because the counter is shared by all
    // transports and earlier tests may have moved it.
    EXPECT_EQ(kind3.clientChannelNum, kind1.clientChannelNum + 1);
    EXPECT_GE(kind1.clientChannelNum, 100);

    t->setStringProp("serverversion", "SSH-2.0-1.82_sshlib GlobalSCAPE");
    t->numberNewChannel(kind1);
    EXPECT_EQ(kind1.clientChannelNum, 0) << "no channel 0 yet";
    // Moves the counter by hand and keeps its old value. If before is 102, the counter is now 103:
    // kind1 gets 0 and uses up nothing, kind3 takes 103, and kind1 takes 104 once channel 0
    // exists.
    const int32_t before = SshChannel::nextClientChannelNum++;
    t->numberNewChannel(kind1);
    EXPECT_EQ(kind1.clientChannelNum, 0) << "the counter is left alone while 0 is free";
    t->numberNewChannel(kind3);
    EXPECT_EQ(kind3.clientChannelNum, before + 1) << "only kind 1 follows the rule";

    // kind1 already carries number 0, but only a channel in the pool makes 0 count as taken. This
    // one comes from the heap because the pool will own it.
    SshChannel *zero = SshChannel::createNew();
    zero->clientChannelNum = 0;
    t->channels().insertOpenChannel(zero);
    t->numberNewChannel(kind1);
    EXPECT_EQ(kind1.clientChannelNum, before + 2) << "channel 0 taken: the counter rule applies";
    EXPECT_EQ(zero->checkoutCount, 0u) << "the look-up gives channel 0 back";
}

TEST(SshConnectionInfo, ExitSignalFields)
{
    // Packs a channel request in wire order: message type, channel number, request name,
    // want-reply byte and signal name. The full form adds the core-dump byte, the error message
    // and the language tag.
    const auto request = [](bool full) {
        DataBuffer m;
        m.appendChar(98);
        SshMessage::packUint32(101, m);
        SshMessage::packString("exit-signal", m);
        m.appendChar(0);
        SshMessage::packString("SEGV", m);
        if (full) {
            m.appendChar(1);
            SshMessage::packString("Segmentation fault", m);
            SshMessage::packString("en", m);
        }
        return m;
    };
    const DataBuffer whole = request(true);
    SshChannel c;
    c.exitSignalName.setString("old");
    RecordingLog log;
    ASSERT_TRUE(SshTransport::parseExitSignal(whole, c, log));
    EXPECT_STREQ(c.exitSignalName.getString(), "SEGV");
    EXPECT_TRUE(c.coreDumped);
    EXPECT_STREQ(c.exitErrorMessage.getString(), "Segmentation fault");
    EXPECT_TRUE(c.receivedExitSignal);
    EXPECT_TRUE(log.hasData("signalName=SEGV"));
    EXPECT_TRUE(log.hasData("errorMessage=Segmentation fault"));

    // Cut after the signal name: the name stays, the flag does not go up.
    const DataBuffer cut = request(false);
    SshChannel d;
    // The old text shows that a failed parse still empties the error message, so nothing stale is
    // left beside the new signal name.
    d.exitErrorMessage.setString("old");
    EXPECT_FALSE(SshTransport::parseExitSignal(cut, d, log));
    EXPECT_STREQ(d.exitSignalName.getString(), "SEGV");
    EXPECT_TRUE(d.exitErrorMessage.isEmpty());
    EXPECT_FALSE(d.receivedExitSignal);
}
