#pragma once
// The rows of a table checked against peer programs. A row that no installed
// peer can check on this machine (a suite its library was built without) is
// skipped, named with the peer's own words: printed in the test's output and,
// when ZD_PEER_SKIPS names a file, appended to it as one line. A table that
// could run none of its rows fails its test. A row checked against another
// peer than the one it is written for is named in the output too.
#include <string>

#include "tests/support/PeerAbilities.h"

namespace zdtest {

class PeerRows {
public:
    PeerRows();
    ~PeerRows();
    PeerRows(const PeerRows &) = delete;
    PeerRows &operator=(const PeerRows &) = delete;

    void ran() { ++m_ran; }
    // Ran against peer, because the row's own peer said why it cannot.
    void ranAgainst(const std::string &row, const std::string &peer, const std::string &why);
    void skip(const std::string &row, const std::string &peerWords);
    // Counts the row as run when the peer can, else skips it with its words.
    bool runs(const std::string &row, const PeerAbility &peer);

private:
    std::string m_test;
    int m_ran = 0;
    int m_skipped = 0;
};

} // namespace zdtest
