/*
 * Keeps the public headers self-contained by reading their source text and following the quoted
 * includes from file to file. One test fails when a public header reaches anything outside the
 * permitted directories; the other requires a small source file for each header that includes it
 * and nothing else in quotes.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// The headers an application includes; each has a test source of its own that
// includes it alone (tests/api/headers/).
const char *const kPublicHeaders[] = {
    "ZdObject.h",   "ZdMultiByteBase.h", "ZdUtf16Base.h",          "ZdWideCharBase.h", "ZdString.h",
    "ZdByteData.h", "ZdClassWithCallbacks.h", "ZdBaseProgress.h", "ZdSettings.h", "ZdTask.h",
    "ZdHttp.h",     "ZdHttpRequest.h",   "ZdHttpResponse.h", "ZdBigFileAccess.h", "ZdStringArray.h",
    "ZdDateTime.h", "ZdDtObj.h", "ZdBinData.h", "ZdStringBuilder.h", "ZdPrivateKey.h", "ZdPublicKey.h", "ZdCert.h", "ZdCertChain.h", "ZdJsonObject.h", "ZdHashtable.h", "ZdTrustedRoots.h", "ZdXmlCertVault.h",
};

std::vector<std::string> quotedIncludes(const std::string &path)
{
    // A file that cannot be opened yields an empty list, the same as one without quoted includes.
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("#include \"", 0) != 0)
            continue;
        // 10 is the length of the prefix up to and including the opening quote, so the search
        // finds the closing one: #include "api/ZdTask.h" gives api/ZdTask.h. Indented lines and
        // angle brackets do not match.
        const size_t end = line.find('"', 10);
        if (end != std::string::npos)
            out.push_back(line.substr(10, end - 10));
    }
    return out;
}

// Every header a public header reaches through quoted includes.
std::set<std::string> closure(const std::string &header)
{
    std::set<std::string> seen;
    std::vector<std::string> todo{"api/" + header};
    while (!todo.empty()) {
        const std::string h = todo.back();
        todo.pop_back();
        // Skipping a header already seen ends the walk when headers include each other in a
        // circle.
        if (!seen.insert(h).second)
            continue;
        // Paths starting with platform/ are found from the source root, the others below lib.
        const std::string root = h.rfind("platform/", 0) == 0 ? ZD_SOURCE_DIR "/" : ZD_SOURCE_DIR "/lib/";
        for (const std::string &inc : quotedIncludes(root + h))
            todo.push_back(inc);
    }
    return seen;
}

} // namespace

TEST(PublicHeaders, ReachOnlyTheApiFrameAndThePlatformTypes)
{
    for (const char *header : kPublicHeaders) {
        for (const std::string &h : closure(header)) {
            const bool allowed = h.rfind("api/", 0) == 0 || h.rfind("platform/win32/", 0) == 0;
            EXPECT_TRUE(allowed) << header << " reaches " << h;
        }
    }
}

TEST(PublicHeaders, EachHasItsAloneSource)
{
    for (const char *header : kPublicHeaders) {
        std::string name(header);
        // Replaces the final ".h", so ZdTask.h becomes ZdTaskAlone.cpp.
        name.replace(name.size() - 2, 2, "Alone.cpp");
        const std::vector<std::string> incs = quotedIncludes(ZD_SOURCE_DIR "/tests/api/headers/" + name);
        // A missing source also fails here, since it gives no includes, and incs[0] is then not
        // touched.
        ASSERT_EQ(incs.size(), 1u) << name;
        EXPECT_EQ(incs[0], std::string("api/") + header);
    }
}
