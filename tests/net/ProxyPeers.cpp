#include "tests/net/ProxyPeers.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

TempDir::TempDir()
{
    char tmpl[] = "/tmp/zd_net_XXXXXX";
    const char *p = mkdtemp(tmpl);
    m_path = p ? p : "/tmp";
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::file(const std::string &name, const std::string &content) const
{
    const std::string path = m_path + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

std::string TempDir::read(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

namespace {

bool launch(ProxyPeer &peer, const std::string &program, std::vector<std::string> argv)
{
    const std::string exe = PeerProcess::findProgram(program);
    if (exe.empty()) {
        peer.error = "peer program '" + program + "' is not installed (tools/setup-debian.sh)";
        return false;
    }
    argv.insert(argv.begin(), exe);
    if (!peer.process.start(argv) || !PeerProcess::waitListening(peer.port)) {
        peer.error = program + " did not start listening: " + peer.process.stderrText();
        return false;
    }
    return true;
}

} // namespace

bool startMicrosocks(ProxyPeer &peer, const std::string &user, const std::string &password)
{
    peer.port = PeerProcess::freePort();
    std::vector<std::string> argv = {"-i", "127.0.0.1", "-p", std::to_string(peer.port)};
    if (!user.empty())
        argv.insert(argv.end(), {"-u", user, "-P", password});
    return launch(peer, "microsocks", argv);
}

bool startDanted(ProxyPeer &peer, const TempDir &dir, int blockedPort)
{
    peer.port = PeerProcess::freePort();
    const std::string conf = dir.file(
        "danted.conf", "logoutput: stderr\n"
                       "internal: 127.0.0.1 port = " + std::to_string(peer.port) + "\n"
                       "external: 127.0.0.1\nclientmethod: none\nsocksmethod: none\n"
                       "user.privileged: root\nuser.unprivileged: nobody\n"
                       "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                       "socks block { from: 0.0.0.0/0 to: 127.0.0.1/32 port = " + std::to_string(blockedPort) + " }\n"
                       "socks pass { from: 127.0.0.0/8 to: 127.0.0.0/8 protocol: tcp }\n");
    return launch(peer, "danted", {"-f", conf, "-p", dir.path() + "/danted.pid", "-N", "1"});
}

bool startTinyproxy(ProxyPeer &peer, const TempDir &dir, int connectPort, const std::string &user,
                    const std::string &password)
{
    peer.port = PeerProcess::freePort();
    std::string conf = "User nobody\nGroup nogroup\nPort " + std::to_string(peer.port) +
                       "\nListen 127.0.0.1\nTimeout 20\nMaxClients 10\nConnectPort " + std::to_string(connectPort) +
                       "\nLogLevel Info\n";
    if (!user.empty())
        conf += "BasicAuth " + user + " " + password + "\n";
    return launch(peer, "tinyproxy", {"-d", "-c", dir.file("tinyproxy.conf", conf)});
}

bool startConnectStub(ProxyPeer &peer, const TempDir &dir, const std::string &answers, std::string &recordPath)
{
    recordPath = dir.path() + "/requests.txt";
    const std::string answersPath = dir.file("answers.txt", answers);
    if (!peer.process.start({ZD_PYTHON, PeerProcess::fixture("connect_stub.py"), "--answers", answersPath,
                             "--record", recordPath})) {
        peer.error = "cannot start the CONNECT stub";
        return false;
    }
    peer.port = peer.process.readPort();
    return peer.port > 0;
}
