// A store of known host keys in the line format of OpenSSH's known_hosts:
// "[marker] hosts keytype base64-key [comment]", host patterns with '*',
// '?' and '!', "[host]:port" for ports other than 22, hashed hosts
// ("|1|salt|hash"), "@revoked" keys; "@cert-authority" lines are skipped.
// Host names match without regard to case.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/buffers/DataBuffer.h"

class LogBase;

class SshKnownHosts {
public:
    enum class Match { Unknown, Known, Changed, OtherTypesOnly, Revoked };

    SshKnownHosts() = default;
    virtual ~SshKnownHosts() = default;

    // A missing file is an empty store; an unreadable one fails.
    bool loadFile(const char *path, LogBase &log);
    void loadText(const char *text, uint32_t n, LogBase &log);
    // Known: a line for the host holds this key. Changed: lines for the host
    // hold other keys only, one of them of this key's type. OtherTypesOnly:
    // the host's lines hold keys of other types only. Revoked: the key is on
    // a matching "@revoked" line.
    Match lookup(const char *host, uint32_t port, const DataBuffer &blob) const;
    // The key types of the host's lines that are not revoked, each once, in file order.
    std::vector<std::string> keyTypes(const char *host, uint32_t port) const;
    uint32_t size() const { return static_cast<uint32_t>(m_entries.size()); }

    // "host" for port 22, else "[host]:port".
    static std::string hostField(const char *host, uint32_t port);
    // The line that records the key for the host (no line break).
    static std::string entryLine(const char *host, uint32_t port, const DataBuffer &blob, const char *keyType);
    // Adds the line to the file under its advisory lock, replacing the file
    // whole, so that readers never see half a line.
    static bool appendEntry(const char *path, const std::string &line, LogBase &log);

private:
    struct Entry {
        bool revoked = false;
        std::string hosts;
        DataBuffer blob;
        std::string keyType; // from the blob
    };
    bool parseLine(const std::string &line, LogBase &log);
    static bool hostsMatch(const std::string &patterns, const std::string &name);

    std::vector<Entry> m_entries;
};
