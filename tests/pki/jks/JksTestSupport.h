// Helpers of the key store tests: the fixtures (made once per build tree by
// make_fixtures.sh with keytool, OpenSSL and the Java reader), the Java
// reader run over stores, and its dump read back as entries by alias.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/strings/XString.h"
#include "crypto/hash/Sha1.h"
#include "pki/jks/ClsJavaKeyStore.h"
#include "tests/pki/PkiTestSupport.h"

namespace jkstest {

inline const std::string &fixtureDir()
{
    static std::string failure;
    static const std::string dir = pkitest::madeFixtureDir("jks_fixtures", "tests/pki/jks/make_fixtures.sh", failure);
    EXPECT_FALSE(dir.empty()) << "make_fixtures.sh failed (are keytool, javac and openssl installed? run "
                                 "tools/setup-debian.sh): "
                              << failure;
    return dir;
}

inline std::string path(const std::string &file) { return fixtureDir() + "/" + file; }


// One entry as the Java reader printed it: the words after the alias by name
// ("date", "key", "alg", "cert"), every "chain" in order, and the kind.
struct JavaEntry {
    std::string kind;
    std::map<std::string, std::string> fields;
    std::vector<std::string> chain;
};

// Per store path: its entries by alias, or the error line under "error".
struct JavaDump {
    std::map<std::string, std::map<std::string, JavaEntry>> stores;
    std::map<std::string, std::string> errors;
};

inline JavaDump parseDump(const std::string &text)
{
    JavaDump dump;
    std::istringstream in(text);
    std::string line, store;
    while (std::getline(in, line)) {
        if (line.rfind("store ", 0) == 0) {
            store = line.substr(6);
            dump.stores[store];
        } else if (line.rfind("error ", 0) == 0) {
            dump.errors[store] = line.substr(6);
        } else if (line.rfind("alias=", 0) == 0) {
            std::istringstream words(line);
            std::string word, alias;
            JavaEntry e;
            while (words >> word) {
                const size_t eq = word.find('=');
                if (eq == std::string::npos)
                    e.kind = word;
                else if (word.compare(0, eq, "alias") == 0)
                    alias = word.substr(eq + 1);
                else if (word.compare(0, eq, "chain") == 0)
                    e.chain.push_back(word.substr(eq + 1));
                else
                    e.fields[word.substr(0, eq)] = word.substr(eq + 1);
            }
            dump.stores[store][alias] = e;
        }
    }
    return dump;
}

// The Java reader over stores given in fours (type, path, store password, key password).
inline JavaDump runJavaPeer(const std::vector<std::string> &args)
{
    std::string cmd = "cd " + fixtureDir() + " && java -cp . JksPeer";
    for (const std::string &a : args)
        cmd += " '" + a + "'";
    std::string out;
    EXPECT_EQ(pkitest::shell(cmd + " 2>&1", &out), 0) << out;
    return parseDump(out);
}

inline std::string sha1Hex(const DataBuffer &der)
{
    DataBuffer digest;
    _zdSha1::sha1Data(der, digest);
    return pkitest::hexOf(digest);
}

// The object's last method log.
inline std::string lastLog(ClsBase &obj)
{
    XString text;
    obj.get_LastLogText(text);
    return text.getUtf8();
}

inline XString xs(const std::string &s) { return XString(s.c_str()); }

} // namespace jkstest
