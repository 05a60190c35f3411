// Helpers of the PKI tests: hex, temporary files, peers run through a shell,
// and Asn1 trees from hex.
#pragma once

#include "tests/support/Command.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "tests/crypto/CryptoTestUtil.h"

namespace pkitest {

using cryptotest::Bytes;
using cryptotest::fromHex;
using cryptotest::toHex;

inline std::string hexOf(const DataBuffer &db) { return toHex(db.getData(), db.getSize()); }

inline std::string tempPath(const std::string &suffix)
{
    char path[] = "/tmp/zdpkiXXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0)
        close(fd);
    std::remove(path);
    return std::string(path) + suffix;
}

inline std::string writeFile(const std::string &path, const Bytes &data)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(data.data()), std::streamsize(data.size()));
    return path;
}

// The caller removes the file.
inline std::string writeTemp(const Bytes &data, const std::string &suffix) { return writeFile(tempPath(suffix), data); }

inline Bytes readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline DataBuffer fileBytes(const std::string &path)
{
    const Bytes b = readFile(path);
    DataBuffer d;
    d.append(b.data(), uint32_t(b.size()));
    return d;
}

// Runs a shell command; the exit status and standard output.
// The exit status of a shell command, its standard output in out.
inline int shell(const std::string &command, std::string *out = nullptr)
{
    const zdtest::CommandResult r = zdtest::runCommand(command);
    if (out)
        *out = r.out;
    return r.status;
}

inline bool havePeer(const char *program)
{
    return shell(std::string("command -v ") + program + " >/dev/null 2>&1") == 0;
}

// A fixture folder under the build tree made by a generator script (given the
// folder), shared by every test process under a lock; list.txt, written last,
// marks a complete folder. Empty, with the generator's output in failure, when
// it cannot be made.
inline std::string madeFixtureDir(const std::string &name, const std::string &script, std::string &failure)
{
    const std::string d = std::string(ZD_BINARY_DIR) + "/" + name;
    const std::string s = std::string(ZD_SOURCE_DIR) + "/" + script;
    // Made anew when the script or the steps it sources have changed since.
    const std::string steps = std::string(ZD_SOURCE_DIR) + "/tests/pki/fixture_steps.sh";
    const std::string list = d + "/list.txt";
    const std::string cmd = "mkdir -p " + d + " && flock " + d + "/.lock sh -c 'test " + list + " -nt " + s + " -a " +
                            list + " -nt " + steps + " || sh " + s + " " + d + "' 2>&1";
    return shell(cmd, &failure) == 0 ? d : std::string();
}

// A log that keeps every line, for checking messages.
class RecordingLog : public LogBase {
public:
    bool logError(const char *text) override { return keep("E:", text); }
    bool logInfo(const char *text) override { return keep("I:", text); }
    bool logData(const char *tag, const char *value) override
    {
        return keep("D:", (std::string(tag) + "=" + value).c_str());
    }
    bool has(const std::string &line) const
    {
        return m_text.find(line) != std::string::npos;
    }
    std::string m_text;

private:
    bool keep(const char *kind, const char *text)
    {
        m_text += std::string(kind) + text + "\n";
        return true;
    }
};

// The DER of every certificate of a PEM bundle (the system CA bundle by default).
inline std::vector<Bytes> pemCertificates(const std::string &path = "/etc/ssl/certs/ca-certificates.crt")
{
    std::ifstream in(path);
    std::vector<Bytes> out;
    std::string line, b64;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "-----BEGIN CERTIFICATE-----") {
            inside = true;
            b64.clear();
        } else if (line == "-----END CERTIFICATE-----" && inside) {
            inside = false;
            DataBuffer db;
            db.appendEncoded(b64.c_str(), "base64");
            out.emplace_back(db.getData(), db.getData() + db.getSize());
        } else if (inside) {
            b64 += line;
        }
    }
    return out;
}

} // namespace pkitest

#define PKI_REQUIRE_PEER(program)                                                                                \
    ASSERT_TRUE(pkitest::havePeer(program)) << "peer '" << program << "' not found: run tools/setup-debian.sh"
