// Helpers of the authentication tests: hex and byte conversions, the peer
// scripts run through Python, and an owner of a reference-counted object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/strings/XString.h"

namespace authtest {

using Bytes = std::vector<uint8_t>;

Bytes fromHex(const std::string &hex);
std::string toHex(const uint8_t *p, size_t n);
inline std::string toHex(const Bytes &b) { return toHex(b.data(), b.size()); }
std::string toHex(const DataBuffer &db);
DataBuffer toDb(const Bytes &b);
inline DataBuffer hexDb(const std::string &hex) { return toDb(fromHex(hex)); }

// Runs a shell command and returns its standard output; exitCode receives its status.
std::string runCommand(const std::string &command, int *exitCode = nullptr);
// Runs a script of tests/fixtures/http with /usr/bin/python3 and the quoted arguments.
std::string runFixture(const std::string &script, const std::vector<std::string> &args, int *exitCode = nullptr);
// A Python module importable by /usr/bin/python3.
bool havePythonModule(const char *name);
// A program found on the PATH (or in /usr/sbin).
bool haveProgram(const char *name);
// A single-quoted shell word.
std::string shellQuote(const std::string &s);
// A fresh private temporary folder.
std::string makeTempDir();
void removeTree(const std::string &dir);

// The value of "key": in a flat JSON object of strings, numbers or booleans ("" when absent).
std::string jsonField(const std::string &json, const std::string &key);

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
