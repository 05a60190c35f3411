/*
 * Gives the authentication tests their byte and text conversions, their Python peers and a small
 * loopback client. A peer runs either to its end through a shell command, with its output
 * returned, or in the background as a forked child that announces its port through a file. A test
 * then passes that port to connectLoopback or httpGet. The child's process id is the shared state
 * of start, wait, stop and the destructor: it is positive only while a child remains to be reaped,
 * and is set to -1 once waitpid has collected it.
 */
#include "tests/http/auth/AuthTestSupport.h"

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace authtest {

// Pairs up hex digits and skips every other character, so "0a:1B" gives the bytes 0A 1B. A last
// digit without a partner is dropped: "abc" gives only AB.
Bytes fromHex(const std::string &hex)
{
    Bytes out;
    int hi = -1;
    for (char c : hex) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            continue;
        if (hi < 0) {
            hi = v;
        } else {
            out.push_back(uint8_t(hi * 16 + v));
            hi = -1;
        }
    }
    return out;
}

std::string toHex(const uint8_t *p, size_t n)
{
    static const char *digits = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

std::string toHex(const DataBuffer &db) { return toHex(db.getData(), db.getSize()); }

DataBuffer toDb(const Bytes &b)
{
    DataBuffer db;
    db.append(b.data(), uint32_t(b.size()));
    return db;
}

std::string base64Of(const DataBuffer &db)
{
    StringBuffer sb;
    db.encodeDb("base64", sb);
    return sb.getString();
}

DataBuffer fromBase64(const std::string &text)
{
    DataBuffer db;
    db.appendEncoded(text.c_str(), "base64");
    return db;
}

std::string logText(_zdLogger &log)
{
    StringBuffer text;
    log.getText(text);
    return text.getString();
}

std::string runFixture(const std::string &script, const std::vector<std::string> &args, int *exitCode)
{
    // Only the arguments are quoted; the script name goes to the shell as it stands.
    std::string command = std::string(ZD_PYTHON) + " " + ZD_FIXTURE_DIR + "/http/" + script;
    for (const auto &a : args)
        command += " " + shellQuote(a);
    const zdtest::CommandResult r = zdtest::runCommand(command);
    if (exitCode)
        *exitCode = r.status;
    return r.out;
}

bool havePythonModule(const char *name)
{
    // The import itself is the test: Python exits with an error when it fails. The name is pasted
    // into the code, so it must be a plain module name.
    return zdtest::runCommand(std::string(ZD_PYTHON) + " -c 'import " + name + "'", {}, zdtest::Stderr::Drop).ok();
}

bool haveProgram(const char *name)
{
    return zdtest::runCommand(std::string("PATH=$PATH:/usr/sbin command -v ") + name + " >/dev/null 2>&1").ok();
}

std::string jsonField(const std::string &json, const std::string &key)
{
    // The colon must follow the key's closing quote directly, and the first match in the text
    // wins. In {"port": 8080} the spaces after the colon are skipped and the value ends at the
    // brace, giving "8080".
    const std::string marker = "\"" + key + "\":";
    size_t at = json.find(marker);
    if (at == std::string::npos)
        return {};
    at += marker.size();
    while (at < json.size() && json[at] == ' ')
        ++at;
    if (at < json.size() && json[at] == '"') {
        // The value ends at the next quote, even one behind a backslash.
        const size_t end = json.find('"', at + 1);
        return end == std::string::npos ? std::string() : json.substr(at + 1, end - at - 1);
    }
    size_t end = at;
    while (end < json.size() && json[end] != ',' && json[end] != '}')
        ++end;
    return json.substr(at, end - at);
}

BackgroundFixture::BackgroundFixture() = default;

BackgroundFixture::~BackgroundFixture()
{
    // stop() also returns -1 for a child that died from a signal, but then m_pid is already -1.
    // Testing m_pid again matters, since kill with -1 would signal every process this user may
    // reach.
    if (m_pid > 0) {
        // A peer that does not stop within five seconds is killed, so a
        // stuck child server can never hold the test.
        if (stop(5) == -1 && m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
}

bool BackgroundFixture::start(const std::string &script, const std::string &mode,
                              const std::vector<std::string> &args)
{
    const std::string portFile = path("port");
    std::vector<std::string> argv = {ZD_PYTHON, std::string(ZD_FIXTURE_DIR) + "/http/" + script, mode, portFile};
    argv.insert(argv.end(), args.begin(), args.end());
    m_pid = ::fork();
    if (m_pid == 0) {
        std::vector<char *> raw;
        for (auto &a : argv)
            raw.push_back(a.data());
        raw.push_back(nullptr);
        ::execv(raw[0], raw.data());
        ::_exit(127);
    }
    // 150 polls of 100 ms make the 15 seconds. If fork failed, m_pid is -1 and the loop is
    // skipped.
    for (int i = 0; i < 150 && m_pid > 0; ++i) {
        std::ifstream in(portFile);
        if (in >> m_port && m_port > 0)
            return true;
        // A child that ended before announcing a port, for example with 127 because execv failed,
        // is reaped here rather than waited for until the limit.
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            return false;
        }
        ::usleep(100000);
    }
    // After a timeout m_pid stays set, so the destructor still ends the child.
    return false;
}

int BackgroundFixture::stop(int seconds)
{
    if (m_pid > 0)
        ::kill(m_pid, SIGTERM);
    return wait(seconds);
}

int BackgroundFixture::wait(int seconds)
{
    // wait(5) makes up to 50 polls, 100 ms apart; wait(0) makes none and returns -1 even if the
    // child has ended.
    for (int i = 0; i < seconds * 10 && m_pid > 0; ++i) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // The exit code can be collected only once: a later wait() or stop() finds no child
            // and returns -1.
            m_pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        ::usleep(100000);
    }
    return -1;
}

int connectLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    // Without this limit a silent peer would block readLine and httpGet for good; with it, recv
    // fails after 20 seconds and their loops end.
    timeval limit{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendLine(int fd, const std::string &line)
{
    const std::string all = line + "\n";
    // MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE that would end the
    // test program. A partial send counts as failure too.
    return ::send(fd, all.data(), all.size(), MSG_NOSIGNAL) == ssize_t(all.size());
}

bool readLine(int fd, std::string &line)
{
    line.clear();
    char c;
    // Reading one byte at a time leaves everything after the newline in the socket for the next
    // call. A carriage return stays in the line, and on false the line holds what came before the
    // end.
    while (::recv(fd, &c, 1, 0) == 1) {
        if (c == '\n')
            return true;
        line += c;
    }
    return false;
}

HttpReply httpGet(int port, const std::string &path, const std::string &authorization)
{
    HttpReply reply;
    const int fd = connectLoopback(port);
    if (fd < 0)
        return reply;
    std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n";
    if (!authorization.empty())
        request += "Authorization: " + authorization + "\r\n";
    request += "\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string all;
    char buf[4096];
    ssize_t n;
    // The reply is taken to end when the peer closes the connection, so no Content-Length is read.
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0)
        all.append(buf, size_t(n));
    ::close(fd);
    // In "HTTP/1.1 401" the status starts at offset 9, after eight characters of version and a
    // space.
    if (all.rfind("HTTP/", 0) == 0 && all.size() > 12)
        reply.status = std::atoi(all.c_str() + 9);
    // The leading line break ties the match to the start of a header line; the match is
    // case-sensitive.
    const std::string field = "\r\nWWW-Authenticate:";
    const size_t at = all.find(field);
    if (at != std::string::npos) {
        const size_t start = all.find_first_not_of(' ', at + field.size());
        reply.wwwAuthenticate = all.substr(start, all.find("\r\n", start) - start);
    }
    return reply;
}

} // namespace authtest
