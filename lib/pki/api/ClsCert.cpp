#include "pki/api/ClsCert.h"

#include <new>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "pki/api/ClsCertChain.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/CertificateHolder.h"
#include "text/ClsMethodScope.h"

ClsCert::ClsCert() { m_classId = 3; }

ClsCert::~ClsCert()
{
    if (!isValidObject())
        return;
    delete m_holder;
    ClsBase::releaseIfValid(m_cachedChain);
}

ClsCert *ClsCert::createNewCls() { return new (std::nothrow) ClsCert(); }

ClsCert *ClsCert::createFromCertificate(Certificate *cert, LogBase &log)
{
    if (!cert)
        return nullptr;
    ClsCert *c = createNewCls();
    if (!c)
        return nullptr;
    c->injectCert(cert, log);
    if (SystemCerts *sc = c->getSystemCerts())
        sc->addCertificate_2(cert, log);
    return c;
}

ClsCert *ClsCert::clone(LogBase &log)
{
    CritSecExitor lock(this);
    ClsCert *c = createNewCls();
    if (!c)
        return nullptr;
    c->m_avoidWindowsPkAccess = m_avoidWindowsPkAccess;
    if (Certificate *cert = getCertificate())
        c->injectCert(cert, log);
    c->setSystemCerts(getSystemCerts());
    return c;
}

Certificate *ClsCert::getCertificate()
{
    CritSecExitor lock(this);
    LogNull quiet;
    return m_holder ? m_holder->getCertPtr(quiet) : nullptr;
}

bool ClsCert::injectCert(Certificate *cert, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "injectCert");
    if (!cert) {
        log.logError("certificate is null");
        return false;
    }
    dropCertificate(false);
    LogNull quiet;
    m_holder = CertificateHolder::createFromCert(cert, quiet);
    return m_holder != nullptr;
}

bool ClsCert::toString(XString &out)
{
    CritSecExitor lock(this);
    out.clear();
    Certificate *c = getCertificate();
    StringBuffer b64;
    LogNull quiet;
    if (!c || !c->getEncoded(b64, quiet))
        return false;
    return out.appendUtf8(b64.getString());
}

// Every load replaces the certificate, so the chain and verdict of the old one go too.
void ClsCert::dropCertificate(bool freshSource)
{
    delete m_holder;
    m_holder = nullptr;
    ClsBase::releaseIfValid(m_cachedChain);
    m_cachedChain = nullptr;
    m_cachedVerified = false;
    if (freshSource)
        resetSystemCerts();
}

bool ClsCert::adoptHolder(CertificateHolder *h, LogBase &log)
{
    Certificate *c = h ? h->getCertPtr(log) : nullptr;
    if (!c) {
        delete h;
        return false;
    }
    m_holder = h;
    if (SystemCerts *sc = getSystemCerts())
        sc->addCertificate_2(c, log);
    return true;
}

bool ClsCert::LoadFromFile(XString &path)
{
    ClsMethodScope scope(*this, "LoadFromFile");
    log().logData("path", path.getUtf8());
    dropCertificate(true);
    const bool ok = adoptHolder(CertificateHolder::createFromFile(path.getUtf8(), getSystemCerts(), log()), log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsCert::loadText(XString &text, bool freshSource)
{
    dropCertificate(freshSource);
    const StringBuffer &utf8 = text.getUtf8Sb();
    return adoptHolder(CertificateHolder::createFromText(utf8.getString(), utf8.getSize(), getSystemCerts()), log());
}

bool ClsCert::LoadFromBase64(XString &text)
{
    ClsMethodScope scope(*this, "LoadFromBase64");
    const bool ok = loadText(text, true);
    logSuccessFailure(ok);
    return ok;
}

bool ClsCert::SetFromEncoded(XString &text)
{
    ClsMethodScope scope(*this, "SetFromEncoded");
    const bool ok = loadText(text, false);
    logSuccessFailure(ok);
    return ok;
}

bool ClsCert::LoadPem(XString &text)
{
    ClsMethodScope scope(*this, "LoadFromBase64");
    dropCertificate(true);
    const bool ok = adoptHolder(CertificateHolder::createFromCertPem(text.getUtf8Sb(), getSystemCerts(), log()), log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsCert::LoadFromBinary(DataBuffer &bytes)
{
    ClsMethodScope scope(*this, "LoadFromBinary");
    const bool ok = loadFromBinary(bytes.getData(), bytes.getSize(), log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsCert::loadFromBinary(const unsigned char *bytes, uint32_t n, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "loadFromBinary");
    dropCertificate(true);
    return adoptHolder(CertificateHolder::createFromBinary(bytes, n, getSystemCerts()), log);
}

bool ClsCert::LoadByEmailAddress(XString &email)
{
    ClsMethodScope scope(*this, "LoadByEmailAddress");
    log().logData("emailAddress", email.getUtf8());
    dropCertificate(true);
    SystemCerts *sc = getSystemCerts();
    Certificate *c = sc ? sc->findByEmailAddr(email, m_avoidWindowsPkAccess, log()) : nullptr;
    const bool ok = c && (m_holder = CertificateHolder::createFromCert(c, log())) != nullptr;
    logSuccessFailure(ok);
    return ok;
}

bool ClsCert::LoadByCommonName(XString &commonName)
{
    ClsMethodScope scope(*this, "LoadByCommonName");
    log().logData("commonName", commonName.getUtf8());
    dropCertificate(true);
    SystemCerts *sc = getSystemCerts();
    XString dnValues, dnWithNames;
    Certificate *c = nullptr;
    if (sc && sc->msFindByCommonName(commonName, m_avoidWindowsPkAccess, dnValues, dnWithNames, log()))
        c = sc->findBySubjectDN(dnValues, dnWithNames, m_avoidWindowsPkAccess, log());
    const bool ok = c && (m_holder = CertificateHolder::createFromCert(c, log())) != nullptr;
    if (!c)
        log().logError("Failed to find certificate.");
    logSuccessFailure(ok);
    return ok;
}

bool ClsCert::LoadByIssuerAndSerialNumber(XString &issuerCn, XString &serialHex)
{
    ClsMethodScope scope(*this, "LoadByIssuerAndSerialNumber");
    dropCertificate(true);
    SystemCerts *sc = getSystemCerts();
    Certificate *c = sc ? sc->findCertificate(serialHex.getUtf8(), issuerCn.getUtf8(), nullptr, log()) : nullptr;
    const bool ok = c && (m_holder = CertificateHolder::createFromCert(c, log())) != nullptr;
    logSuccessFailure(ok);
    return ok;
}
