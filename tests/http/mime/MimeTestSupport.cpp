/*
 * Runs the Python peer script for the MIME tests and hands back its output, either raw or decoded
 * from hex so that any bytes can be compared, and reports a missing Python module as a test
 * failure.
 */
#include "tests/http/mime/MimeTestSupport.h"

#include <gtest/gtest.h>

namespace mimetest {

std::string peerText(const std::vector<std::string> &args)
{
    // Starts as a failure, so an exit code that was never filled in is reported as well.
    int code = -1;
    std::string out = authtest::runFixture("mime_peer.py", args, &code);
    EXPECT_EQ(code, 0) << "mime_peer.py failed for mode " << args.front();
    return out;
}

std::string peerHex(const std::vector<std::string> &args)
{
    std::string out = peerText(args);
    // The line end printed by the peer must go first, as it is not part of the hex text.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    authtest::Bytes b = authtest::fromHex(out);
    return std::string(b.begin(), b.end());
}

bool requirePython(const char *module)
{
    if (authtest::havePythonModule(module))
        return true;
    ADD_FAILURE() << "the peer needs the Python module " << module << " (tools/setup-debian.sh installs it)";
    return false;
}

} // namespace mimetest
