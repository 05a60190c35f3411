#pragma once
// One OpenSSH server for one test row: host keys made for the run with
// ssh-keygen, a config that allows what the row names (checked with
// "sshd -t"), listening on 127.0.0.1 at a port the test picks, with its
// DEBUG1 log on stderr read by a thread; stopped by its PID.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/net/PeerProcess.h"
#include "tests/support/PeerRows.h"
#include "tests/support/TempDir.h"

class _zdPublicKey;

// Whether this machine's OpenSSH has every algorithm that the sshd config
// lines of a row name (KexAlgorithms, Ciphers, MACs, HostKeyAlgorithms, and
// PubkeyAcceptedAlgorithms for the user keys sshd verifies; asked with
// ssh -Q). Records in table that the row runs, or that it is skipped with
// OpenSSH's words.
bool sshdRowRuns(zdtest::PeerRows &table, const std::string &row, const std::vector<std::string> &config);

class SshdPeer {
public:
    // The account the tests log in with (made once with useradd/chpasswd).
    static constexpr const char *kUser = "zdsshtest";
    static constexpr const char *kPassword = "Zd-ssh-Test-7q";

    // Key types: "ed25519", "ecdsa" (P-256), "ecdsa384", "ecdsa521", "rsa",
    // "dsa". The config lines stand before the fixture's own defaults, so
    // they win. An empty error means it runs.
    std::string start(const std::vector<std::string> &keyTypes, const std::vector<std::string> &config,
                      int port = 0);
    ~SshdPeer() { stop(); }
    void stop();
    int port() const { return m_port; }
    // Waits up to 5 s for the text to show in the log; the whole log.
    bool waitForLog(const std::string &text);
    std::string log();
    // "SHA256:..." and "MD5:..." as ssh-keygen -l prints them, and the
    // known-hosts line of the host key of that type.
    std::string fingerprint(const std::string &keyType, const std::string &hash = "sha256");
    std::string knownHostsLine(const std::string &keyType);
    std::string file(const std::string &name) const { return m_dir.file(name); }
    // A user key of the type ("rsa", "dsa", ...) made with ssh-keygen in the
    // format ("PEM" or "PKCS8") in userKeyFile(type, format), authorised in
    // this sshd and loaded into key.
    bool addUserKey(const std::string &type, _zdPublicKey &key, const std::string &format = "PEM");
    // A private key file as ssh-keygen writes it (PEM or PKCS#8), loaded into key.
    static bool loadKeyFile(const std::string &path, _zdPublicKey &key);
    std::string userKeyFile(const std::string &type, const std::string &format = "PEM") const
    {
        return file("user_" + type + "_" + format);
    }

private:
    bool waitForListening();

    zdtest::TempDir m_dir;
    PeerProcess m_proc;
    int m_port = 0;
    // sshd's DEBUG1 log is drained all the time: a full pipe would stop sshd.
    std::mutex m_logLock;
    std::thread m_drain;
    std::atomic<bool> m_stopDrain{false};
};
