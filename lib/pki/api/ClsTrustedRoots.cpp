#include "pki/api/ClsTrustedRoots.h"

#include <cstring>
#include <new>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "pki/api/ClsCert.h"
#include "pki/jks/ClsJavaKeyStore.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"
#include "pki/x509/TrustedRoots.h"
#include "pki/x509/UnparsedCert.h"
#include "pki/x509/ZandrelX509.h"
#include "pki/x509/ZandrelX509Holder.h"
#include "text/ClsMethodScope.h"

namespace {

constexpr const char *kBegin = "-----BEGIN CERTIFICATE-----";
constexpr const char *kEnd = "-----END CERTIFICATE-----";

} // namespace

ClsTrustedRoots::ClsTrustedRoots() : m_keys(_zdHashMap::kDefaultBuckets) { m_roots.setOwnsItems(true); }

ClsTrustedRoots::~ClsTrustedRoots() = default;

ClsTrustedRoots *ClsTrustedRoots::createNewCls() { return new (std::nothrow) ClsTrustedRoots(); }

void ClsTrustedRoots::resetContent() { CritSecExitor lock(this); }

bool ClsTrustedRoots::Activate()
{
    ClsMethodScope scope(*this, "Activate");
    log().logDataLong("numTrustedRoots", m_roots.getSize());
    const bool ok = TrustedRoots::replaceAll(m_roots, log());
    if (m_roots.getSize() == 0)
        TrustedRoots::activatedEmpty.store(true);
    logSuccessFailure(ok);
    return ok;
}

bool ClsTrustedRoots::sysActivate(LogBase &log)
{
    LogContextExitor ctx(log, "sysActivate");
    log.logDataLong("numTrustedRoots", m_roots.getSize());
    return SysTrustedRoots::replaceAll(m_roots, log);
}

bool ClsTrustedRoots::Deactivate()
{
    ClsMethodScope scope(*this, "Deactivate");
    m_roots.removeAllObjects();
    m_keys.clear();
    const bool ok = TrustedRoots::replaceAll(m_roots, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsTrustedRoots::LoadCaCertsPem(XString &path)
{
    ClsMethodScope scope(*this, "LoadCaCertsPem");
    const bool ok = loadCaCertsPem(path, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsTrustedRoots::AddCert(ClsCert &cert)
{
    ClsMethodScope scope(*this, "AddCert");
    const bool ok = addCert(cert, log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsTrustedRoots::AddJavaKeyStore(ClsJavaKeyStore &keyStore)
{
    ClsMethodScope scope(*this, "AddJavaKeyStore");
    const int32_t n = keyStore.get_NumTrustedCerts();
    log().logDataLong("numJksTrustedCerts", n);
    bool ok = false;
    for (int32_t i = 0; i < n; ++i) {
        ClsCert *cert = keyStore.getTrustedCertAt(i, log());
        if (!cert)
            continue;
        ok = addCert(*cert, log());
        ClsBase::releaseIfValid(cert);
        if (!ok)
            break;
    }
    logSuccessFailure(ok);
    return ok;
}

bool ClsTrustedRoots::addCert(ClsCert &cert, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "addCert");
    Certificate *c = cert.getCertificate();
    if (!c)
        return false;
    XString dn;
    DataBuffer der;
    c->getSubjectDnValues(dn, log);
    log.logData("subjectDN", dn.getUtf8());
    c->getDer(der);
    return !dn.isEmpty() && der.getSize() > 0 && addTrustedRoot(dn, der, log);
}

ClsCert *ClsTrustedRoots::GetCert(int32_t index)
{
    ClsMethodScope scope(*this, "GetCert");
    auto *r = static_cast<UnparsedCert *>(m_roots.elementAt(index));
    if (!r)
        return nullptr;
    ClsCert *c = ClsCert::createNewCls();
    if (c && !c->loadFromBinary(r->der.getData(), r->der.getSize(), log())) {
        ClsBase::releaseIfValid(c);
        return nullptr;
    }
    return c;
}

int32_t ClsTrustedRoots::get_NumCerts()
{
    CritSecExitor lock(this);
    return m_roots.getSize();
}

bool ClsTrustedRoots::get_TrustSystemCaRoots() { return TrustedRoots::TrustSystemCaRoots.load(); }

void ClsTrustedRoots::put_TrustSystemCaRoots(bool on) { TrustedRoots::TrustSystemCaRoots.store(on); }

bool ClsTrustedRoots::loadCaCertsPem(XString &path, LogBase &log)
{
    LogContextExitor ctx(log, "loadCaCertsPem");
    StringBuffer text;
    if (!text.loadFileUtf8(path, &log))
        return false;
    const char *p = text.getString();
    while (const char *begin = std::strstr(p, kBegin)) {
        const char *body = begin + std::strlen(kBegin);
        const char *end = std::strstr(body, kEnd);
        if (!end) {
            log.logError("Found beginning of certificate without a matching end marker.");
            return true;
        }
        StringBuffer b64;
        b64.appendN(body, uint32_t(end - body));
        DataBuffer der;
        if (!der.appendEncoded(b64.getString(), "base64") || der.getSize() == 0)
            return false;
        ZandrelX509Holder *holder = ZandrelX509Holder::createFromDer(der.getData(), der.getSize(), log);
        if (!holder) {
            log.logError("Failed to load certificate DER");
            return false;
        }
        XString dn;
        const bool named = holder->getX509() && holder->getX509()->getDN(true, false, dn, log);
        delete holder;
        if (!named) {
            log.logError("Failed to get certificate DN");
            return false;
        }
        addTrustedRoot(dn, der, log);
        p = end + std::strlen(kEnd);
    }
    return true;
}

bool ClsTrustedRoots::addTrustedRoot(XString &subjectDn, DataBuffer &der, LogBase &log)
{
    CritSecExitor lock(this);
    if (m_keys.containsKey(subjectDn.getUtf8()))
        return true;
    LogContextExitor ctx(log, "addTrustedRoot");
    log.logData("SubjectDN", subjectDn.getUtf8());
    auto *root = new (std::nothrow) UnparsedCert();
    if (!root)
        return false;
    root->subjectDn.copyFromX(subjectDn);
    root->der.takeDb(der);
    if (!m_roots.appendObject(root)) {
        delete root;
        return false;
    }
    m_keys.insertKey(subjectDn.getUtf8());
    return true;
}

const DataBuffer *ClsTrustedRoots::derOf(const char *subjectDn)
{
    if (!m_keys.containsKey(subjectDn))
        return nullptr;
    for (int32_t i = 0; i < m_roots.getSize(); ++i) {
        auto *r = static_cast<UnparsedCert *>(m_roots.elementAt(i));
        if (r && std::strcmp(r->subjectDn.getUtf8(), subjectDn) == 0)
            return &r->der;
    }
    return nullptr;
}

CertificateHolder *ClsTrustedRoots::getCertificate(int32_t index, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "getCertificate");
    auto *r = static_cast<UnparsedCert *>(m_roots.elementAt(index));
    return r ? CertificateHolder::createFromDer(r->der.getData(), r->der.getSize(), log) : nullptr;
}

CertificateHolder *ClsTrustedRoots::getCertificateByDN(XString &subjectDn, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "getCertificateByDN");
    const DataBuffer *der = derOf(subjectDn.getUtf8());
    return der ? CertificateHolder::createFromDer(der->getData(), der->getSize(), log) : nullptr;
}

bool ClsTrustedRoots::containsCertWithSubjectDN(XString &subjectDn, Certificate &cert, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "containsCertWithSubjectDN");
    const DataBuffer *mine = derOf(subjectDn.getUtf8());
    return mine && cert.isTrustedRootCert(*mine, log);
}
