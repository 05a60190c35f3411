// The transport object: construction and destruction, the message trace,
// message-type names, the connection-information properties and the PRNG.
#include "net/ssh/SshTransport.h"

#include <new>

#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/platform/ByteOrder.h"
#include "crypto/rng/Entropy.h"

SshTransport::SshTransport()
{
    m_clientVersion.setString("SSH-2.0-PuTTY_Release_0.69");
    m_ecdhServerPublic.setSecure(true);
    m_ecdhSecret.setSecure(true);
}

SshTransport *SshTransport::createNewSshTransport()
{
    SshTransport *t = new (std::nothrow) SshTransport();
    if (t)
        t->addRef();
    return t;
}

SshTransport::~SshTransport()
{
    for (DataBuffer *msg : m_heldBack)
        delete msg;
    for (DataBuffer *key : {&m_keyA, &m_keyB, &m_keyC, &m_keyD, &m_keyE, &m_keyF})
        key->secureClear();
    zandrel::crypto::secureZero(m_x25519Private, sizeof m_x25519Private);
    zandrel::crypto::secureZero(m_x25519Secret, sizeof m_x25519Secret);
}

void SshTransport::trace(const char *prefix, const char *name, const char *text)
{
    CritSecExitor lock(this);
    if (!m_keepMessageTrace || !prefix || !name || !text)
        return;
    // Runs of channel data shrink to one line ending in "...".
    if (StringBuffer(name).beginsWithIgnoreCase("CHANNEL_DATA")) {
        if (m_messageTrace.endsWith("CHANNEL_DATA...\r\n"))
            return;
        if (m_messageTrace.endsWith("CHANNEL_DATA\r\n")) {
            m_messageTrace.shorten(2);
            m_messageTrace.append("...\r\n");
            return;
        }
    }
    m_messageTrace.append(prefix);
    m_messageTrace.append(name);
    m_messageTrace.append(text);
}

void SshTransport::traceNumber(const char *text, uint32_t number, const char *text2)
{
    CritSecExitor lock(this);
    if (!m_keepMessageTrace || !text || !text2)
        return;
    m_messageTrace.append(text);
    m_messageTrace.appendUint32(number);
    m_messageTrace.append(text2);
}

void SshTransport::getMessageTrace(StringBuffer &out)
{
    out.clear();
    m_messageTrace.copyToSb(out);
}

void SshTransport::sshMsgTypeName(uint32_t type, StringBuffer &out)
{
    static const struct {
        uint32_t type;
        const char *name;
    } kNames[] = {{1, "DISCONNECT"},
                  {2, "IGNORE"},
                  {3, "UNIMPLEMENTED"},
                  {4, "DEBUG"},
                  {5, "SERVICE_REQUEST"},
                  {6, "SERVICE_ACCEPT"},
                  {7, "EXT_INFO"},
                  {20, "KEXINIT"},
                  {21, "NEWKEYS"},
                  {30, "KEXDH_INIT"},
                  {31, "KEX_DH_GEX_GROUP/KEXDH_REPLY"},
                  {32, "KEX_DH_GEX_INIT"},
                  {33, "KEX_DH_GEX_REPLY"},
                  {50, "USERAUTH_REQUEST"},
                  {51, "USERAUTH_FAILURE"},
                  {52, "USERAUTH_SUCCESS"},
                  {53, "USERAUTH_BANNER"},
                  {60, "USERAUTH_PK_OK"},
                  {61, "USERAUTH_INFO_RESPONSE"},
                  {80, "GLOBAL_REQUEST"},
                  {81, "REQUEST_SUCCESS"},
                  {82, "REQUEST_FAILURE"},
                  {90, "CHANNEL_OPEN"},
                  {91, "CHANNEL_OPEN_CONFIRMATION"},
                  {92, "CHANNEL_OPEN_FAILURE"},
                  {93, "CHANNEL_WINDOW_ADJUST"},
                  {94, "CHANNEL_DATA"},
                  {95, "CHANNEL_EXTENDED_DATA"},
                  {96, "CHANNEL_EOF"},
                  {97, "CHANNEL_CLOSE"},
                  {98, "CHANNEL_REQUEST"},
                  {99, "CHANNEL_SUCCESS"},
                  {100, "CHANNEL_FAILURE"}};
    out.clear();
    for (const auto &n : kNames) {
        if (n.type == type) {
            out.append(n.name);
            return;
        }
    }
    out.appendUint32(type);
}

namespace {

enum class Prop { None, ServerVersion, Fingerprint, Hostname, ForceCipher, ClientVersion, AuthBanner,
                  DisconnectReason, KnownHostsFile, ExpectedHostKey, HostKeyPolicy };

Prop propertyOf(const char *name)
{
    StringBuffer n(name ? name : "");
    n.trimWhitespace();
    n.toLowerCase();
    const struct {
        const char *text;
        bool whole;
        Prop prop;
    } kRows[] = {{"serverversion", true, Prop::ServerVersion},   {"fingerprint", false, Prop::Fingerprint},
                 {"hostname", true, Prop::Hostname},             {"forcecipher", true, Prop::ForceCipher},
                 {"clientversion", true, Prop::ClientVersion},   {"authbanner", false, Prop::AuthBanner},
                 {"disconnectreason", false, Prop::DisconnectReason},
                 {"knownhostsfile", true, Prop::KnownHostsFile}, {"expectedhostkey", true, Prop::ExpectedHostKey},
                 {"hostkeypolicy", true, Prop::HostKeyPolicy}};
    for (const auto &row : kRows)
        if (row.whole ? n.equals(row.text) : n.containsSubstring(row.text))
            return row.prop;
    return Prop::None;
}

} // namespace

bool SshTransport::getStringProp(const char *name, StringBuffer &out)
{
    CritSecExitor lock(this);
    out.clear();
    switch (propertyOf(name)) {
    case Prop::ServerVersion: return out.append(m_serverVersion.getString());
    case Prop::Fingerprint: return out.append(m_hostKeyFingerprint.getString());
    case Prop::Hostname: return out.append(m_hostname.getString());
    case Prop::ForceCipher: return out.append(m_forcedCipherList.getUtf8());
    case Prop::ClientVersion: return out.append(m_clientVersion.getString());
    case Prop::AuthBanner: return out.append(m_authBanner.getUtf8());
    case Prop::DisconnectReason: return out.append(m_disconnectReason.getString());
    case Prop::KnownHostsFile: return out.append(m_hostKeyPolicy.knownHostsFile().getString());
    case Prop::ExpectedHostKey: return out.append(m_hostKeyPolicy.expectedHostKey().getString());
    case Prop::HostKeyPolicy: return out.append(m_hostKeyPolicy.policyName());
    case Prop::None: return false;
    }
    return false;
}

bool SshTransport::setStringProp(const char *name, const char *value)
{
    CritSecExitor lock(this);
    if (!value)
        value = "";
    switch (propertyOf(name)) {
    case Prop::ServerVersion: return m_serverVersion.setString(value);
    case Prop::Fingerprint: return m_hostKeyFingerprint.setString(value);
    case Prop::Hostname: return m_hostname.setString(value);
    case Prop::ForceCipher: return m_forcedCipherList.setFromUtf8(value);
    case Prop::ClientVersion: return m_clientVersion.setString(value);
    case Prop::AuthBanner: return m_authBanner.setFromUtf8(value);
    case Prop::DisconnectReason: return m_disconnectReason.setString(value);
    case Prop::KnownHostsFile: return m_hostKeyPolicy.setKnownHostsFile(value);
    case Prop::ExpectedHostKey: return m_hostKeyPolicy.setExpectedHostKey(value);
    case Prop::HostKeyPolicy: return m_hostKeyPolicy.setPolicy(value);
    case Prop::None: return false;
    }
    return false;
}

bool SshTransport::stringPropContains(const char *name, const char *text)
{
    CritSecExitor lock(this);
    const Prop prop = propertyOf(name);
    StringBuffer value;
    if (prop == Prop::None || !text || !getStringProp(name, value))
        return false;
    return prop == Prop::ServerVersion ? value.containsSubstringNoCase(text) : value.containsSubstring(text);
}

bool SshTransport::isWinSshdServer()
{
    CritSecExitor lock(this);
    return m_serverVersion.containsSubstring("WinSSHD");
}

bool SshTransport::isWeOnlyDoServer()
{
    CritSecExitor lock(this);
    return m_serverVersion.containsSubstring("WeOnlyDo");
}

bool SshTransport::ensurePrngSeeded(LogBase &log)
{
    unsigned char seed[32];
    const bool ok = m_prng.prngStart(log) && _zdEntropy::getEntropy(32, true, seed, log) &&
                    m_prng.fortunaAddEntropy(seed, 32, log) && m_prng.prngReseed(log);
    zandrel::crypto::secureZero(seed, sizeof seed);
    return ok;
}

void SshTransport::getIncomingAlgorithms(StringBuffer &cipher, StringBuffer &mac, StringBuffer &compression)
{
    CritSecExitor lock(this);
    compression.setString(m_in.compression() != kSshCompressNone ? "yes" : "no");
    cipher.setString(m_in.cipherInfo().name);
    mac.setString(m_in.cipherId() == kSshChachaPoly ? "poly1305" : m_in.macInfo().name);
}
