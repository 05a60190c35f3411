// The host-key check of a transport, failing closed: the key the server
// proved it holds must be the expected one, or one the known-hosts store
// holds for the host ("strict"), or, under "accept-new", a first key for a
// host the store does not know, which is then added. Every re-key must
// present the key accepted at set-up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/strings/StringBuffer.h"

class LogBase;

class SshHostKeyPolicy {
public:
    SshHostKeyPolicy() = default;
    virtual ~SshHostKeyPolicy() = default;

    // Empty: the default file, ssh/known_hosts in the crypto directory.
    bool setKnownHostsFile(const char *path) { return m_knownHostsFile.setString(path); }
    const StringBuffer &knownHostsFile() const { return m_knownHostsFile; }
    // "SHA256:<base64>" or the "<type> <bits> <md5 hex>" of the fingerprint property (or its hex part alone).
    bool setExpectedHostKey(const char *fingerprint);
    const StringBuffer &expectedHostKey() const { return m_expected; }
    // "strict" or "accept-new"; false (unchanged) for another text.
    bool setPolicy(const char *name);
    const char *policyName() const { return m_acceptNew ? "accept-new" : "strict"; }

    // The known-hosts file in force.
    void knownHostsPath(StringBuffer &out) const;
    // Decides on the verified key of an exchange. A failure logs an error
    // naming host, port, key type and SHA-256 fingerprint.
    bool check(const char *host, uint32_t port, const DataBuffer &blob, bool rekey, LogBase &log);
    void forgetAcceptedKey() { m_accepted.clearData(); }
    // The key types to ask the server for first: that of the key accepted at
    // set-up, else those the store holds for the host; none with an expected key.
    std::vector<std::string> knownKeyTypes(const char *host, uint32_t port, LogBase &log) const;

private:
    bool matchesExpected(const DataBuffer &blob) const;
    bool checkStore(const char *host, uint32_t port, const DataBuffer &blob, const StringBuffer &keyType,
                    LogBase &log);

    StringBuffer m_knownHostsFile;
    StringBuffer m_expected;
    bool m_acceptNew = false;
    DataBuffer m_accepted;
};
