/*
 * Runs the Python update server as a child process and talks to it through files in a private
 * folder. describe() writes the served files and the JSON configuration, start() spawns the script
 * and polls for the file that announces its port, and requests() reads the log back. The
 * description may change while the server runs, but hostPort() is useful only after a successful
 * start(), and a restart may change it.
 */
#include "UpdateServerPeer.h"

#include "tests/support/JsonQuote.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

extern char **environ;

namespace apptest {

namespace {

void writeAtomically(const std::filesystem::path &file, const std::string &content)
{
    std::filesystem::path staged = file;
    staged += ".tmp";
    // The temporary stream is flushed and closed at the end of this statement, before the rename.
    // The rename stays within one folder and replaces the target in one step, so a reader gets the
    // old or the new content, not half of it.
    std::ofstream(staged, std::ios::binary) << content;
    std::filesystem::rename(staged, file);
}

std::string fileEntry(const ServedFile &f)
{
    return "{\"wdcode\":" + zdtest::jsonQuote(f.wdcode) + ",\"ctcode\":" + zdtest::jsonQuote(f.ctcode) + ",\"filetype\":" +
           zdtest::jsonQuote(f.filetype) + ",\"filetypesub\":" + zdtest::jsonQuote(f.filetypesub) + ",\"filepath\":" +
           zdtest::jsonQuote(f.filepath) + ",\"filemaxver\":" + zdtest::jsonQuote(f.filemaxver) + ",\"verdiff\":" + zdtest::jsonQuote(f.verdiff) +
           "}";
}

std::string faultEntry(const Fault &f)
{
    std::ostringstream out;
    // The URL path is the object's key, so give at most one fault per path; after and seconds are
    // written as bare numbers.
    out << zdtest::jsonQuote(f.urlPath) << ":{\"kind\":" << zdtest::jsonQuote(f.kind) << ",\"after\":" << f.after
        << ",\"seconds\":" << f.seconds << ",\"location\":" << zdtest::jsonQuote(f.location) << "}";
    return out.str();
}

template <typename T, typename Render>
std::string joined(const std::vector<T> &items, Render render)
{
    std::string out;
    // The comma depends on out being non-empty, so render must not return an empty string for the
    // first item.
    for (const T &item : items)
        out += (out.empty() ? "" : ",") + render(item);
    return out;
}

} // namespace

UpdateServerPeer::UpdateServerPeer(const std::string &name)
{
    // The process id keeps test processes running at the same time apart, and a folder left under
    // the same name is removed first.
    m_folder = std::filesystem::path(ZD_BINARY_DIR) / "tests-app-tmp" / ("server-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(m_folder);
    m_root = m_folder / "files";
    m_config = m_folder / "config.json";
    m_log = m_folder / "requests.log";
    std::filesystem::create_directories(m_root);
    // An empty but valid configuration lets the server start before a test describes anything.
    describe({}, {});
}

UpdateServerPeer::~UpdateServerPeer()
{
    stop();
    std::error_code ignored;
    // The error_code form does not throw on a file system error, which in a destructor would end
    // the program.
    std::filesystem::remove_all(m_folder, ignored);
}

void UpdateServerPeer::describe(const std::vector<Country> &countries,
                            const std::vector<std::pair<std::string, std::vector<ServedFile>>> &files,
                            const std::vector<std::pair<std::string, std::vector<std::string>>> &notes,
                            const std::vector<Fault> &faults, const std::string &extra)
{
    std::string config = "{\"root\":" + zdtest::jsonQuote(m_root.string()) + ",\"countries\":[" +
                         joined(countries, [](const Country &c) {
                             return "{\"name\":" + zdtest::jsonQuote(c.name) + ",\"code\":" + zdtest::jsonQuote(c.code) + "}";
                         }) +
                         "],\"files\":{" + joined(files, [](const auto &country) {
                             return zdtest::jsonQuote(country.first) + ":[" + joined(country.second, fileEntry) + "]";
                         }) +
                         "},\"notes\":{" + joined(notes, [](const auto &note) {
                             return zdtest::jsonQuote(note.first) + ":[" + joined(note.second, [](const std::string &text) { return zdtest::jsonQuote(text); }) + "]";
                         }) +
                         "},\"faults\":{" + joined(faults, faultEntry) + "}" + (extra.empty() ? "" : "," + extra) + "}";
    // Files are written before the configuration that lists them, so a request that reads the new
    // list finds them in place. Files of an earlier description are not removed.
    for (const auto &country : files)
        for (const ServedFile &f : country.second)
            if (!f.content.empty()) {
                // substr(1) drops the leading slash, since joining an absolute path would discard
                // m_root: "/DBfiles/KOR/App/" and "KOR_FW.120" give "DBfiles/KOR/App/KOR_FW.120"
                // under the root.
                std::filesystem::path local = m_root / (f.filepath + f.name).substr(1);
                std::filesystem::create_directories(local.parent_path());
                std::ofstream(local, std::ios::binary) << f.content;
            }
    writeAtomically(m_config, config);
}

bool UpdateServerPeer::start(int lifetimeSeconds)
{
    const std::string portFile = (m_folder / "port").string();
    // A port file from an earlier run would be taken at once for the new server's answer.
    std::filesystem::remove(portFile);
    m_port = 0;
    std::vector<std::string> args = {ZD_PYTHON, std::string(ZD_FIXTURE_DIR) + "/update/update_server.py",
                                     m_config.string(), portFile, m_log.string(), std::to_string(lifetimeSeconds)};
    // argv points into the strings of args, so args must stay unchanged until the spawn; the list
    // ends with a null pointer.
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        m_pid = -1;
        m_why = std::string("cannot start ") + ZD_PYTHON;
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(portFile);
        // While the file is missing or empty the read fails and m_port stays 0, so the loop goes
        // on.
        if (in >> m_port && m_port > 0)
            return true;
        // A child that has ended is reaped here, and m_pid is cleared so that stop() cannot signal
        // a process that later gets the same id.
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            m_why = "the update server ended before it listened";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The child may still be running, so m_pid is kept for stop() to end it.
    m_why = "the update server did not announce its port within 15 s";
    return false;
}

// Waits until the child is gone, and does nothing when none is running, so the destructor can call
// it after a test already has.
void UpdateServerPeer::stop()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

std::string UpdateServerPeer::hostPort() const { return "127.0.0.1:" + std::to_string(m_port); }

std::string UpdateServerPeer::url(const std::string &path) const { return "http://" + hostPort() + path; }

std::vector<std::string> UpdateServerPeer::requests() const
{
    std::vector<std::string> lines;
    std::ifstream in(m_log);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

void UpdateServerPeer::clearRequests() const
{
    std::error_code ignored;
    std::filesystem::remove(m_log, ignored);
}

} // namespace apptest
