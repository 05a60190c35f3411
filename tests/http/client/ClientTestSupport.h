// Helpers shared by the HTTP client tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace clienttest {

// The whole file as bytes ("" when it cannot be read).
inline std::string fileText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace clienttest
