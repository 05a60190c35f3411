/*
 * Runs a private OpenSSH server for one test and gives the test what it needs to connect: the
 * port, the log, host key fingerprints and user keys. start() prepares the account, host keys and
 * config, has sshd check that config, then launches it and hands its stderr to a drain thread.
 * From then on the thread and log() share the process's stderr under m_logLock, and waitForLog()
 * polls through log(). stop() ends the thread before the process. Host key files are named "host_"
 * plus the key type, which is how fingerprint() and knownHostsLine() find them again.
 */
#include "tests/net/ssh/SshdPeer.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "pki/keys/ZdPublicKey.h"
#include "tests/support/Command.h"
#include "tests/support/PeerAbilities.h"

namespace {

// OpenSSH's words on the first algorithm of the config lines it does not list;
// can when it lists them all.
zdtest::PeerAbility opensshLacks(const std::vector<std::string> &config)
{
    for (const std::string &line : config) {
        std::istringstream words(line);
        // A line of one word leaves names empty, and the list loop below then runs zero times, so
        // such a line asks for nothing.
        std::string option, names;
        words >> option >> names;
        if (option != "KexAlgorithms" && option != "Ciphers" && option != "MACs" && option != "HostKeyAlgorithms" &&
            option != "PubkeyAcceptedAlgorithms")
            continue;
        // "+names" and "^names" add to sshd's defaults; "-names" only takes away, which any build can.
        if (!names.empty() && (names[0] == '+' || names[0] == '^'))
            names.erase(0, 1);
        else if (!names.empty() && names[0] == '-')
            continue;
        std::istringstream list(names);
        // "Ciphers +a,b" has become "a,b" here: a is asked first, then b, and the first one
        // lacking ends the search.
        for (std::string name; std::getline(list, name, ',');) {
            zdtest::PeerAbility openssh = zdtest::opensshAlgorithm(option, name);
            if (!openssh.can)
                return openssh;
        }
    }
    return {true, {}};
}


using zdtest::runCommand;
using zdtest::shellQuote;

// The test account, made once per process; its password only is set, never root's.
std::string ensureTestAccount()
{
    static std::once_flag once;
    // Static like the flag, because a failure must outlive the one run of the lambda: later calls
    // skip it and return the same error without a retry.
    static std::string error;
    std::call_once(once, [] {
        const std::string user = SshdPeer::kUser;
        // id is asked again after a failed useradd, since the account may have appeared in
        // between, for instance from a test process running in parallel.
        if (!runCommand("id -u " + user, {}, zdtest::Stderr::Drop).ok() &&
            !runCommand("useradd -M -d /nonexistent -s /bin/sh " + user, {}, zdtest::Stderr::Merge).ok() &&
            !runCommand("id -u " + user, {}, zdtest::Stderr::Drop).ok()) {
            error = "cannot create the test account " + user + " (useradd)";
            return;
        }
        // chpasswd reads "user:password" lines from its input. It runs for an account that already
        // existed too, so the password is the expected one.
        if (!runCommand("chpasswd", user + ":" + SshdPeer::kPassword + "\n", zdtest::Stderr::Merge).ok())
            error = "cannot set the test account's password (chpasswd)";
    });
    return error;
}

} // namespace

std::string SshdPeer::start(const std::vector<std::string> &keyTypes, const std::vector<std::string> &config, int port)
{
    const std::string sshd = PeerProcess::findProgram("sshd");
    if (sshd.empty())
        return "sshd is not installed (openssh-server, tools/setup-debian.sh)";
    if (std::string e = ensureTestAccount(); !e.empty())
        return e;
    std::error_code made;
    // A folder that already exists is no error here; made is set only when the folder cannot be
    // had.
    std::filesystem::create_directories("/run/sshd", made);
    if (made)
        return "cannot make sshd's privilege separation folder /run/sshd: " + made.message();
    // sshd takes the first value of a keyword: the row's lines come first.
    std::string cfg;
    for (const std::string &line : config)
        cfg += line + "\n";
    // The port is left out because -p gives it below, so a retry on another port can reuse this
    // file. StrictModes is off because sshd would otherwise judge the owner and modes of the
    // temporary folder holding authorized_keys.
    cfg += "ListenAddress 127.0.0.1\nPidFile none\nUsePAM yes\nKbdInteractiveAuthentication yes\n"
                      "PasswordAuthentication yes\nAllowTcpForwarding yes\nLogLevel DEBUG1\nStrictModes no\nCompression no\n"
                      "AuthorizedKeysFile " +
                      m_dir.file("authorized_keys") + "\n";
    for (const std::string &type : keyTypes) {
        // The file keeps the full type, so "ecdsa" and "ecdsa384" can stand side by side. For
        // ssh-keygen "ecdsa384" is split into "ecdsa -b 384", while plain "ecdsa" passes
        // unchanged.
        const std::string key = m_dir.file("host_" + type);
        // "ecdsa384" and "ecdsa521" are ECDSA keys of those curve sizes.
        const std::string keygenType =
            type.rfind("ecdsa", 0) == 0 && type.size() > 5 ? "ecdsa -b " + type.substr(5) : type;
        const zdtest::CommandResult r =
            runCommand("ssh-keygen -q -N '' -t " + keygenType + " -f " + shellQuote(key), {}, zdtest::Stderr::Merge);
        if (!r.ok())
            return "ssh-keygen failed for " + type + ": " + r.out;
        cfg += "HostKey " + key + "\n";
    }
    // sshd reads the authorized keys as the test user.
    std::filesystem::permissions(m_dir.path(), std::filesystem::perms(0755));
    const std::string cfgPath = m_dir.file("sshd_config");
    // The unnamed stream closes at the end of this statement, so the file is complete before sshd
    // reads it.
    std::ofstream(cfgPath) << cfg;
    const zdtest::CommandResult check = runCommand(sshd + " -t -f " + shellQuote(cfgPath), {}, zdtest::Stderr::Merge);
    if (!check.ok())
        return "sshd -t refused the config: " + check.out;
    // A free port can be taken by another test before sshd binds it: then another one.
    for (int attempt = 0;; ++attempt) {
        m_port = port ? port : PeerProcess::freePort();
        // -D keeps sshd in the foreground, so m_proc holds the server itself and not a parent that
        // exits; -e sends the log to stderr, where the waits look for it.
        if (!m_proc.start({sshd, "-D", "-e", "-f", cfgPath, "-p", std::to_string(m_port)}))
            return "sshd did not start";
        // A port given by the caller is neither probed nor replaced. Free ports get up to five
        // tries, attempts 0 to 4; the fifth leaves the loop unprobed and the wait at the end of
        // start() decides.
        if (port || attempt == 4 || waitForListening())
            break;
        m_proc.stop();
    }
    // Started only after the retry loop, because waitForListening() reads m_proc without the lock.
    m_drain = std::thread([this] {
        while (!m_stopDrain) {
            {
                // The inner braces release the lock before the sleep, so log() can get in between
                // two reads.
                std::lock_guard<std::mutex> guard(m_logLock);
                m_proc.stderrText();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    if (!waitForLog("Server listening on 127.0.0.1 port " + std::to_string(m_port)))
        return "sshd is not listening: " + log();
    return {};
}

void SshdPeer::stop()
{
    // The thread calls into m_proc, so it is joined before the process is stopped. joinable() is
    // false when start() returned early or stop() has already run, which makes the destructor's
    // call harmless then.
    m_stopDrain = true;
    if (m_drain.joinable())
        m_drain.join();
    m_proc.stop();
}

std::string SshdPeer::log()
{
    std::lock_guard<std::mutex> guard(m_logLock);
    return m_proc.stderrText();
}

// Before the drain thread runs: sshd either listens or gives up on its port.
bool SshdPeer::waitForListening()
{
    const std::string listening = "Server listening on 127.0.0.1 port " + std::to_string(m_port);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        const std::string text = m_proc.stderrText();
        if (text.find(listening) != std::string::npos)
            return true;
        // Giving up at once on these words spares the retry loop the full 5 s wait.
        if (text.find("Cannot bind any address") != std::string::npos ||
            text.find("Address already in use") != std::string::npos)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool SshdPeer::waitForLog(const std::string &text)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The whole log is searched, so text written before the call counts too.
    while (log().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string SshdPeer::fingerprint(const std::string &keyType, const std::string &hash)
{
    const std::string out =
        zdtest::mustRun("ssh-keygen -l -E " + hash + " -f " + shellQuote(m_dir.file("host_" + keyType + ".pub")));
    // ssh-keygen prints "256 SHA256:abc comment (ED25519)"; the second word lies between the
    // spaces at a = 3 and b = 14, giving substr(4, 10).
    const size_t a = out.find(' ');
    const size_t b = out.find(' ', a + 1);
    return out.substr(a + 1, b - a - 1);
}

std::string SshdPeer::knownHostsLine(const std::string &keyType)
{
    std::ifstream in(m_dir.file("host_" + keyType + ".pub"));
    std::string type, key;
    in >> type >> key;
    // known_hosts writes a host on a port other than 22 as "[host]:port". The comment that ends
    // the .pub line is dropped.
    return "[127.0.0.1]:" + std::to_string(m_port) + " " + type + " " + key;
}

bool SshdPeer::addUserKey(const std::string &type, _zdPublicKey &key, const std::string &format)
{
    const std::string path = userKeyFile(type, format);
    zdtest::mustRun("ssh-keygen -q -N '' -m " + format + " -t " + type + " -f " + path);
    // Appending keeps the keys added before. sshd reads this file at login, so a running server
    // needs no restart.
    zdtest::mustRun("cat " + path + ".pub >> " + file("authorized_keys"));
    return loadKeyFile(path, key);
}

bool SshdPeer::loadKeyFile(const std::string &path, _zdPublicKey &key)
{
    std::ifstream in(path);
    std::string line, body;
    // Joins the lines between the BEGIN and END marks into one base64 text. This suits unencrypted
    // PEM and PKCS#8, whose body is plain DER.
    while (std::getline(in, line))
        if (line.rfind("-----", 0) != 0)
            body += line;
    DataBuffer der;
    der.appendEncoded(body.c_str(), "base64");
    LogNull log;
    return key.loadAnyDer(der, log);
}

bool sshdRowRuns(zdtest::PeerRows &table, const std::string &row, const std::vector<std::string> &config)
{
    return table.runs(row, opensshLacks(config));
}
