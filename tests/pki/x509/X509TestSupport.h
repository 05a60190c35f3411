// Helpers of the X.509 tests: the fixture certificates (made once per run by
// make_fixtures.py), models loaded from bytes, and the peer's field lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/containers/ExtPtrArray.h"
#include "pki/x509/Certificate.h"
#include "pki/x509/TrustedRoots.h"
#include "pki/x509/UnparsedCert.h"
#include "pki/x509/ZandrelX509.h"
#include "tests/pki/PkiTestSupport.h"

namespace x509test {

using pkitest::Bytes;

inline std::string sourceDir() { return std::string(ZD_SOURCE_DIR) + "/tests/pki/x509"; }

// The folder of fixture certificates; empty when the generator failed.
inline const std::string &fixtureDir()
{
    static const std::string dir = [] {
        std::string d = pkitest::tempPath("_x509fx");
        const std::string cmd = "mkdir -p " + d + " && " + std::string(ZD_PYTHON) + " " + sourceDir() + "/make_fixtures.py " + d + " 2>&1";
        std::string out;
        if (pkitest::shell(cmd, &out) != 0)
            return std::string();
        static std::string removeLater;
        removeLater = d;
        std::atexit([] { pkitest::shell("rm -rf " + removeLater); });
        return d;
    }();
    return dir;
}

inline Bytes fixture(const std::string &file) { return pkitest::readFile(fixtureDir() + "/" + file); }

inline DataBuffer db(const Bytes &b)
{
    DataBuffer d;
    d.append(b.data(), uint32_t(b.size()));
    return d;
}

// One model with one reference, released at the end of the scope.
struct Model {
    explicit Model(const Bytes &der, LogBase *log = nullptr) : x(ZandrelX509::create())
    {
        x->addRef();
        LogNull quiet;
        loaded = x->loadX509Der(db(der), log ? *log : quiet);
    }
    ~Model() { x->release(); }
    Model(const Model &) = delete;
    Model &operator=(const Model &) = delete;
    ZandrelX509 *operator->() const { return x; }
    ZandrelX509 *x;
    bool loaded = false;
};

// One certificate with one reference for the scope; null when creation failed.
struct Cert {
    explicit Cert(Certificate *c) : p(c)
    {
        if (p)
            p->addRef();
    }
    ~Cert()
    {
        if (p)
            p->release();
    }
    Cert(const Cert &) = delete;
    Cert &operator=(const Cert &) = delete;
    Certificate *operator->() const { return p; }
    Certificate *p;
};

// Activates the fixture certificates named as the process's explicit roots (none: empties them).
inline void activateRoots(std::initializer_list<const char *> files)
{
    ExtPtrArray list;
    list.setOwnsItems(true);
    LogNull log;
    for (const char *f : files) {
        Model m(fixture(f));
        auto *u = new UnparsedCert();
        m->getDN(true, false, u->subjectDn, log);
        m->getDer(u->der);
        list.appendObject(u);
    }
    TrustedRoots::replaceAll(list, log);
}

// PKITS certificates, from Debian's python3-cryptography-vectors.
inline std::string pkitsPath(const std::string &name)
{
    return "/usr/lib/python3/dist-packages/cryptography_vectors/x509/PKITS_data/certs/" + name + ".crt";
}

inline std::vector<std::string> splitTabs(const std::string &line)
{
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string item;
    while (std::getline(ss, item, '\t'))
        f.push_back(item);
    return f;
}

} // namespace x509test

#define X509_REQUIRE_PKITS(name)                                                                                 \
    ASSERT_FALSE(pkitest::readFile(x509test::pkitsPath(name)).empty())                                                \
        << "PKITS certificate " << name << " not found: run tools/setup-debian.sh (python3-cryptography-vectors)"

#define X509_REQUIRE_FIXTURES() ASSERT_FALSE(x509test::fixtureDir().empty()) << "make_fixtures.py failed (python3-cryptography, openssl)"
