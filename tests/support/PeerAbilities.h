#pragma once
// What a peer program can do on this machine, asked of the peer itself (under
// the tests' own policies) before a row that needs it: nothing of ours takes
// part, so a row is skipped only for what the peer cannot do at all.
#include <string>

namespace zdtest {

struct PeerAbility {
    bool can = false;
    std::string words;  // when it cannot: the command and what the peer said (PeerRows makes it one line)
};

// Whether openssl offers a suite of the cipher string at the version (e.g.
// "-tls1_2"; TLS 1.3 suites do not count): `openssl ciphers -s`. program is
// the openssl to ask.
PeerAbility opensslCipherSuite(const std::string &cipher, const std::string &version,
                               const std::string &program = "openssl");

// Whether GnuTLS lists the suite (its own name, e.g. "TLS_DHE_RSA_AES_128_CBC_SHA1")
// under the priority string: `gnutls-cli --list --priority`. An empty suite:
// whether it takes the priority string and lists any suite under it.
PeerAbility gnutlsCipherSuite(const std::string &priority, const std::string &suite,
                              const std::string &program = "gnutls-cli");

// Whether OpenSSH lists the algorithm under the configuration option
// (KexAlgorithms, Ciphers, MACs, HostKeyAlgorithms, PubkeyAcceptedAlgorithms)
// or the query ("key": the key types it reads and writes): `ssh -Q <option>`.
// The client, sshd and ssh-keygen come from one build.
PeerAbility opensshAlgorithm(const std::string &option, const std::string &name, const std::string &program = "ssh");

// The providers an openssl command loads: its configured ones, or the legacy
// one beside the default (`-provider legacy -provider default`, or
// `pkcs12 -legacy`, which loads both).
enum class OpensslProviders { Configured, Legacy };

// The arguments that load them, with a leading space: "" or " -provider legacy -provider default".
std::string opensslProviderArgs(OpensslProviders providers);

// Whether openssl provides the algorithm under the listing option
// ("-cipher-algorithms", "-digest-algorithms", "-key-managers" for the key
// types genpkey makes), by any of its names in any case (e.g. "des-ede3-cbc",
// "md4", "DSA"), with the providers the row's command loads:
// `openssl list <listing> [-provider legacy -provider default]`.
PeerAbility opensslAlgorithm(const std::string &listing, const std::string &name,
                             OpensslProviders providers = OpensslProviders::Configured,
                             const std::string &program = "openssl");

// Whether the tests' Python runs the code without an error (e.g. "import
// hashlib; hashlib.new('md4')"); the words are the error's last line. An
// empty program is the Python the tests run.
PeerAbility pythonAbility(const std::string &code, const std::string &program = "");

} // namespace zdtest
