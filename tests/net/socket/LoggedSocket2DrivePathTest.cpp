// The traffic log named by a Windows-form path is written under the folder
// the drive map gives the letter; an unmapped letter logs nowhere.
#include <sys/stat.h>

#include "net/socket/LoggedSocket2.h"
#include "net/tls/TlsSettings.h"
#include "tests/net/NetTestSupport.h"
#include "tests/net/ProxyPeers.h"
#include "tests/support/DriveSetting.h"

namespace {

struct EchoRun {
    _clsTls settings;
    SocketParams sp{nullptr};
    RecordingLog log;
    LoggedSocket2 ls;

    // Sends one line to the echo peer and reads it back.
    bool exchange(int port, const char *logPath)
    {
        XString xp(logPath);
        ls.setTrafficLog(xp);
        StringBuffer host("127.0.0.1"), line("ping");
        DataBuffer back;
        return ls.connect(host, port, false, settings, 2000, sp, log) && ls.sendSb(line, 0, 2000, settings, log, sp) &&
               ls.readNToBuffer(4, back, 2000, sp, log);
    }
};

TEST(LoggedSocket2DrivePath, MappedLetterLogsUnderItsFolderAndUnmappedOneNowhere)
{
    PeerProcess peer;
    const int port = startTcpPeer(peer, "echo");
    ASSERT_GT(port, 0);
    TempDir dir;
    zdtest::DriveSetting drives("E=" + dir.path());
    {
        EchoRun run;
        ASSERT_TRUE(run.exchange(port, "E:\\traffic.log"));
    }
    EXPECT_EQ(TempDir::read(dir.path() + "/traffic.log"),
              "\r\n---- Sending ----\r\nping\r\n---- Received ----\r\nping");
    struct stat st {};
    ASSERT_EQ(stat((dir.path() + "/traffic.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    {
        EchoRun run;
        EXPECT_TRUE(run.exchange(port, "Q:\\traffic.log"));
    }
    EXPECT_TRUE(zdtest::driveNamedEntriesInCwd('E').empty());
    EXPECT_TRUE(zdtest::driveNamedEntriesInCwd('Q').empty());
}

} // namespace
