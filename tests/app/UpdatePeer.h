#pragma once
// The update server of the application tests: the engine's scripted peer
// (tests/fixtures/http/http_peer.py) answering the JSON endpoint with one
// answer per request in turn (the last one repeated) and serving files under
// their URL paths. It records every request; Python's json reads the bodies.
#include "tests/http/engine/EngineTestSupport.h"

#include <map>
#include <string>
#include <vector>

namespace apptest {

inline constexpr const char *kEndpoint = "/appsRequest2/getRegionList.php";

// A 200 answer carrying the JSON text.
std::string jsonAnswer(const std::string &json);
// A 200 answer carrying the file's bytes.
std::string fileAnswer(const std::string &bytes);

class UpdatePeer {
public:
    // Fails the test when the peer does not come up.
    bool start(const std::vector<std::string> &jsonAnswers, const std::vector<enginetest::Route> &files = {});
    // New routes; each path goes on counting its requests, so a list of one answer is safest.
    void setRoutes(const std::vector<std::string> &jsonAnswers, const std::vector<enginetest::Route> &files = {});
    // "127.0.0.1:<port>" for LINKSCOUT_SERVER.
    std::string host() const { return "127.0.0.1:" + std::to_string(m_peer.port()); }

    // The logged requests of one method, optionally of one path only.
    std::vector<std::string> requests(const std::string &method, const std::string &path = "") const;
    // The bytes of every body posted to the endpoint, in order.
    std::vector<std::string> postedBodies() const;

private:
    enginetest::ScriptedPeer m_peer;
};

using JsonMembers = std::map<std::string, std::string>;
// The members of each JSON text as Python's json reads them (values as text,
// numbers in their JSON form). A text that does not parse as an object fails the test.
std::vector<JsonMembers> jsonMembers(const std::vector<std::string> &texts);

// Every file and folder below a folder, as paths relative to it.
std::vector<std::string> listTree(const std::string &folder);

} // namespace apptest
