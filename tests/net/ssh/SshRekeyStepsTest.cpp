// Key-exchange messages a read meets out of their turn: with no re-key
// running, a reply or NEWKEYS ends the read and the exchange.
#include <string>

#include "tests/net/ssh/SshEchoTransport.h"

TEST(SshRekeySteps, MessagesOutOfTurnFailTheRead)
{
    const struct {
        unsigned char type;
        const char *stepError, *readError;
    } rows[] = {
        {21, "Unexpected NEWKEYS.", "rekeyNewKeys failed."},
        {31, "Unexpected key exchange reply.", "rekeyKexDhReply failed."}, // no group asked for: a reply
        {33, "Unexpected key exchange reply.", "rekeyKexDhReply failed."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::to_string(row.type));
        EchoTransport e;
        ASSERT_TRUE(e.start()) << "the TCP echo peer did not start";
        DataBuffer msg;
        msg.appendChar(row.type);
        ASSERT_TRUE(e.c.t->sendMessage("test", nullptr, msg, e.c.sp, e.c.log));
        SshReadParams rp;
        e.c.t->setReadTimeouts(rp);
        EXPECT_FALSE(e.c.t->sshReadMessage(rp, e.c.sp, e.c.log));
        EXPECT_TRUE(e.c.log.hasError(row.stepError)) << e.c.errors();
        EXPECT_TRUE(e.c.log.hasError(row.readError));
        EXPECT_FALSE(e.c.t->isConnected(e.c.log)) << "the exchange is over, and the connection with it";
    }
}
