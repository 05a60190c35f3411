#pragma once
// Which peer program checks a row of the TLS interop tables. A row is written
// for openssl (its s_server or s_client options), or for GnuTLS alone (its
// priority string); an openssl row whose suite an openssl may be built without
// (finite-field DHE) has a GnuTLS form too. Before the row, the peer it is
// written for is asked whether it can do the row's version and suite at all,
// then, for an openssl row, GnuTLS; the row runs against the first that can,
// or is skipped with their words. Only the peers are asked (PeerAbilities.h),
// never anything of ours: a row a peer said it can do and then fails is our
// fault.
#include <string>
#include <vector>

#include "tests/support/PeerRows.h"

namespace tlstest {

// A row in GnuTLS's words: the priority string gnutls-serv or gnutls-cli gets,
// and the suite's name as `gnutls-cli --list` prints it (empty: the row takes
// any suite of the priority string). No priority: no such form.
struct GnutlsForm {
    std::string priority;
    std::string suite;
};

enum class RowPeer { Openssl, Gnutls, None };

// Asks openssl about the version option (-tls1, -tls1_1, -tls1_2) and -cipher
// string among opensslOptions (a row without -cipher takes openssl's default
// suites: nothing to ask), then GnuTLS about its form. Records the choice in
// table: ran, ran against GnuTLS with openssl's words, or skipped with both.
RowPeer rowPeer(zdtest::PeerRows &table, const std::string &row, const std::vector<std::string> &opensslOptions,
                const GnutlsForm &gnutls = {});

// The same for options written as one line of words.
RowPeer rowPeer(zdtest::PeerRows &table, const std::string &row, const std::string &opensslOptions,
                const GnutlsForm &gnutls = {});

// A row written for GnuTLS alone: asks GnuTLS about its form. Records in
// table that it ran, or that it was skipped with GnuTLS's words.
RowPeer gnutlsRowPeer(zdtest::PeerRows &table, const std::string &row, const GnutlsForm &gnutls);

} // namespace tlstest
