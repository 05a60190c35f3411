#include "tests/support/PeerPolicy.h"

#include <cstdlib>

namespace zdtest {

namespace {

std::string policyFile(const char *name) { return std::string(ZD_FIXTURE_DIR) + "/peers/" + name; }

} // namespace

void usePeerPolicies()
{
    setenv("OPENSSL_CONF", policyFile("openssl.cnf").c_str(), 1);
    setenv("GNUTLS_SYSTEM_PRIORITY_FILE", policyFile("gnutls.config").c_str(), 1);
    // One '=': the file's limits replace the machine's, its providers stay.
    setenv("JAVA_TOOL_OPTIONS", ("-Djava.security.properties=" + policyFile("java.security")).c_str(), 1);
}

std::string sshClientConfig() { return policyFile("ssh_config"); }

} // namespace zdtest
