/*
 * Runs a scripted HTTP peer for the dialog tests and turns its request log back into data that
 * assertions can compare. The answers for the JSON endpoint and the file routes are merged into
 * one route list. Afterwards the log is filtered by method and target, and Python decodes the
 * posted bodies, which a second Python run can split into members. Bodies and members cross the
 * process boundary as hex, one line per item, so that newlines, blanks and NUL bytes inside them
 * cannot be taken for separators.
 */
#include "UpdatePeer.h"

#include "tests/support/PythonPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace apptest {

namespace {

// Copies the file routes and puts the JSON endpoint's route after them.
std::vector<enginetest::Route> routesOf(const std::vector<std::string> &jsonAnswers,
                                        const std::vector<enginetest::Route> &files)
{
    std::vector<enginetest::Route> routes = files;
    routes.push_back({kEndpoint, jsonAnswers});
    return routes;
}

// Reads two digits per byte, so "4b52" gives "KR". A single digit left at the end is dropped, and
// a pair that does not start with a hex digit makes std::stoi throw.
std::string fromHex(const std::string &hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

std::string hexOf(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // The bytes must be unsigned here: as a negative char, 0xED would give a negative index into
    // digits instead of 14 and 13.
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// Lines of hex text in, one line out per text: name=value pairs in hex, or "ERROR ...".
constexpr const char *kMemberReader = R"(
import json, sys
for line in sys.stdin:
    try:
        body = json.loads(bytes.fromhex(line.strip()).decode("utf-8"))
        assert isinstance(body, dict)
    except Exception as e:
        print("ERROR", line.strip(), e)
        continue
    print(" ".join(k.encode().hex() + "=" + (v if isinstance(v, str) else json.dumps(v)).encode().hex()
                   for k, v in body.items()))
)";

} // namespace

std::string jsonAnswer(const std::string &json)
{
    return enginetest::sized("200 OK", json, "Content-Type: application/json; charset=utf-8\r\n");
}

std::string fileAnswer(const std::string &bytes)
{
    return enginetest::sized("200 OK", bytes, "Content-Type: application/octet-stream\r\n");
}

bool UpdatePeer::start(const std::vector<std::string> &jsonAnswers, const std::vector<enginetest::Route> &files)
{
    return m_peer.start(routesOf(jsonAnswers, files));
}

void UpdatePeer::setRoutes(const std::vector<std::string> &jsonAnswers, const std::vector<enginetest::Route> &files)
{
    m_peer.setRoutes(routesOf(jsonAnswers, files));
}

std::vector<std::string> UpdatePeer::requests(const std::string &method, const std::string &path) const
{
    std::vector<std::string> out;
    for (const std::string &request : m_peer.requests())
        if (enginetest::loggedField(request, "method") == method &&
            (path.empty() || enginetest::loggedField(request, "target") == path))
            out.push_back(request);
    return out;
}

std::vector<std::string> UpdatePeer::postedBodies() const
{
    std::string log;
    for (const std::string &request : requests("POST", kEndpoint))
        log += request + "\n";
    // The log holds one character per body byte, so encoding as latin-1 gives back the posted
    // bytes. An empty body still prints a line and keeps its place in the result.
    zdtest::CommandResult r = zdtest::runPython(
        "import json, sys\nfor line in sys.stdin:\n    print(json.loads(line)['body'].encode('latin-1').hex())\n", log);
    EXPECT_EQ(r.status, 0) << "python3 could not read the request log: " << r.out;
    std::vector<std::string> bodies;
    size_t start = 0;
    for (size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
        bodies.push_back(fromHex(r.out.substr(start, end - start)));
    return bodies;
}

std::vector<JsonMembers> jsonMembers(const std::vector<std::string> &texts)
{
    std::string input;
    for (const std::string &text : texts)
        input += hexOf(text) + "\n";
    zdtest::CommandResult r = zdtest::runPython(kMemberReader, input);
    EXPECT_EQ(r.status, 0) << "python3 did not run: " << r.out;
    std::vector<JsonMembers> out;
    size_t start = 0;
    for (size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = r.out.substr(start, end - start);
        EXPECT_NE(line.rfind("ERROR", 0), 0u) << "a text that JSON does not read: " << line;
        JsonMembers members;
        // The added blank ends the last pair like the ones before it.
        line += ' ';
        for (size_t at = 0, blank; (blank = line.find(' ', at)) != std::string::npos; at = blank + 1) {
            size_t eq = line.find('=', at);
            // A piece without "=" finds a later one or npos and is skipped; the empty line of an
            // object without members thus gives an empty map.
            if (eq < blank)
                members[fromHex(line.substr(at, eq - at))] = fromHex(line.substr(eq + 1, blank - eq - 1));
        }
        // A line that failed above is added too, so result i still belongs to text i.
        out.push_back(members);
    }
    return out;
}

std::vector<std::string> listTree(const std::string &folder)
{
    std::vector<std::string> out;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
        out.push_back(std::filesystem::relative(entry.path(), folder).string());
    // The directory iterator promises no order, so sorting makes the list comparable.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace apptest
