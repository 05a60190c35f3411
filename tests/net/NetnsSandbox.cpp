#include "tests/net/NetnsSandbox.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/net/PeerProcess.h"
#include "tests/net/ProxyPeers.h"

namespace {

void writeAll(int fd, const std::string &s)
{
    size_t off = 0;
    while (off < s.size()) {
        const ssize_t w = write(fd, s.data() + off, s.size() - off);
        if (w <= 0)
            return;
        off += static_cast<size_t>(w);
    }
}

std::string readAll(int fd, int timeoutMs)
{
    std::string out;
    char buf[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            break;
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

bool loopbackUp()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
    ifr.ifr_flags |= IFF_UP;
    ok = ok && ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
    close(fd);
    return ok;
}

// In the child: the namespaces, the files, the stub; "" when all is in place.
std::string enterSandbox(const TempDir &dir, const std::string &hosts, const std::vector<std::string> &dnsArgs,
                         PeerProcess &stub)
{
    if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0)
        return std::string("unshare: ") + std::strerror(errno);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("private mounts: ") + std::strerror(errno);
    const std::string resolv = dir.file("resolv.conf", "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n");
    const std::string hostsFile = dir.file("hosts", hosts);
    if (mount(resolv.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0 ||
        mount(hostsFile.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0)
        return std::string("bind mounts: ") + std::strerror(errno);
    if (!loopbackUp())
        return "cannot bring up lo";
    std::vector<std::string> argv = {ZD_PYTHON, PeerProcess::fixture("dns_stub.py"), "--log", dir.path() + "/queries"};
    argv.insert(argv.end(), dnsArgs.begin(), dnsArgs.end());
    if (!stub.start(argv))
        return "cannot start the DNS stub";
    if (stub.readPort() != 53)
        return "the DNS stub did not come up: " + stub.stderrText();
    return "";
}

} // namespace

NetnsResult runInNetns(const std::string &hosts, const std::vector<std::string> &dnsArgs,
                       const std::function<std::string()> &body)
{
    NetnsResult result;
    TempDir dir;
    int pipeFd[2];
    if (pipe(pipeFd) != 0) {
        result.error = "pipe";
        return result;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFd[0]);
        PeerProcess stub;
        const std::string err = enterSandbox(dir, hosts, dnsArgs, stub);
        writeAll(pipeFd[1], err.empty() ? "R" + body() : "E" + err);
        stub.stop();
        close(pipeFd[1]);
        _exit(0);
    }
    close(pipeFd[1]);
    const std::string got = readAll(pipeFd[0], 60000);
    close(pipeFd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got.empty()) {
        result.error = "the sandbox child ended without a result";
    } else if (got[0] == 'E') {
        result.error = got.substr(1);
    } else {
        result.ran = true;
        result.output = got.substr(1);
    }
    result.queries = TempDir::read(dir.path() + "/queries");
    return result;
}
