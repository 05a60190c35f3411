// A temporary crypto folder and CA bundle for the CryptoAPI stand-in tests,
// and certificates made by openssl.
#pragma once

#include <cstdlib>
#include <string>

#include "core/log/ZdLogger.h"
#include "core/strings/StringBuffer.h"
#include "pki/capi/Crypt32.h"
#include "tests/pki/PkiTestSupport.h"
#include "tests/support/TempDir.h"

namespace capitest {

using pkitest::Bytes;

// Points ZANDREL_CRYPTO_DIR and ZANDREL_CA_BUNDLE into a fresh folder for the test.
class CryptoFolder {
public:
    CryptoFolder()
    {
        ::setenv("ZANDREL_CRYPTO_DIR", m_dir.file("crypto").c_str(), 1);
        ::setenv("ZANDREL_CA_BUNDLE", "", 1);
    }
    ~CryptoFolder()
    {
        ::unsetenv("ZANDREL_CRYPTO_DIR");
        ::unsetenv("ZANDREL_CA_BUNDLE");
    }
    std::string file(const std::string &name) const { return m_dir.file(name); }
    std::string crypto(const std::string &rel) const { return m_dir.file("crypto/" + rel); }

private:
    zdtest::TempDir m_dir;
};

// A self-signed certificate for subj (openssl -subj form) as DER; days may be negative for an expired one
// (done with -not_before/-not_after when days is negative).
inline Bytes makeCert(const CryptoFolder &f, const std::string &name, const std::string &subj,
                      const std::string &extra = "")
{
    const std::string key = f.file(name + ".key"), der = f.file(name + ".der");
    const std::string cmd = "openssl req -x509 -newkey rsa:1024 -nodes -keyout '" + key + "' -subj '" + subj +
                            "' -days 30 -outform DER -out '" + der + "' " + extra + " 2>/dev/null";
    if (pkitest::shell(cmd) != 0)
        return {};
    return pkitest::readFile(der);
}

inline std::wstring wide(const std::string &s) { return std::wstring(s.begin(), s.end()); }

inline capi::HCERTSTORE openSystem(bool machine, const char *name, bool readOnly)
{
    const std::wstring w = wide(name);
    return capi::CertOpenStore(capi::CERT_STORE_PROV_SYSTEM_W, 0, 0,
                               (machine ? capi::CERT_SYSTEM_STORE_LOCAL_MACHINE : capi::CERT_SYSTEM_STORE_CURRENT_USER) |
                                   (readOnly ? capi::CERT_STORE_READONLY_FLAG : 0),
                               w.c_str());
}

inline int countCerts(capi::HCERTSTORE s)
{
    int n = 0;
    for (capi::PCCERT_CONTEXT c = capi::CertEnumCertificatesInStore(s, nullptr); c;
         c = capi::CertEnumCertificatesInStore(s, c))
        ++n;
    return n;
}

inline std::string subjectText(capi::PCCERT_CONTEXT c)
{
    wchar_t buf[512];
    capi::CertNameToStrW(1, &c->pCertInfo->Subject, capi::CERT_X500_NAME_STR, buf, 512);
    std::string out;
    for (const wchar_t *p = buf; *p; ++p)
        out += char(*p);
    return out;
}

// Everything the log holds, as text.
inline std::string logText(_zdLogger &log)
{
    StringBuffer sb;
    log.getText(sb);
    return sb.getString();
}

} // namespace capitest
