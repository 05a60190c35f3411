#pragma once
// The proxy programs of the proxy tests, each started on a free port of
// 127.0.0.1 with a configuration written for the test.
#include <string>

#include "tests/net/PeerProcess.h"

// A scratch folder removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string &path() const { return m_path; }
    std::string file(const std::string &name, const std::string &content) const;
    static std::string read(const std::string &path);

private:
    std::string m_path;
};

struct ProxyPeer {
    PeerProcess process;
    int port = 0;
    std::string error;
};

// microsocks, with user name and password when given.
bool startMicrosocks(ProxyPeer &peer, const std::string &user = "", const std::string &password = "");
// danted speaking SOCKS4 without authentication; connections to blockedPort are refused.
bool startDanted(ProxyPeer &peer, const TempDir &dir, int blockedPort);
// tinyproxy allowing CONNECT to connectPort, with Basic authentication when a user is given.
bool startTinyproxy(ProxyPeer &peer, const TempDir &dir, int connectPort, const std::string &user = "",
                    const std::string &password = "");
// The CONNECT stub of tests/fixtures/net, answering the given blocks in turn.
bool startConnectStub(ProxyPeer &peer, const TempDir &dir, const std::string &answers, std::string &recordPath);
