// Runs commands through the python3-cryptography peer, one line each.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/crypto/CryptoTestUtil.h"

namespace pktest {

// One run of the script serves the whole batch, and line i of its output answers command i.
inline std::vector<std::string> runPeerLines(const std::vector<std::string> &commands)
{
    std::string input;
    for (const std::string &c : commands)
        input += c + "\n";
    const std::string out = cryptotest::runPeer(
        std::string(ZD_PYTHON) + " " + ZD_SOURCE_DIR + "/tests/crypto/ec/ec_peer.py", cryptotest::asBytes(input));
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    EXPECT_EQ(lines.size(), commands.size()) << "python3 with the cryptography module is needed (python3-cryptography)";
    // The count check above does not stop the caller, so missing answers are filled with empty
    // strings and indexing by command stays in range.
    lines.resize(commands.size());
    return lines;
}

} // namespace pktest
