#pragma once
// The update server of tests/fixtures/update/update_server.py for the tests:
// a description of countries and files written as its configuration, the
// files it serves, per-file faults, and the requests it recorded.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace apptest {

// One entry of a country's file list and the bytes served for it.
struct ServedFile {
    std::string wdcode, ctcode, filetype, filetypesub, filepath, filemaxver, verdiff;
    std::string name{};     // server file name: the URL is filepath + name
    std::string content{};  // empty: the entry is listed but nothing is served
};

// A fault of one file's answer (see the server script for the kinds).
struct Fault {
    std::string urlPath{};
    std::string kind{};
    long after = 0;
    double seconds = 0;
    std::string location{};
};

struct Country {
    std::string name, code;
};

class UpdateServerPeer {
public:
    // A folder for the configuration, the served files and the log.
    explicit UpdateServerPeer(const std::string &name);
    ~UpdateServerPeer();
    UpdateServerPeer(const UpdateServerPeer &) = delete;
    UpdateServerPeer &operator=(const UpdateServerPeer &) = delete;

    // The description the next request reads; files with content are served.
    void describe(const std::vector<Country> &countries, const std::vector<std::pair<std::string, std::vector<ServedFile>>> &files,
                  const std::vector<std::pair<std::string, std::vector<std::string>>> &notes = {},
                  const std::vector<Fault> &faults = {}, const std::string &extra = "");

    // False (why() tells) when python or the script did not come up within 15 s.
    bool start(int lifetimeSeconds = 60);
    // Ends the server at once (a server that went away).
    void stop();
    bool running() const { return m_pid > 0; }
    const std::string &why() const { return m_why; }

    int port() const { return m_port; }
    // "127.0.0.1:<port>", the value of LINKSCOUT_SERVER.
    std::string hostPort() const;
    std::string url(const std::string &path) const;
    const std::filesystem::path &root() const { return m_root; }
    const std::filesystem::path &logFile() const { return m_log; }
    // The requests so far, one JSON line each.
    std::vector<std::string> requests() const;
    void clearRequests() const;

private:
    std::filesystem::path m_folder, m_root, m_config, m_log;
    pid_t m_pid = -1;
    int m_port = 0;
    std::string m_why;
};

} // namespace apptest
