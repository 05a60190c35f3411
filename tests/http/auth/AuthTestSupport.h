// Helpers of the authentication tests: hex and byte conversions, the peer
// scripts run through Python, and an owner of a reference-counted object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/log/ZdLogger.h"
#include "core/strings/XString.h"
#include "tests/support/Command.h"
#include "tests/support/TempDir.h"

namespace authtest {

using Bytes = std::vector<uint8_t>;

Bytes fromHex(const std::string &hex);
std::string toHex(const uint8_t *p, size_t n);
inline std::string toHex(const Bytes &b) { return toHex(b.data(), b.size()); }
std::string toHex(const DataBuffer &db);
DataBuffer toDb(const Bytes &b);
inline DataBuffer hexDb(const std::string &hex) { return toDb(fromHex(hex)); }

// Standard base64 of bytes, and the bytes of a base64 text.
std::string base64Of(const DataBuffer &db);
DataBuffer fromBase64(const std::string &text);

// Everything the log has kept, as text.
std::string logText(_zdLogger &log);

// Runs a script of tests/fixtures/http with /usr/bin/python3 and the quoted arguments.
std::string runFixture(const std::string &script, const std::vector<std::string> &args, int *exitCode = nullptr);
// A Python module importable by /usr/bin/python3.
bool havePythonModule(const char *name);
// A program found on the PATH (or in /usr/sbin).
bool haveProgram(const char *name);
using zdtest::shellQuote;

// The value of "key": in a flat JSON object of strings, numbers or booleans ("" when absent).
std::string jsonField(const std::string &json, const std::string &key);

// A peer server script of tests/fixtures/http run in the background: it is
// started as "script mode PORT_FILE args...", writes its port into the file
// and stops by itself; the destructor ends it if it still runs.
class BackgroundFixture {
public:
    BackgroundFixture();
    ~BackgroundFixture();
    BackgroundFixture(const BackgroundFixture &) = delete;
    BackgroundFixture &operator=(const BackgroundFixture &) = delete;

    // False when it did not announce a port within 15 seconds.
    bool start(const std::string &script, const std::string &mode, const std::vector<std::string> &args);
    int port() const { return m_port; }
    // A path in the fixture's own temporary folder.
    std::string path(const std::string &name) const { return m_dir.file(name); }
    // Waits up to the given seconds for it to end; its exit code, or -1.
    int wait(int seconds);
    // Sends it SIGTERM and waits as wait() does.
    int stop(int seconds);

private:
    int m_pid = -1;
    int m_port = 0;
    zdtest::TempDir m_dir;
};

// A TCP connection to 127.0.0.1:port with a 20-second receive limit; -1 on failure.
int connectLoopback(int port);
bool sendLine(int fd, const std::string &line);
// One line without its line end; false at the end of the stream.
bool readLine(int fd, std::string &line);

// One HTTP/1.0 GET to 127.0.0.1 with an optional Authorization value; the
// status code (0 on failure) and the first WWW-Authenticate value.
struct HttpReply {
    int status = 0;
    std::string wwwAuthenticate;
};
HttpReply httpGet(int port, const std::string &path, const std::string &authorization = "");

// Releases one reference at the end of the scope.
template <typename T>
class Ref {
public:
    explicit Ref(T *obj) : m_obj(obj) {}
    ~Ref()
    {
        if (m_obj)
            m_obj->release();
    }
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
    T *operator->() const { return m_obj; }
    T &operator*() const { return *m_obj; }
    T *get() const { return m_obj; }

private:
    T *m_obj;
};

} // namespace authtest
