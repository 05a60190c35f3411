// Loads hostile bytes as a certificate (DER, p7b, PEM, base64) and reads every field back.
#include <cstddef>
#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "os/time/ZandrelSysTime.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/ZandrelX509.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    LogNull log;
    ZandrelX509 *x = ZandrelX509::create();
    // This reference is given back by the release() after the block, which runs whether or not the
    // load succeeds.
    x->addRef();
    DataBuffer der;
    der.append(data, uint32_t(size));
    // The fields are read only from an object that loaded; s and sb are reused between the
    // getters, so they also meet output strings that already hold text.
    if (x->loadX509Der(der, log)) {
        XString s;
        x->getDN(true, true, s, log);
        x->getDN(false, true, s, log);
        x->getSerialNumber(s);
        x->getRfc822Name(s, log);
        ZandrelSysTime t;
        x->getValidFrom(t, log);
        x->getValidTo(t, log);
        StringBuffer sb;
        x->getSubjectKeyIdentifier(sb, log);
        x->x509GetKeyModulus(sb, log);
        x->verifyCertSignature(nullptr, log);
    }
    x->release();
    // The second loader gets the same bytes whatever the first one made of them. It reports
    // failure with null, so the addRef and release pair stays inside the if.
    if (Certificate *c = Certificate::createFromBinary(data, uint32_t(size), nullptr, log)) {
        c->addRef();
        XString s;
        c->getSubjectDN(s, log);
        c->forSecureEmail(log);
        c->getIntendedKeyUsage(log);
        StringBuffer url;
        c->getOcspUrl(url, log);
        c->release();
    }
    return 0;
}
