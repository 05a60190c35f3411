// tests/fixtures/http/nginx_peer.py run in the background over a work folder
// whose htdocs the benchmark fills; stopped by stop() or at destruction.
#pragma once

#include <csignal>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

class NginxPeerProcess {
public:
    NginxPeerProcess() = default;
    ~NginxPeerProcess() { stop(); }
    NginxPeerProcess(const NginxPeerProcess &) = delete;
    NginxPeerProcess &operator=(const NginxPeerProcess &) = delete;

    // Waits up to 15 s for the peer's port; the port stays 0 when it does not come up.
    void start(const std::string &workDir, const std::string &portFile, int lifetimeSeconds)
    {
        const std::string script = std::string(ZD_SOURCE_DIR) + "/tests/fixtures/http/nginx_peer.py";
        const std::string lifetime = std::to_string(lifetimeSeconds);
        m_pid = fork();
        if (m_pid == 0) {
            execl("/usr/bin/python3", "python3", script.c_str(), "serve", portFile.c_str(), workDir.c_str(),
                  lifetime.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 150 && m_port == 0; ++i) {
            std::ifstream in(portFile);
            in >> m_port;
            if (m_port == 0)
                usleep(100000);
        }
    }
    void stop()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }
    int port() const { return m_port; }

private:
    int m_pid = -1;
    int m_port = 0;
};
