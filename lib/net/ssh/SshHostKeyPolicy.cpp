// The host-key decision: expected fingerprint, known-hosts store, policy.
#include "net/ssh/SshHostKeyPolicy.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/log/LogBase.h"
#include "net/ssh/SshHostKeySignature.h"
#include "net/ssh/SshKnownHosts.h"
#include "net/ssh/SshMessage.h"

namespace {

// $ZANDREL_CRYPTO_DIR, else $XDG_DATA_HOME/zandrel, else ~/.local/share/zandrel.
std::string cryptoDir()
{
    // A variable that is set but empty counts as unset.
    if (const char *d = std::getenv("ZANDREL_CRYPTO_DIR"); d && *d)
        return d;
    if (const char *d = std::getenv("XDG_DATA_HOME"); d && *d)
        return std::string(d) + "/zandrel";
    // Without HOME the path becomes relative to the working directory: "./.local/share/zandrel".
    const char *home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/zandrel";
}

// Writes a single error line with the reason, host, port, key type and SHA-256 fingerprint. It
// decides nothing; the callers must return false themselves.
void failure(const char *reason, const char *host, uint32_t port, const StringBuffer &keyType,
             const DataBuffer &blob, LogBase &log)
{
    StringBuffer text(reason);
    StringBuffer sha;
    SshMessage::sha256Fingerprint(blob, sha);
    text.append(" host=");
    text.append(host);
    text.append(" port=");
    text.appendUint32(port);
    text.append(" keyType=");
    text.append(keyType.getString());
    text.append(" fingerprint=");
    text.append(sha.getString());
    log.logError(text.getString());
}

// Known types this client supports were asked for first, yet not offered:
// the server is not the one known, or has dropped the known keys. Known
// types it does not support it cannot ask for at all.
void otherTypesOnly(const std::vector<std::string> &known, const char *host, uint32_t port,
                    const StringBuffer &keyType, const DataBuffer &blob, LogBase &log)
{
    log.logData("knownKeyTypes", SshMessage::joinNameList(known).c_str());
    std::vector<std::string> unsupported;
    for (const std::string &type : known)
        if (!SshHostKeySignature::isSupportedKeyType(type.c_str()))
            unsupported.push_back(type);
    if (unsupported.empty()) {
        failure("The host is known under other key types only, and the server offers none of them.", host, port,
                keyType, blob, log);
        return;
    }
    // Equal sizes mean that no known type is supported, so none could have been asked for. With
    // two known types of which one is unsupported, the second text applies.
    std::string reason = unsupported.size() == known.size()
                             ? "The host is known only under key types this client does not support: "
                             : "The host is known under other key types only: the server offers none of those "
                               "this client supports, and this client does not support: ";
    reason += SshMessage::joinNameList(unsupported) + ".";
    failure(reason.c_str(), host, port, keyType, blob, log);
}

} // namespace

bool SshHostKeyPolicy::setExpectedHostKey(const char *fingerprint)
{
    // A null or blank text leaves this empty, which makes check use the known-hosts store instead.
    m_expected.setString(fingerprint ? fingerprint : "");
    // matchesExpected takes what follows the last blank, so a trailing blank would leave it
    // nothing to compare.
    m_expected.trimWhitespace();
    return true;
}

bool SshHostKeyPolicy::setPolicy(const char *name)
{
    StringBuffer n(name ? name : "");
    n.trimWhitespace();
    // Blanks around the name and its case do not matter. A null name is treated as empty text and
    // is refused.
    if (n.equalsIgnoreCase("strict") || n.equalsIgnoreCase("accept-new")) {
        m_acceptNew = n.equalsIgnoreCase("accept-new");
        return true;
    }
    return false;
}

void SshHostKeyPolicy::knownHostsPath(StringBuffer &out) const
{
    out.clear();
    if (!m_knownHostsFile.isEmpty())
        out.append(m_knownHostsFile.getString());
    else
        out.append((cryptoDir() + "/ssh/known_hosts").c_str());
}

// "SHA256:..." compares exactly; the MD5 form compares its colon-hex part, ignoring case.
bool SshHostKeyPolicy::matchesExpected(const DataBuffer &blob) const
{
    StringBuffer sha;
    SshMessage::sha256Fingerprint(blob, sha);
    // Base64 distinguishes case, so this form must not be lowered.
    if (m_expected.beginsWith("SHA256:"))
        return m_expected.equals(sha.getString());
    StringBuffer md5;
    SshMessage::md5FingerprintHex(blob, md5);
    // From "ssh-rsa 2048 3f:0a:..." this leaves the part starting at "3f"; a text without a blank
    // is compared whole. The type and the bit count are not compared.
    const char *lastBlank = std::strrchr(m_expected.getString(), ' ');
    StringBuffer expectedHex(lastBlank ? lastBlank + 1 : m_expected.getString());
    // The computed hex is already in lower case, so lowering the expected side is enough.
    expectedHex.toLowerCase();
    return expectedHex.equals(md5.getString());
}

bool SshHostKeyPolicy::checkStore(const char *host, uint32_t port, const DataBuffer &blob,
                                  const StringBuffer &keyType, LogBase &log)
{
    StringBuffer path;
    knownHostsPath(path);
    log.logDataSb("knownHostsFile", path);
    SshKnownHosts store;
    // An unreadable store refuses the key under either policy, since it cannot be told whether the
    // host is known, changed or revoked.
    if (!store.loadFile(path.getString(), log)) {
        failure("The host key cannot be checked: the known hosts file is unreadable.", host, port, keyType, blob, log);
        return false;
    }
    // Only Unknown leaves the switch. A revoked key, a changed key or a host known under other
    // types is refused here, so accept-new cannot add a key for a host that already has one.
    switch (store.lookup(host, port, blob)) {
    case SshKnownHosts::Match::Known: log.logInfo("The host key is in the known hosts file."); return true;
    case SshKnownHosts::Match::Revoked: failure("The host key is revoked.", host, port, keyType, blob, log); return false;
    case SshKnownHosts::Match::Changed:
        failure("The host key differs from the one known for this host.", host, port, keyType, blob, log);
        return false;
    case SshKnownHosts::Match::OtherTypesOnly:
        otherTypesOnly(store.keyTypes(host, port), host, port, keyType, blob, log);
        return false;
    case SshKnownHosts::Match::Unknown: break;
    }
    if (!m_acceptNew) {
        failure("The host is not in the known hosts file.", host, port, keyType, blob, log);
        return false;
    }
    // Directories are made for the default path only; a file the user named must have its
    // directory already. The parent comes first because mkdir makes one level. The results are not
    // tested, as the directories often exist, and a real failure shows when the entry is appended.
    if (m_knownHostsFile.isEmpty()) {
        const std::string dir = cryptoDir();
        ::mkdir(dir.c_str(), 0700);
        ::mkdir((dir + "/ssh").c_str(), 0700);
    }
    // A key that cannot be recorded is refused, because the next connection would again meet an
    // unknown host.
    if (!SshKnownHosts::appendEntry(path.getString(),
                                    SshKnownHosts::entryLine(host, port, blob, keyType.getString()), log)) {
        failure("The new host key could not be recorded.", host, port, keyType, blob, log);
        return false;
    }
    log.logInfo("Added the new host key to the known hosts file.");
    return true;
}

// Gives the caller an order of preference, not a decision. After set-up the type of the accepted
// key comes first, so that a re-key can present the same key again.
std::vector<std::string> SshHostKeyPolicy::knownKeyTypes(const char *host, uint32_t port, LogBase &log) const
{
    StringBuffer type;
    if (SshHostKeySignature::blobKeyType(m_accepted, type))
        return {type.getString()};
    // An expected key is checked without the store, so the types the store holds for the host say
    // nothing about it.
    if (!m_expected.isEmpty())
        return {};
    StringBuffer path;
    knownHostsPath(path);
    SshKnownHosts store;
    LogNull quiet;
    // An unreadable store fails the check later, with its reason.
    if (!store.loadFile(path.getString(), quiet))
        return {};
    std::vector<std::string> types = store.keyTypes(host, port);
    if (!types.empty())
        log.logData("knownHostKeyTypes", SshMessage::joinNameList(types).c_str());
    return types;
}

bool SshHostKeyPolicy::check(const char *host, uint32_t port, const DataBuffer &blob, bool rekey, LogBase &log)
{
    LogContextExitor ctx(log, "checkHostKey");
    StringBuffer keyType;
    // Used for the log and for a new store entry; the decision compares the whole blob.
    SshHostKeySignature::blobKeyType(blob, keyType);
    // A re-key is compared with the accepted blob alone and does not consult the store or the
    // expected fingerprint. A mismatch leaves the accepted key in place.
    if (rekey) {
        if (m_accepted.equals(blob))
            return true;
        failure("The re-key presented another host key.", host, port, keyType, blob, log);
        return false;
    }
    bool ok;
    // An expected fingerprint replaces the store completely: nothing is looked up in it and
    // nothing is added, whatever the policy.
    if (!m_expected.isEmpty()) {
        ok = matchesExpected(blob);
        if (!ok)
            failure("The host key is not the expected one.", host, port, keyType, blob, log);
    } else {
        ok = checkStore(host, port, blob, keyType, log);
    }
    // Cleared first because appendDb adds to what is there. After a refused check no key remains
    // accepted, so a later re-key has nothing to match.
    m_accepted.clearData();
    if (ok)
        m_accepted.appendDb(blob);
    return ok;
}
