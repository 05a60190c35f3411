/*
 * Settles a table row by asking the peers in turn: openssl first, then GnuTLS when the row has a
 * priority string. Each return of the first overload goes with one entry in the table (ran,
 * ranAgainst or skip). The overload for a line of words only splits it and forwards, while
 * gnutlsRowPeer leaves the recording to table.runs.
 */
#include "tests/net/tls/TlsRowPeer.h"

#include <sstream>

#include "tests/support/PeerAbilities.h"

namespace tlstest {

namespace {

bool isVersionOption(const std::string &word)
{
    return word == "-tls1" || word == "-tls1_1" || word == "-tls1_2";
}

} // namespace

RowPeer rowPeer(zdtest::PeerRows &table, const std::string &row, const std::vector<std::string> &opensslOptions,
                const GnutlsForm &gnutls)
{
    std::string version, cipher;
    // A repeated option overrides the earlier one. "-tls1 -cipher AES128-SHA:@SECLEVEL=0" leaves
    // version "-tls1" and cipher "AES128-SHA:@SECLEVEL=0". A last word "-cipher" with nothing
    // after it leaves cipher empty, so the row counts as run without openssl being asked.
    for (size_t i = 0; i < opensslOptions.size(); ++i) {
        if (isVersionOption(opensslOptions[i]))
            version = opensslOptions[i];
        else if (opensslOptions[i] == "-cipher" && i + 1 < opensslOptions.size())
            cipher = opensslOptions[i + 1];
    }
    if (cipher.empty()) {
        table.ran();
        return RowPeer::Openssl;
    }
    const zdtest::PeerAbility openssl = zdtest::opensslCipherSuite(cipher, version);
    if (openssl.can) {
        table.ran();
        return RowPeer::Openssl;
    }
    if (gnutls.priority.empty()) {
        table.skip(row, openssl.words);
        return RowPeer::None;
    }
    const zdtest::PeerAbility other = zdtest::gnutlsCipherSuite(gnutls.priority, gnutls.suite);
    if (other.can) {
        table.ranAgainst(row, "GnuTLS", openssl.words);
        return RowPeer::Gnutls;
    }
    table.skip(row, openssl.words + "; " + other.words);
    return RowPeer::None;
}

RowPeer rowPeer(zdtest::PeerRows &table, const std::string &row, const std::string &opensslOptions,
                const GnutlsForm &gnutls)
{
    std::istringstream line(opensslOptions);
    std::vector<std::string> words;
    for (std::string word; line >> word;)
        words.push_back(word);
    return rowPeer(table, row, words, gnutls);
}

RowPeer gnutlsRowPeer(zdtest::PeerRows &table, const std::string &row, const GnutlsForm &gnutls)
{
    return table.runs(row, zdtest::gnutlsCipherSuite(gnutls.priority, gnutls.suite)) ? RowPeer::Gnutls
                                                                                      : RowPeer::None;
}

} // namespace tlstest
