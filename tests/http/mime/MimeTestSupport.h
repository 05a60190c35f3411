// Helpers of the MIME tests: hex texts for the Python peer and its answers.
#pragma once

#include <string>
#include <vector>

#include "tests/http/auth/AuthTestSupport.h"

namespace mimetest {

inline std::string hexOf(const std::string &s)
{
    return authtest::toHex(reinterpret_cast<const uint8_t *>(s.data()), s.size());
}

// The peer's first output line read back from hex ("" with a failure recorded when it failed).
std::string peerHex(const std::vector<std::string> &args);
// The peer's raw output.
std::string peerText(const std::vector<std::string> &args);
// Fails the test with a clear message when a Python module is missing.
bool requirePython(const char *module);

} // namespace mimetest
