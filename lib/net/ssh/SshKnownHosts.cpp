// Reading, matching and extending a known-hosts store.
#include "net/ssh/SshKnownHosts.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "core/log/LogBase.h"
#include "core/platform/ByteOrder.h"
#include "core/strings/StringBuffer.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/mac/Hmac.h"
#include "net/ssh/SshHostKeySignature.h"
#include "os/fs/FileReplace.h"

namespace {

// Splits at runs of spaces and tabs, so repeated or leading blanks give no empty fields. Each
// string returned has at least one character, which parseLine relies on when it reads f[0][0].
std::vector<std::string> fields(const std::string &line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

// An empty text, a decoding failure and an empty result all count as failure.
bool decodeBase64(const std::string &text, DataBuffer &out)
{
    out.clearData();
    return !text.empty() && out.appendEncoded(text.c_str(), "base64") && !out.isEmpty();
}

// "|1|salt|hash": the HMAC-SHA1 of the host field keyed with the salt.
bool hashedMatch(const std::string &pattern, const std::string &name)
{
    // The search starts behind "|1|" and finds the bar between salt and hash.
    const size_t bar = pattern.find('|', 3);
    if (pattern.compare(0, 3, "|1|") != 0 || bar == std::string::npos)
        return false;
    DataBuffer salt, hash;
    // A SHA-1 HMAC has 20 bytes, and the comparison below reads that many from the decoded hash.
    if (!decodeBase64(pattern.substr(3, bar - 3), salt) || !decodeBase64(pattern.substr(bar + 1), hash) ||
        hash.getSize() != 20)
        return false;
    unsigned char mac[20];
    if (!Hmac::doHMACRaw(name.data(), static_cast<uint32_t>(name.size()), salt.getData(),
                         static_cast<int>(salt.getSize()), kHashSha1, mac))
        return false;
    return zandrel::crypto::constantTimeEqual(mac, hash.getData(), 20);
}

// '*' any run of characters, '?' one character; nothing else is special,
// so "[host]:port" stands for itself.
bool wildcardMatch(const char *p, const char *s)
{
    // Remembers only the last star. On a mismatch that star takes one more character and matching
    // resumes behind it. For "*.com" and "a.b.com" the first dot matches, "c" fails against "b",
    // and the star grows to "a.b" before the rest fits.
    const char *star = nullptr, *resume = nullptr;
    while (*s) {
        if (*p == '*') {
            star = p++;
            resume = s;
        } else if (*p == '?' || *p == *s) {
            ++p;
            ++s;
        } else if (star) {
            p = star + 1;
            s = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up, so only stars, which can match nothing, may remain in the pattern.
    while (*p == '*')
        ++p;
    return *p == 0;
}

} // namespace

// Builds the name under which a host is stored and looked up, with ASCII letters in lower case.
// Port 22 gives "host.example", port 2222 gives "[host.example]:2222". A null host counts as
// empty.
std::string SshKnownHosts::hostField(const char *host, uint32_t port)
{
    std::string h(host ? host : "");
    for (char &c : h)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return port == 22 ? h : "[" + h + "]:" + std::to_string(port);
}

// A negated pattern that matches rules the host out whatever else matches.
bool SshKnownHosts::hostsMatch(const std::string &patterns, const std::string &name)
{
    if (patterns.compare(0, 3, "|1|") == 0)
        return hashedMatch(patterns, name);
    bool matched = false;
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = patterns.find(',', start);
        if (end == std::string::npos)
            end = patterns.size();
        std::string p = patterns.substr(start, end - start);
        const bool negated = !p.empty() && p[0] == '!';
        if (negated)
            p.erase(0, 1);
        for (char &c : p)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        // A match does not end the loop, because a later negated pattern can still overrule it.
        // With "*.example.org,!old.example.org" the name old.example.org first sets matched and
        // then returns false.
        if (!p.empty() && wildcardMatch(p.c_str(), name.c_str())) {
            if (negated)
                return false;
            matched = true;
        }
        start = end + 1;
    }
    return matched;
}

// Returns true for a line that was stored or deliberately passed over, false only for a malformed
// one, which loadText reports before going on.
bool SshKnownHosts::parseLine(const std::string &line, LogBase &log)
{
    std::vector<std::string> f = fields(line);
    if (f.empty() || f[0][0] == '#')
        return true;
    Entry e;
    if (f[0][0] == '@') {
        if (f[0] == "@cert-authority") {
            log.logInfo("Skipping a @cert-authority line of the known hosts file.");
            return true;
        }
        if (f[0] != "@revoked")
            return false;
        e.revoked = true;
        // With the marker removed, hosts, type and key are at 0, 1 and 2 for both kinds of line.
        f.erase(f.begin());
    }
    StringBuffer type;
    if (f.size() < 3 || !decodeBase64(f[2], e.blob) || !SshHostKeySignature::blobKeyType(e.blob, type))
        return false;
    e.hosts = f[0];
    // The type comes from the key blob itself, not from the second field of the line.
    e.keyType = type.getString();
    m_entries.push_back(std::move(e));
    return true;
}

void SshKnownHosts::loadText(const char *text, uint32_t n, LogBase &log)
{
    uint32_t lineNo = 0;
    std::string line;
    // Running to i == n handles a last line without a newline; text[n] itself is not read. After a
    // final newline this gives one more empty line, which parseLine accepts.
    for (uint32_t i = 0; i <= n; ++i) {
        if (i < n && text[i] != '\n') {
            if (text[i] != '\r')
                line += text[i];
            continue;
        }
        ++lineNo;
        if (!parseLine(line, log)) {
            log.logInfo("Skipping a malformed line of the known hosts file.");
            log.logDataLong("lineNumber", static_cast<int32_t>(lineNo));
        }
        line.clear();
    }
}

bool SshKnownHosts::loadFile(const char *path, LogBase &log)
{
    // Cleared first, so after a failure the store is empty rather than holding the entries of an
    // earlier load.
    m_entries.clear();
    struct stat st;
    if (::stat(path, &st) != 0) {
        // A file that does not exist yet counts as an empty store.
        if (errno == ENOENT)
            return true;
        log.logError("Failed to read the known hosts file.");
        log.logData("knownHostsFile", path);
        return false;
    }
    DataBuffer data;
    if (st.st_size > 0 && !data.loadFile(path, &log)) {
        log.logError("Failed to read the known hosts file.");
        log.logData("knownHostsFile", path);
        return false;
    }
    loadText(reinterpret_cast<const char *>(data.getData()), data.getSize(), log);
    return true;
}

SshKnownHosts::Match SshKnownHosts::lookup(const char *host, uint32_t port, const DataBuffer &blob) const
{
    const std::string name = hostField(host, port);
    StringBuffer type;
    SshHostKeySignature::blobKeyType(blob, type);
    bool known = false, other = false, otherOfType = false;
    // Runs through all entries without stopping at a match, since a later line may revoke the same
    // key. A revoked entry counts only for its own key and does not make the host known.
    for (const Entry &e : m_entries) {
        if (!hostsMatch(e.hosts, name))
            continue;
        const bool same = e.blob.equals(blob);
        if (e.revoked) {
            if (same)
                return Match::Revoked;
            continue;
        }
        known = known || same;
        other = other || !same;
        otherOfType = otherOfType || (!same && e.keyType == type.getString());
    }
    if (known)
        return Match::Known;
    // Changed means that the host has a different key of the same type. If only keys of other
    // types are stored, say Ed25519 when an RSA key is offered, the result is OtherTypesOnly.
    return otherOfType ? Match::Changed : other ? Match::OtherTypesOnly : Match::Unknown;
}

// Lists the types of the host's keys that are not revoked, in file order and without duplicates.
std::vector<std::string> SshKnownHosts::keyTypes(const char *host, uint32_t port) const
{
    const std::string name = hostField(host, port);
    std::vector<std::string> types;
    for (const Entry &e : m_entries)
        if (!e.revoked && hostsMatch(e.hosts, name) &&
            std::find(types.begin(), types.end(), e.keyType) == types.end())
            types.push_back(e.keyType);
    return types;
}

// The line has no newline at its end; appendEntry adds it.
std::string SshKnownHosts::entryLine(const char *host, uint32_t port, const DataBuffer &blob, const char *keyType)
{
    StringBuffer key;
    key.appendBase64(blob.getData(), blob.getSize());
    return hostField(host, port) + " " + keyType + " " + key.getString();
}

bool SshKnownHosts::appendEntry(const char *path, const std::string &line, LogBase &log)
{
    // The lock is a separate file because the known-hosts file itself is replaced below. It is
    // held from before the read until after the write, so two writers using it cannot drop each
    // other's entry.
    const std::string lockPath = std::string(path) + ".lock";
    AdvisoryFileLock lock;
    if (!lock.acquire(lockPath.c_str(), log)) {
        log.logError("Failed to lock the known hosts file.");
        return false;
    }
    DataBuffer data;
    LogNull quiet;
    if (!data.loadFile(path, &quiet))
        data.clearData();
    // Without this the new entry would run on from a last line that has no newline, and spoil
    // both.
    if (!data.isEmpty() && data.lastByte() != '\n')
        data.appendChar('\n');
    data.append(line.data(), static_cast<uint32_t>(line.size()));
    data.appendChar('\n');
    if (!replaceFileContents(path, nullptr, 0, data.getData(), data.getSize(), log)) {
        log.logError("Failed to write the known hosts file.");
        return false;
    }
    return true;
}
