#include "UpdatePeer.h"

#include "tests/support/PythonPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace apptest {

namespace {

std::vector<enginetest::Route> routesOf(const std::vector<std::string> &jsonAnswers,
                                        const std::vector<enginetest::Route> &files)
{
    std::vector<enginetest::Route> routes = files;
    routes.push_back({kEndpoint, jsonAnswers});
    return routes;
}

std::string fromHex(const std::string &hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// One line per body: name=hex(value) pairs separated by blanks, or "ERROR ...".
constexpr const char *kBodyReader = R"(
import json, sys
for line in sys.stdin:
    req = json.loads(line)
    try:
        body = json.loads(req["body"].encode("latin-1").decode("utf-8"))
        assert isinstance(body, dict)
    except Exception as e:
        print("ERROR", repr(req["body"]), e)
        continue
    out = []
    for name, value in body.items():
        text = value if isinstance(value, str) else json.dumps(value)
        out.append(name.encode().hex() + "=" + text.encode("utf-8").hex())
    print(" ".join(out))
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

std::vector<std::map<std::string, std::string>> UpdatePeer::postedBodies() const
{
    std::string input;
    for (const std::string &request : requests("POST", kEndpoint))
        input += request + "\n";
    zdtest::CommandResult r = zdtest::runPython(kBodyReader, input);
    EXPECT_EQ(r.status, 0) << "python3 could not read the request log: " << r.out;
    std::vector<std::map<std::string, std::string>> bodies;
    size_t start = 0;
    for (size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = r.out.substr(start, end - start);
        EXPECT_NE(line.rfind("ERROR", 0), 0u) << "a body that JSON does not read: " << line;
        std::map<std::string, std::string> members;
        size_t at = 0;
        while (at < line.size()) {
            size_t blank = line.find(' ', at), eq = line.find('=', at);
            if (blank == std::string::npos)
                blank = line.size();
            if (eq != std::string::npos && eq < blank)
                members[fromHex(line.substr(at, eq - at))] = fromHex(line.substr(eq + 1, blank - eq - 1));
            at = blank + 1;
        }
        bodies.push_back(members);
    }
    return bodies;
}

std::vector<std::string> listTree(const std::string &folder)
{
    std::vector<std::string> out;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
        out.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace apptest
