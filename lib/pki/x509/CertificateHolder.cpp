#include "pki/x509/CertificateHolder.h"

#include <new>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "core/strings/StringBuffer.h"
#include "pki/certstore/SystemCerts.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/HeldReference.h"

namespace {

DataBuffer *copyBytes(const unsigned char *p, uint32_t n)
{
    auto *db = new (std::nothrow) DataBuffer();
    if (db && !db->append(p, n)) {
        delete db;
        return nullptr;
    }
    return db;
}

} // namespace

CertificateHolder::~CertificateHolder()
{
    if (m_tag != kValidTag)
        Psdk::corruptObjectHook(0);
    dropPendingForms();
    if (m_cert)
        m_cert->release();
    if (m_sysCerts)
        m_sysCerts->release();
    m_cert = nullptr;
    m_sysCerts = nullptr;
    m_tag = 0;
}

CertificateHolder *CertificateHolder::holding(Certificate *cert)
{
    if (!cert)
        return nullptr;
    auto *h = new (std::nothrow) CertificateHolder();
    if (h)
        h->setCert(cert);
    return h;
}

CertificateHolder *CertificateHolder::createFromCert(Certificate *cert, LogBase &) { return holding(cert); }

void CertificateHolder::holdSysCerts(SystemCerts *sysCerts) { holdReference(m_sysCerts, sysCerts); }

CertificateHolder *CertificateHolder::createFromText(const char *text, uint32_t n, SystemCerts *sysCerts)
{
    auto *h = new (std::nothrow) CertificateHolder();
    if (h)
        h->holdSysCerts(sysCerts);
    if (h && text) {
        h->m_text = new (std::nothrow) StringBuffer();
        if (h->m_text)
            h->m_text->appendN(text, n);
    }
    return h;
}

CertificateHolder *CertificateHolder::createFromBinary(const unsigned char *bytes, uint32_t n, SystemCerts *sysCerts)
{
    auto *h = new (std::nothrow) CertificateHolder();
    if (h)
        h->holdSysCerts(sysCerts);
    if (h && bytes)
        h->m_bytes = copyBytes(bytes, n);
    return h;
}

CertificateHolder *CertificateHolder::createFromDer(const unsigned char *der, uint32_t n, LogBase &)
{
    auto *h = new (std::nothrow) CertificateHolder();
    if (h && der)
        h->m_der = copyBytes(der, n);
    return h;
}

CertificateHolder *CertificateHolder::createFromFile(const char *path, SystemCerts *sysCerts, LogBase &log)
{
    Certificate *c = Certificate::createFromFile(path, sysCerts, log);
    CertificateHolder *h = holding(c);
    if (c && !h)
        delete c;
    return h;
}

CertificateHolder *CertificateHolder::createFromCertPem(const StringBuffer &pem, SystemCerts *sysCerts, LogBase &log)
{
    Certificate *c = Certificate::createFromCertPem(pem.getString(), pem.getSize(), sysCerts, log);
    CertificateHolder *h = holding(c);
    if (c && !h)
        delete c;
    return h;
}

CertificateHolder *CertificateHolder::createFromX509(ZandrelX509 *x509, LogBase &log)
{
    Certificate *c = Certificate::createFromX509(x509, log);
    CertificateHolder *h = holding(c);
    if (c && !h)
        delete c;
    return h;
}

Certificate *CertificateHolder::getCertPtr(LogBase &log)
{
    if (m_tag != kValidTag) {
        Psdk::corruptObjectHook(0);
        return nullptr;
    }
    if (!m_cert) {
        Certificate *c = nullptr;
        if (m_text)
            c = Certificate::createFromPemOrBase64(m_text->getString(), m_text->getSize(), m_sysCerts, log);
        else if (m_bytes)
            c = Certificate::createFromBinary(m_bytes->getData(), m_bytes->getSize(), m_sysCerts, log);
        else if (m_der)
            c = Certificate::certCreateFromDer(m_der->getData(), m_der->getSize(), nullptr, log);
        dropPendingForms();
        if (c) {
            c->addRef();
            m_cert = c;
        }
    }
    if (!m_cert)
        return nullptr;
    if (!m_cert->isValidObject()) {
        Psdk::corruptObjectHook(0);
        return nullptr;
    }
    return m_cert;
}

void CertificateHolder::setCert(Certificate *cert)
{
    if (m_tag != kValidTag) {
        Psdk::corruptObjectHook(0);
        return;
    }
    if (!cert || cert == m_cert)
        return;
    if (!cert->isValidObject()) {
        Psdk::corruptObjectHook(0);
        return;
    }
    dropPendingForms();
    if (m_cert && !m_cert->isValidObject()) {
        Psdk::corruptObjectHook(0);
        return;
    }
    cert->addRef();
    if (m_cert)
        m_cert->release();
    m_cert = cert;
}

CertificateHolder *CertificateHolder::clone() const
{
    auto *h = new (std::nothrow) CertificateHolder();
    if (!h)
        return nullptr;
    if (m_cert) {
        h->setCert(m_cert);
        return h;
    }
    h->holdSysCerts(m_sysCerts);
    if (m_text) {
        h->m_text = new (std::nothrow) StringBuffer();
        if (h->m_text)
            h->m_text->appendN(m_text->getString(), m_text->getSize());
    } else if (m_bytes) {
        h->m_bytes = copyBytes(m_bytes->getData(), m_bytes->getSize());
    } else if (m_der) {
        h->m_der = copyBytes(m_der->getData(), m_der->getSize());
    }
    return h;
}

void CertificateHolder::dropPendingForms()
{
    delete m_text;
    delete m_bytes;
    delete m_der;
    m_text = nullptr;
    m_bytes = nullptr;
    m_der = nullptr;
}

Certificate *CertificateHolder::certAt(const ExtPtrArray &holders, int32_t index, LogBase &log)
{
    auto *h = static_cast<CertificateHolder *>(holders.elementAt(index));
    return h ? h->getCertPtr(log) : nullptr;
}

bool CertificateHolder::appendToList(Certificate *cert, ExtPtrArray &holders, LogBase &)
{
    return appendOrDelete(holders, holding(cert));
}

bool CertificateHolder::copyList(const ExtPtrArray &from, ExtPtrArray &to)
{
    for (int32_t i = 0; i < from.getSize(); ++i) {
        auto *h = static_cast<CertificateHolder *>(from.elementAt(i));
        if (!h)
            continue;
        if (CertificateHolder *c = h->clone())
            if (!to.appendObject(c))
                delete c;
    }
    return true;
}
