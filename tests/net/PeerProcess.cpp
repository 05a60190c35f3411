#include "tests/net/PeerProcess.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

bool PeerProcess::start(const std::vector<std::string> &argv)
{
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    // Each peer runs under timeout(1) so that it ends even if the test dies.
    std::vector<std::string> full = {"timeout", "-s", "KILL", "120"};
    full.insert(full.end(), argv.begin(), argv.end());
    std::vector<char *> args;
    for (auto &a : full)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    const int rc = posix_spawnp(&m_pid, "timeout", &fa, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    close(out[1]);
    close(err[1]);
    m_out = out[0];
    m_err = err[0];
    if (rc != 0)
        m_pid = -1;
    return rc == 0;
}

int PeerProcess::readPort()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        const std::string line = readLine();
        if (line.rfind("PORT ", 0) == 0)
            return std::atoi(line.c_str() + 5);
        // openssl s_server given port 0 names the one it took.
        if (const size_t colon = line.rfind(':'); line.rfind("ACCEPT ", 0) == 0 && colon != std::string::npos)
            return std::atoi(line.c_str() + colon + 1);
        if (line.empty())
            return 0;
    }
    return 0;
}

std::string PeerProcess::readLine()
{
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{m_out, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char c;
        if (read(m_out, &c, 1) != 1)
            return line;
        if (c == '\n')
            return line.empty() ? std::string(" ") : line;
        line += c;
    }
    return line;
}

bool PeerProcess::waitListening(int port, bool ipv6)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        const int fd = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
        int rc;
        if (ipv6) {
            sockaddr_in6 sa{};
            sa.sin6_family = AF_INET6;
            sa.sin6_port = htons(static_cast<uint16_t>(port));
            inet_pton(AF_INET6, "::1", &sa.sin6_addr);
            rc = connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
        } else {
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_port = htons(static_cast<uint16_t>(port));
            sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            rc = connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
        }
        close(fd);
        if (rc == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string PeerProcess::stderrText()
{
    if (m_err >= 0) {
        char buf[4096];
        for (;;) {
            pollfd p{m_err, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0)
                break;
            const ssize_t n = read(m_err, buf, sizeof buf);
            if (n <= 0)
                break;
            m_errText.append(buf, static_cast<size_t>(n));
        }
    }
    return m_errText;
}

// True while a process of the group is alive (zombies do not count: whoever
// inherited them may reap them late).
static bool groupAlive(pid_t group)
{
    DIR *proc = opendir("/proc");
    if (!proc)
        return false;
    bool alive = false;
    while (dirent *e = readdir(proc)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9')
            continue;
        char path[300], buf[512];
        std::snprintf(path, sizeof path, "/proc/%s/stat", e->d_name);
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        const ssize_t n = read(fd, buf, sizeof buf - 1);
        close(fd);
        if (n <= 0)
            continue;
        buf[n] = 0;
        const char *end = std::strrchr(buf, ')'); // the name may hold spaces
        char state = 0;
        int ppid = 0, pgrp = 0;
        if (end && std::sscanf(end + 1, " %c %d %d", &state, &ppid, &pgrp) == 3 && pgrp == group && state != 'Z') {
            alive = true;
            break;
        }
    }
    closedir(proc);
    return alive;
}

// timeout(1) may be gone while the peer it ran is still exiting (and still
// writing its files): a stopped peer is one whose whole process group is gone.
static void waitForGroupGone(pid_t group)
{
    for (int i = 0; i < 200 && groupAlive(group); ++i) {
        if (i == 100)
            kill(-group, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void PeerProcess::stop()
{
    if (m_pid > 0) {
        kill(-m_pid, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100 && waitpid(m_pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (waitpid(m_pid, &status, WNOHANG) == 0) {
            kill(-m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
        }
        waitForGroupGone(m_pid);
        m_pid = -1;
    }
    stderrText();
    if (m_out >= 0)
        close(m_out);
    if (m_err >= 0)
        close(m_err);
    m_out = m_err = -1;
}

int PeerProcess::freePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
    close(fd);
    return ntohs(sa.sin_port);
}

std::string PeerProcess::fixture(const std::string &name) { return std::string(ZD_FIXTURE_DIR) + "/net/" + name; }

std::string PeerProcess::findProgram(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::string dirs = std::string(path ? path : "") + ":/usr/sbin:/sbin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string full = dir + "/" + name;
        if (!dir.empty() && access(full.c_str(), X_OK) == 0)
            return full;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return {};
}

std::vector<std::string> tcpPeer(const std::string &mode, const std::vector<std::string> &extra)
{
    std::vector<std::string> argv = {ZD_PYTHON, PeerProcess::fixture("tcp_peer.py"), mode};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
}
