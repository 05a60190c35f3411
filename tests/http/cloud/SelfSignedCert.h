#pragma once
// A self-signed certificate made by "openssl req -x509", loaded without its
// private key (what the token calls get when the caller forgot the key), or
// with it from a PFX made by "openssl pkcs12 -export" in the PKCS#12 PBE form.
#include <string>

#include "core/strings/XString.h"
#include "pki/api/ClsCert.h"
#include "tests/support/Command.h"
#include "tests/support/OpensslPkcs12.h"
#include "tests/support/TempDir.h"

namespace certtest {

// Null when the certificate cannot be loaded.
inline ClsCert *selfSignedCertWithoutKey(zdtest::TempDir &dir)
{
    const std::string key = dir.file("key.pem"), cert = dir.file("cert.pem");
    zdtest::mustRun("openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=svc -days 1 -keyout " +
                    zdtest::shellQuote(key) + " -out " + zdtest::shellQuote(cert) + " 2>/dev/null");
    ClsCert *c = ClsCert::createNewCls();
    XString path(cert.c_str());
    if (c && !c->LoadFromFile(path)) {
        c->release();
        return nullptr;
    }
    return c;
}

// The PFX's certificate with its key; cert.pem beside it for the verifier. Null when it cannot be loaded.
inline ClsCert *selfSignedCertFromPfx(zdtest::TempDir &dir)
{
    const std::string key = dir.file("key.pem"), cert = dir.file("cert.pem"), pfx = dir.file("cert.pfx");
    zdtest::mustRun("openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=svc -days 1 -keyout " +
                    zdtest::shellQuote(key) + " -out " + zdtest::shellQuote(cert) + " 2>/dev/null");
    zdtest::mustRun("openssl pkcs12 -export" + std::string(zdtest::kOpensslPkcs12Pbe) + " -in " +
                    zdtest::shellQuote(cert) + " -inkey " +
                    zdtest::shellQuote(key) + " -passout pass:pfxpw -out " + zdtest::shellQuote(pfx));
    ClsCert *c = ClsCert::createNewCls();
    XString path(pfx.c_str()), password("pfxpw");
    if (c && !c->LoadPfxFile(path, password)) {
        c->release();
        return nullptr;
    }
    return c;
}

} // namespace certtest
