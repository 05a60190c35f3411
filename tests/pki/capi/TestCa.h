// An openssl CA for the chain and revocation tests: a self-signed root, the
// leaves it issues (with a CRL distribution point when asked) and the CRLs
// `openssl ca -gencrl` makes after `openssl ca -revoke`. A time shift
// ("-40d") runs openssl under faketime, for expired leaves and stale CRLs.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/pki/capi/CapiTestSupport.h"

namespace capitest {

class TestCa {
public:
    // The root is "/CN=<rootCn>/O=Test" (rootCn: "<name> Root" when empty).
    TestCa(const CryptoFolder &f, const std::string &name, const std::string &rootCn = "") : m_dir(f.file(name))
    {
        m_ok = run("mkdir -p '" + m_dir + "/new' && : > '" + m_dir + "/index.txt' && echo 01 > '" + m_dir +
                   "/crlnumber'");
        std::ofstream(m_dir + "/ca.cnf") << "[ca]\ndefault_ca = d\n[d]\ndatabase = " << m_dir
                                         << "/index.txt\nnew_certs_dir = " << m_dir
                                         << "/new\ncertificate = " << m_dir << "/root.pem\nprivate_key = " << m_dir
                                         << "/root.key\ncrlnumber = " << m_dir
                                         << "/crlnumber\ndefault_md = sha256\ndefault_crl_days = 7\n"
                                            "policy = p\n[p]\ncommonName = supplied\n";
        m_ok = m_ok && run("openssl req -x509 -newkey rsa:1024 -nodes -keyout '" + m_dir + "/root.key' -subj '/CN=" +
                           (rootCn.empty() ? name + " Root" : rootCn) + "/O=Test' -days 365 -addext basicConstraints=critical,CA:TRUE -out '" + m_dir +
                           "/root.pem'");
        root = der("root");
    }

    bool ok() const { return m_ok && !root.empty(); }

    // Extension lines for a leaf: a CRL distribution point, an OCSP responder.
    static std::string cdp(const std::string &url) { return "crlDistributionPoints = URI:" + url + "\n"; }
    static std::string ocsp(const std::string &url) { return "authorityInfoAccess = OCSP;URI:" + url + "\n"; }

    // A leaf with the serial (hex) and the extension lines given, known to the
    // CA's database (so its responder answers "good" until it is revoked).
    Bytes issue(const std::string &leaf, const std::string &serialHex, const std::string &extensions = "",
                const std::string &shift = "")
    {
        const std::string base = m_dir + "/" + leaf;
        std::ofstream(base + ".ext") << "subjectKeyIdentifier = hash\nauthorityKeyIdentifier = keyid\n"
                                     << extensions;
        if (!run("openssl req -new -newkey rsa:1024 -nodes -keyout '" + base + ".key' -subj '/CN=" + leaf +
                 "' -out '" + base + ".csr'") ||
            !run(faked(shift) + "openssl x509 -req -in '" + base + ".csr' -CA '" + m_dir + "/root.pem' -CAkey '" +
                 m_dir + "/root.key' -set_serial 0x" + serialHex + " -days 30 -extfile '" + base + ".ext' -out '" +
                 base + ".pem'") ||
            !run("openssl ca -config '" + m_dir + "/ca.cnf' -valid '" + base + ".pem'"))
            return {};
        return der(leaf);
    }

    bool revoke(const std::string &leaf, const std::string &reason = "keyCompromise")
    {
        return run("openssl ca -config '" + m_dir + "/ca.cnf' -revoke '" + m_dir + "/" + leaf + ".pem' -crl_reason " +
                   reason);
    }

    // The current CRL as DER (PEM with pem set), made through `openssl crl`.
    Bytes crl(const std::string &shift = "", bool pem = false)
    {
        const std::string out = m_dir + "/crl";
        if (!run(faked(shift) + "openssl ca -config '" + m_dir + "/ca.cnf' -gencrl -out '" + out + ".pem'") ||
            !run("openssl crl -in '" + out + ".pem' -outform " + (pem ? "PEM" : "DER") + " -out '" + out + ".out'"))
            return {};
        return pkitest::readFile(out + ".out");
    }

    // The files an OCSP responder for this CA needs; file("leaf", ".pem") names what issue made.
    std::string index() const { return m_dir + "/index.txt"; }
    std::string file(const std::string &leaf, const std::string &suffix) const { return m_dir + "/" + leaf + suffix; }
    std::string rootPem() const { return m_dir + "/root.pem"; }
    std::string rootKey() const { return m_dir + "/root.key"; }

    Bytes root;

private:
    static std::string faked(const std::string &shift) { return shift.empty() ? "" : "faketime -f '" + shift + "' "; }
    // A failing step fails the test at once with the command and what it said.
    static bool run(const std::string &cmd)
    {
        const zdtest::CommandResult r = zdtest::runCommand(cmd, {}, zdtest::Stderr::Merge);
        if (!r.ok())
            ADD_FAILURE() << "status " << r.status << ": " << cmd << "\n" << r.out;
        return r.ok();
    }
    Bytes der(const std::string &name)
    {
        const std::string base = m_dir + "/" + name;
        if (!run("openssl x509 -in '" + base + ".pem' -outform DER -out '" + base + ".der'"))
            return {};
        return pkitest::readFile(base + ".der");
    }

    std::string m_dir;
    bool m_ok = false;
};

inline bool addTo(bool machine, const char *storeName, const Bytes &der)
{
    capi::HCERTSTORE s = openSystem(machine, storeName, false);
    const bool ok = s && capi::CertAddEncodedCertificateToStore(s, 1, der.data(), uint32_t(der.size()),
                                                                capi::CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    if (s)
        capi::CertCloseStore(s, 0);
    return ok;
}

} // namespace capitest
