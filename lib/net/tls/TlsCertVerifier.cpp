// Validation of a received certificate chain. It fails closed: the chain
// must end at a trust anchor this side holds (an activated trusted root, or
// the "ROOT" store while TrustSystemCaRoots is on), matched by the
// certificate itself, never by a certificate the peer sent or by a name;
// every issuer must be a CA allowed to sign certificates within its path
// length; no certificate may carry a critical extension not processed here,
// and every name must be within the issuers' name constraints; every
// certificate must be within its validity period; the leaf must be meant
// for the role its peer plays.
#include <cstring>
#include <vector>

#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "net/tls/TlsCertificateMessages.h"
#include "net/tls/TlsProtocol.h"
#include "pki/asn1/DerCursor.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/PathConstraints.h"
#include "pki/x509/TrustedRoots.h"
#include "pki/x509/ZandrelX509.h"
#include "pki/x509/ZandrelX509Holder.h"
#include "text/ZdStringTable.h"

namespace {

constexpr int kMaxChainRounds = 20;
constexpr uint8_t kUniversal = 0;
constexpr uint32_t kTagBoolean = 1, kTagInteger = 2, kTagBitString = 3, kTagOid = 6, kTagSequence = 16;

// The DER of the OIDs of serverAuth, clientAuth (1.3.6.1.5.5.7.3.1 and .2).
const unsigned char kOidServerAuth[] = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03, 0x01};
const unsigned char kOidClientAuth[] = {0x2B, 0x06, 0x01, 0x05, 0x05, 0x07, 0x03, 0x02};

struct CaMarks {
    bool isCa = false;
    int32_t pathLen = -1; // -1: no limit
    bool keyUsagePresent = false;
    bool keyCertSign = false;
};

bool extension(ZandrelX509 &cert, const char *oid, DataBuffer &out)
{
    LogNull quiet;
    return cert.getExtensionDer(oid, out, quiet);
}

// basicConstraints and keyUsage; false when one is present but unreadable.
bool readCaMarks(ZandrelX509 &cert, CaMarks &m)
{
    DataBuffer bc, ku;
    if (extension(cert, "2.5.29.19", bc)) {
        DerCursor c{bc.getData(), bc.getSize()};
        if (!c.enter(kUniversal, kTagSequence))
            return false;
        DerSlice v;
        if (c.at(kUniversal, kTagBoolean)) {
            if (!c.takeContent(kUniversal, kTagBoolean, v) || v.n != 1)
                return false;
            m.isCa = v.p[0] != 0;
        }
        if (c.at(kUniversal, kTagInteger)) {
            if (!c.takeContent(kUniversal, kTagInteger, v) || v.n == 0 || v.n > 2 || (v.p[0] & 0x80))
                return false;
            m.pathLen = v.n == 1 ? v.p[0] : (v.p[0] << 8) | v.p[1];
        }
    }
    if (extension(cert, "2.5.29.15", ku)) {
        DerCursor c{ku.getData(), ku.getSize()};
        DerSlice v;
        if (!c.takeContent(kUniversal, kTagBitString, v) || v.n == 0)
            return false;
        m.keyUsagePresent = true;
        // keyCertSign is bit 5: 0x04 of the first byte after the unused-bits count.
        m.keyCertSign = v.n > 1 && (v.p[1] & 0x04);
    }
    return true;
}

// Without extendedKeyUsage a leaf serves any purpose; with it, it must name the role.
bool leafServesRole(ZandrelX509 &leaf, bool clientChain)
{
    DataBuffer eku;
    if (!extension(leaf, "2.5.29.37", eku))
        return true;
    const unsigned char *want = clientChain ? kOidClientAuth : kOidServerAuth;
    DerCursor c{eku.getData(), eku.getSize()};
    if (!c.enter(kUniversal, kTagSequence))
        return false;
    DerSlice oid;
    while (c.takeContent(kUniversal, kTagOid, oid))
        if (oid.n == sizeof kOidServerAuth && std::memcmp(oid.p, want, oid.n) == 0)
            return true;
    return false;
}

ZandrelX509 *loadX509(const DataBuffer &der)
{
    ZandrelX509 *x = ZandrelX509::create();
    if (!x)
        return nullptr;
    x->addRef();
    LogNull quiet;
    if (!x->loadX509Der(der, quiet)) {
        x->release();
        return nullptr;
    }
    return x;
}

bool sameCert(ZandrelX509 &a, ZandrelX509 &b)
{
    if (&a == &b)
        return true;
    DataBuffer da, db;
    a.getDer(da);
    b.getDer(db);
    return da.equals(db);
}

// A trust anchor this side holds: an activated root of this subject that is
// this certificate or carries its key, or, while the system roots count, a
// certificate of the "ROOT" store with its key.
bool isTrustAnchor(ZandrelX509 &cert, LogBase &log)
{
    XString dn;
    LogNull quiet;
    if (!cert.getDN(true, false, dn, quiet))
        return false;
    DataBuffer der;
    bool none = true;
    if (TrustedRoots::lookupBySubjectDN(dn.getUtf8(), der, none) && !none && cert.isTrustedRootCert(der, quiet))
        return true;
    if (TrustedRoots::TrustSystemCaRoots.load() && cert.isFoundInAnyTrustedCaRootsStore(quiet)) {
        if (log.m_verboseLogging)
            log.logInfo("The root is in the system's ROOT store.");
        return true;
    }
    return false;
}

// The certificates of the path, leaf first, one reference each.
class ChainPath {
public:
    ~ChainPath()
    {
        for (ZandrelX509 *x : m_path)
            x->release();
    }
    void push(ZandrelX509 *x) { m_path.push_back(x); } // takes the caller's reference
    bool contains(ZandrelX509 &x) const
    {
        for (ZandrelX509 *p : m_path)
            if (sameCert(*p, x))
                return true;
        return false;
    }
    std::vector<ZandrelX509 *> m_path;
};

// The issuers that may have signed cert: the received ones of its issuer's
// name first, then the activated root of that name, then the caller's
// sources (by key identifier, else by name). Each with one reference.
void issuerCandidates(ZandrelX509 &cert, const TlsCertificates &received, SystemCerts *sources,
                      std::vector<ZandrelX509 *> &out)
{
    LogNull quiet;
    for (int32_t i = 0; i < received.numCertificates(); ++i) {
        ZandrelX509 *r = received.getCertificate(i, quiet);
        if (r && r != &cert && cert.isIssuedBy(*r, quiet)) {
            r->addRef();
            out.push_back(r);
        }
    }
    XString issuerDn, issuerNames;
    if (!cert.getDN(false, false, issuerDn, quiet))
        return;
    cert.getDN(false, true, issuerNames, quiet);
    DataBuffer der;
    bool none = true;
    if (TrustedRoots::lookupBySubjectDN(issuerDn.getUtf8(), der, none) && !none)
        if (ZandrelX509 *x = loadX509(der))
            out.push_back(x);
    if (!sources)
        return;
    StringBuffer aki;
    Certificate *found = cert.getAuthorityKeyIdentifier(aki, quiet) && aki.getSize() > 0
                             ? sources->findBySubjectKeyId(aki.getString(), quiet)
                             : sources->findBySubjectDN(issuerDn, issuerNames, true, quiet);
    DataBuffer foundDer;
    if (found && found->getDer(foundDer))
        if (ZandrelX509 *x = loadX509(foundDer))
            out.push_back(x);
}

bool logFailure(LogBase &log, const char *text, const char *tag = nullptr, ZandrelX509 *cert = nullptr)
{
    log.logError(text);
    if (tag && cert) {
        XString dn;
        LogNull quiet;
        cert->getDN(true, true, dn, quiet);
        log.logDataXString(tag, dn);
    }
    return false;
}

} // namespace

bool TlsProtocol::validateServerCerts(SystemCerts *sources, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "validateServerCerts");
    if (!m_serverCertificates) {
        log.logError("There are no server certificates to validate.");
        return false;
    }
    return validateCerts(*m_serverCertificates, false, sources, log);
}

bool TlsProtocol::validateCerts(TlsCertificates &chain, bool clientChain, SystemCerts *sources, LogBase &log)
{
    TlsProtocolLock lock(*this);
    LogContextExitor ctx(&log, "validateCerts");
    const int32_t n = chain.numCertificates();
    if (log.m_verboseLogging)
        log.logDataLong("certListSize", n);
    if (n == 0)
        return logFailure(log, clientChain ? "The server requires a valid client certificate, but the client "
                                             "provided none."
                                           : "There are no server certificates to validate.");
    ChainPath path;
    ZandrelX509 *leaf = chain.getCertificate(0, log);
    if (!leaf)
        return false;
    leaf->addRef();
    path.push(leaf);
    ZandrelX509 *cur = leaf;
    for (int round = 0;; ++round) {
        if (isTrustAnchor(*cur, log))
            break;
        if (round == kMaxChainRounds)
            return logFailure(log, "The chain of authentication is too long.  This is likely an infinite loop..");
        LogNull quiet;
        if (cur->isSelfIssued(quiet))
            return logFailure(log, "The chain ends at a root certificate that is not trusted.", "untrustedRoot", cur);
        std::vector<ZandrelX509 *> candidates;
        issuerCandidates(*cur, chain, sources, candidates);
        ZandrelX509 *issuer = nullptr;
        for (ZandrelX509 *c : candidates) {
            if (!issuer && !path.contains(*c) && cur->verifyCertSignature(c, quiet)) {
                issuer = c;
                continue;
            }
            c->release();
        }
        if (!issuer) {
            XString dn;
            cur->getDN(false, true, dn, quiet);
            log.logDataXString("issuerDN_notFound", dn);
            return logFailure(log, candidates.empty() ? "Unable to build certificate chain to root.."
                                                      : "No issuer's signature on the certificate verifies.");
        }
        // Intermediates between the leaf (path[0]) and this issuer.
        const int32_t below = int32_t(path.m_path.size()) - 1;
        path.push(issuer);
        CaMarks marks;
        if (!readCaMarks(*issuer, marks) || !marks.isCa || (marks.keyUsagePresent && !marks.keyCertSign))
            return logFailure(log, "An issuing certificate is not a certificate authority.", "notCaCert", issuer);
        if (marks.pathLen >= 0 && below > marks.pathLen)
            return logFailure(log, "The path length constraint of an issuer is exceeded.", "pathLenCert", issuer);
        cur = issuer;
    }
    if (!pathconstraints::holds(path.m_path, log))
        return false;
    for (ZandrelX509 *x : path.m_path) {
        if (x->isOutsideValidityPeriod(log))
            return logFailure(log, "A certificate of the chain is expired or not yet valid.", "expiredCert", x);
    }
    if (!leafServesRole(*leaf, clientChain))
        return logFailure(log, clientChain ? "The client certificate is not meant for client authentication."
                                           : "The server certificate is not meant for server authentication.");
    ZandrelX509 *anchor = path.m_path.back();
    if (clientChain && m_acceptableCaNames && m_acceptableCaNames->numStrings() > 0) {
        XString values, names;
        LogNull quiet;
        anchor->getDN(true, false, values, quiet);
        anchor->getDN(true, true, names, quiet);
        log.logDataXString("ClientCert_Root_CA_DN", names);
        bool acceptable = false;
        StringBuffer name;
        for (int32_t i = 0; i < m_acceptableCaNames->numStrings() && !acceptable; ++i)
            acceptable = m_acceptableCaNames->getStringAt(i, name) &&
                         (name.equals(values.getUtf8()) || name.equals(names.getUtf8()));
        if (!acceptable)
            return logFailure(log, "Client's root CA DN does not match any acceptable CA DN.");
    }
    // The issuers found go after the certificates received.
    for (size_t i = 1; i < path.m_path.size(); ++i) {
        bool received = false;
        LogNull quiet;
        for (int32_t j = 0; j < chain.numCertificates() && !received; ++j)
            received = chain.getCertificate(j, quiet) == path.m_path[i];
        if (!received)
            ZandrelX509Holder::appendX509(path.m_path[i], chain.m_certs, quiet);
    }
    if (log.m_verboseLogging)
        log.logInfo("All certificate signatures verified.");
    return true;
}
