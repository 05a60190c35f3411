/*
 * Stores a caller's TLS choices and turns their text into the codes and limits used later.
 * Protocol names become codes in parseTlsProtocolName and return to text through tlsProtocolName.
 * The cipher list also sets the smallest RSA key size, which checkRsaKeySize applies. The three
 * client certificate setters share setClientChain, which replaces the one counted chain reference
 * this object owns.
 */
#include "net/tls/TlsSettings.h"

#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "pki/api/ClsCert.h"
#include "pki/api/SharedCertChain.h"
#include "pki/certstore/SslCerts.h"
#include "pki/certstore/SystemCerts.h"

namespace {

struct ProtocolName {
    int32_t code;
    const char *name;
};

// Each code that parseTlsProtocolName can return needs a row here, or get_TlsProtocol would report
// it as DEFAULT.
const ProtocolName kProtocolNames[] = {
    {0, "DEFAULT"},           {30, "SSL 3.0"},           {31, "TLS 1.0"},           {32, "TLS 1.1"},
    {33, "TLS 1.2"},          {100, "TLS 1.0 or lower"}, {111, "TLS 1.1 or lower"}, {331, "TLS 1.0 or higher"},
    {332, "TLS 1.1 or higher"}, {333, "TLS 1.2 or higher"},
};

} // namespace

void _clsTls::get_TlsPinSet(XString &out)
{
    CritSecExitor lock(this);
    out.copyFromX(m_pinSet);
}

void _clsTls::put_TlsPinSet(const XString &v)
{
    CritSecExitor lock(this);
    m_pinSet.copyFromX(v);
}

void _clsTls::get_AllowedCiphers(XString &out)
{
    CritSecExitor lock(this);
    out.copyFromX(m_allowedCiphers);
}

void _clsTls::put_AllowedCiphers(const XString &v)
{
    StringBuffer text(const_cast<XString &>(v).getUtf8());
    text.toLowerCase();
    m_allowedCiphers.setFromUtf8(text.getString());
    ExtPtrArray pieces;
    pieces.setOwnsItems(true);
    text.split(pieces, ',', false, false);
    // The smallest size named wins, whatever the order. "rsa2048,rsa1024" sets 2048 and then 1024,
    // while "rsa1024,rsa2048" stays at 1024 because of the flag. A list naming none of the three
    // keeps the present size.
    bool seen512 = false, seen1024 = false;
    for (int32_t i = 0; i < pieces.getSize(); ++i) {
        auto *p = static_cast<StringBuffer *>(pieces.elementAt(i));
        if (!p)
            continue;
        // Lets an entry match when the list is written with spaces after the commas.
        p->trimWhitespace();
        if (p->equals("rsa512")) {
            m_minRsaKeySize = 512;
            seen512 = true;
        } else if (p->equals("rsa1024")) {
            if (!seen512)
                m_minRsaKeySize = 1024;
            seen1024 = true;
        } else if (p->equals("rsa2048") && !seen512 && !seen1024) {
            m_minRsaKeySize = 2048;
        }
    }
}

void _clsTls::get_TlsProtocol(XString &out)
{
    CritSecExitor lock(this);
    StringBuffer name;
    tlsProtocolName(m_protocolCode, name);
    out.setFromUtf8(name.getString());
}

void _clsTls::put_TlsProtocol(XString &v)
{
    CritSecExitor lock(this);
    m_protocolCode = parseTlsProtocolName(v.getUtf8());
}

void _clsTls::get_NegotiatedTlsVersion(XString &out)
{
    CritSecExitor lock(this);
    out.setFromUtf8(m_negotiatedVersion.getString());
}

void _clsTls::get_NegotiatedCipherSuite(XString &out)
{
    CritSecExitor lock(this);
    out.setFromUtf8(m_negotiatedSuite.getString());
}

void _clsTls::setNegotiated(const char *version, const char *suite)
{
    CritSecExitor lock(this);
    m_negotiatedVersion.setString(version ? version : "");
    m_negotiatedSuite.setString(suite ? suite : "");
}

_clsTls::~_clsTls() { releaseClientChain(); }

// Clearing the pointer keeps a later call, such as the destructor's, from releasing the same
// reference twice.
void _clsTls::releaseClientChain()
{
    if (m_clientChain)
        m_clientChain->release();
    m_clientChain = nullptr;
}

// The old chain is released before the build, so a failed call leaves no client certificate at
// all. The result of build is kept without another addRef, so it must come with a reference for
// this object. There is no early return, because leaveContext has to match enterMethod.
bool _clsTls::setClientChain(const char *method, const std::function<SharedCertChain *(SystemCerts &)> &build)
{
    CritSecExitor lock(this);
    enterMethod(method);
    releaseClientChain();
    // Without a certificate source nothing can be built.
    if (SystemCerts *sources = getSystemCerts())
        m_clientChain = build(*sources);
    logSuccessFailure(m_clientChain != nullptr);
    log().leaveContext();
    return m_clientChain != nullptr;
}

bool _clsTls::SetSslClientCert(ClsCert *cert)
{
    return setClientChain("SetSslClientCert", [&](SystemCerts &sources) -> SharedCertChain * {
        if (!cert)
            return nullptr;
        // The certificate's own sources are merged in first, so that they are there when the chain
        // is built.
        mergeFrom(*cert, log());
        return SslCerts::buildSslClientCertChain(*cert, sources, log());
    });
}

bool _clsTls::SetSslClientCertPem(XString &path, XString &password)
{
    return setClientChain("SetSslClientCertPem", [&](SystemCerts &sources) {
        return SslCerts::buildSslClientCertChainPem(path, password, sources, log());
    });
}

bool _clsTls::SetSslClientCertPfx(XString &path, XString &password)
{
    return setClientChain("SetSslClientCertPfx", [&](SystemCerts &sources) {
        return SslCerts::buildSslClientCertChainPfx(path, password, sources, log());
    });
}

bool _clsTls::checkRsaKeySize(int32_t bits, LogBase &log)
{
    CritSecExitor lock(this);
    // The limit itself is accepted: with a minimum of 1024, a key of 1024 bits passes and one of
    // 1023 is refused.
    if (bits >= m_minRsaKeySize)
        return true;
    log.logError("RSA key size is too small.");
    log.logDataLong("minAcceptableRsaSize", m_minRsaKeySize);
    log.logDataLong("tooSmallKeySize", bits);
    return false;
}

// Copies the choices but not the negotiated version and suite, which belong to the other object's
// handshake.
void _clsTls::copyTlsSettings(_clsTls &other)
{
    if (&other == this)
        return;
    CritSecExitor lock(this);
    m_protocolCode = other.m_protocolCode;
    m_pinSet.copyFromX(other.m_pinSet);
    m_allowedCiphers.copyFromX(other.m_allowedCiphers);
    m_minRsaKeySize = other.m_minRsaKeySize;
    m_requireCertVerify = other.m_requireCertVerify;
    // The reference is added before the old chain is released, since both objects may hold the
    // same one.
    if (other.m_clientChain)
        other.m_clientChain->addRef();
    releaseClientChain();
    m_clientChain = other.m_clientChain;
}

// Case, spaces and dots are dropped first, so "TLS 1.2 or higher" becomes "tls12orhigher", loses
// its ending and gives 333. Null and unknown names give 0, the default.
int32_t _clsTls::parseTlsProtocolName(const char *text)
{
    StringBuffer s(text ? text : "");
    s.trimWhitespace();
    s.toLowerCase();
    s.removeChar(' ');
    s.removeChar('.');
    bool higher = false, lower = false;
    if (s.endsWith("orhigher")) {
        higher = true;
        s.replaceAll("orhigher", "");
    } else if (s.endsWith("orlower")) {
        lower = true;
        s.replaceAll("orlower", "");
    }
    // "SSL 3.0 or higher" has no code of its own and maps to the default.
    if (s.equals("ssl30"))
        return higher ? 0 : 30;
    if (s.equals("tls10"))
        return higher ? 331 : (lower ? 100 : 31);
    if (s.equals("tls11"))
        return higher ? 332 : (lower ? 111 : 32);
    if (s.equals("tls12"))
        return higher ? 333 : 33;
    return 0;
}

void _clsTls::tlsProtocolName(int32_t code, StringBuffer &out)
{
    for (const ProtocolName &p : kProtocolNames) {
        if (p.code == code) {
            out.setString(p.name);
            return;
        }
    }
    out.setString("DEFAULT");
}

// The wire numbers differ from the setting codes: 3,3 is TLS 1.2, which the settings call 33. The
// results are string literals, so callers must not free them.
const char *_clsTls::negotiatedVersionName(int32_t major, int32_t minor)
{
    if (major != 3)
        return "NONE";
    switch (minor) {
    case 0: return "SSL 3.0";
    case 1: return "TLS 1.0";
    case 2: return "TLS 1.1";
    case 3: return "TLS 1.2";
    default: return "NONE";
    }
}
