#pragma once
// The peers' own configuration. A machine may switch algorithms off in the
// system-wide policies of OpenSSL, GnuTLS, ssh and the JDK; the tests' peers
// read the tests' own files instead (tests/fixtures/peers), so the same row
// gets the same verdict on any machine.
#include <string>

namespace zdtest {

// Points this process's environment, and so every peer it starts, at the
// tests' own OpenSSL configuration, GnuTLS priority file and JDK security
// properties. The tests' main and the benchmarks call it before anything runs.
void usePeerPolicies();

// The ssh client's own configuration, for ssh -F (the client reads no
// environment variable that would replace the system's file).
std::string sshClientConfig();

} // namespace zdtest
