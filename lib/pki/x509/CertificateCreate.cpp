// Certificates from the forms they arrive in: DER (a p7b's first member
// included), PEM, base64, UTF-16LE base64, files, and parsed models.
#include <cstring>
#include <new>
#include <string>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/ZandrelX509.h"
#include "text/coding/ContentCoding.h"

namespace {

constexpr const char *kCertMarker = "-----BEGIN CERTIFICATE-----";
constexpr const char *kPkcs7Marker = "-----BEGIN PKCS7-----";

bool startsWith(const char *text, uint32_t n, const char *marker)
{
    const uint32_t m = uint32_t(std::strlen(marker));
    return text && n >= m && std::memcmp(text, marker, m) == 0;
}

Certificate *fromPemBlock(const char *text, uint32_t n, const char *marker, SystemCerts *sysCerts, LogBase &log)
{
    if (!startsWith(text, n, marker))
        return nullptr;
    const char *end = text + n;
    const char *p = text + std::strlen(marker);
    while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
        ++p;
    const char *stop = p;
    while (stop < end && !(end - stop >= 8 && std::memcmp(stop, "-----END", 8) == 0))
        ++stop;
    DataBuffer der;
    if (!ContentCoding::decodeBase64ToDb(p, uint32_t(stop - p), der) || der.getSize() == 0)
        return nullptr;
    return Certificate::certCreateFromDer(der.getData(), der.getSize(), sysCerts, log);
}

} // namespace

Certificate *Certificate::create() { return new (std::nothrow) Certificate(); }

Certificate *Certificate::createFromX509(ZandrelX509 *x509, LogBase &)
{
    if (!x509)
        return nullptr;
    Certificate *c = create();
    if (c)
        c->m_x509.setX509(x509);
    return c;
}

Certificate *Certificate::createFromX509Ref(ZandrelX509 *x509, LogBase &log)
{
    Certificate *c = createFromX509(x509, log);
    if (c)
        c->addRef();
    return c;
}

Certificate *Certificate::certCreateFromDer(const unsigned char *der, uint32_t n, SystemCerts *sysCerts, LogBase &log)
{
    LogContextExitor ctx(log, "certCreateFromDer");
    Certificate *c = create();
    if (!c)
        return nullptr;
    ZandrelX509 *x = c->m_x509.getX509();
    if (!x || !x->loadX509DerAlt(der, n, sysCerts, log)) {
        delete c;
        return nullptr;
    }
    return c;
}

Certificate *Certificate::createFromCertPem(const char *text, uint32_t n, SystemCerts *sysCerts, LogBase &log)
{
    return fromPemBlock(text, n, kCertMarker, sysCerts, log);
}

Certificate *Certificate::createFromPkcs7Pem(const char *text, uint32_t n, SystemCerts *sysCerts, LogBase &log)
{
    return fromPemBlock(text, n, kPkcs7Marker, sysCerts, log);
}

Certificate *Certificate::createFromPemOrBase64(const char *text, uint32_t n, SystemCerts *sysCerts, LogBase &log)
{
    if (!text || n == 0)
        return nullptr;
    if (startsWith(text, n, kCertMarker))
        return createFromCertPem(text, n, sysCerts, log);
    if (startsWith(text, n, kPkcs7Marker))
        return createFromPkcs7Pem(text, n, sysCerts, log);
    DataBuffer der;
    if (!ContentCoding::decodeBase64ToDb(text, n, der) || der.getSize() == 0)
        return nullptr;
    return createFromBinary(der.getData(), der.getSize(), sysCerts, log);
}

Certificate *Certificate::createFromBinary(const unsigned char *bytes, uint32_t n, SystemCerts *sysCerts, LogBase &log)
{
    LogContextExitor ctx(log, "createFromBinary");
    if (!bytes || n == 0)
        return nullptr;
    StringBuffer text;
    text.appendN(bytes, n);
    const char *s = text.getString();
    for (const char *marker : {kCertMarker, kPkcs7Marker}) {
        if (const char *at = std::strstr(s, marker)) {
            log.logInfo(marker == kCertMarker ? "Found -----BEGIN CERTIFICATE-----" : "Found -----BEGIN PKCS7-----");
            const uint32_t rest = text.getSize() - uint32_t(at - s);
            return marker == kCertMarker ? createFromCertPem(at, rest, sysCerts, log)
                                          : createFromPkcs7Pem(at, rest, sysCerts, log);
        }
    }
    const char *asText = reinterpret_cast<const char *>(bytes);
    if (ContentCoding::isBase64Text(asText, n)) {
        log.logInfo("Loading cert from base64...");
        return createFromPemOrBase64(asText, n, sysCerts, log);
    }
    if (ContentCoding::isBase64Utf16Le(bytes, n)) {
        log.logInfo("Loading cert from Utf16LE base64...");
        XString wide;
        std::u16string units(n / 2, u'\0');
        std::memcpy(units.data(), bytes, (n / 2) * 2);
        wide.setFromUtf16N(units.data(), n / 2);
        const char *utf8 = wide.getUtf8();
        return createFromPemOrBase64(utf8, uint32_t(std::strlen(utf8)), sysCerts, log);
    }
    return certCreateFromDer(bytes, n, sysCerts, log);
}

Certificate *Certificate::createFromFile(const char *path, SystemCerts *sysCerts, LogBase &log)
{
    LogContextExitor ctx(log, "createFromFile");
    DataBuffer bytes;
    if (!bytes.loadFile(path, &log))
        return nullptr;
    return createFromBinary(bytes.getData(), bytes.getSize(), sysCerts, log);
}
