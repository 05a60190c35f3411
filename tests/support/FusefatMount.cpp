/*
 * Starts fusefat as a background process, polls until the folder is a mount point, and later
 * unmounts it, waiting for the process to end if the mount was writable. m_mounted guards both
 * directions: mounting twice, or unmounting when nothing is mounted, returns true without doing
 * anything.
 */
#include "tests/support/FusefatMount.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/Command.h"

namespace zdtest {

namespace {

template <typename Condition>
bool waitFor(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string readText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

bool FusefatMount::mount(const std::string &image, const std::string &folder, bool writable)
{
    if (m_mounted)
        return true;
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        m_why = "/dev/fuse is not available to this process";
        return false;
    }
    m_folder = folder;
    m_writable = writable;
    std::filesystem::create_directories(folder);
    const std::string log = folder + ".log";
    // The shell puts fusefat in the background and prints its process id, which atoi reads below.
    // fusefat's own output has to go to the log, because runCommand reads until the pipe has no
    // writer left and would otherwise wait for fusefat to exit.
    CommandResult started = runCommand("fusefat -f -o " + std::string(writable ? "rw+" : "ro") + " " + shellQuote(image) +
                                       " " + shellQuote(folder) + " >" + shellQuote(log) + " 2>&1 & echo $!");
    m_pid = std::atoi(started.out.c_str());
    m_mounted = m_pid > 0 && waitFor([&] { return runCommand("mountpoint -q " + shellQuote(folder)).ok(); });
    if (!m_mounted)
        m_why = "fusefat could not mount " + image + ": " + readText(log);
    return m_mounted;
}

bool FusefatMount::unmount()
{
    if (!m_mounted)
        return true;
    m_mounted = false;
    bool done = runCommand("fusermount -u " + shellQuote(m_folder), {}, Stderr::Drop).ok();
    if (!done)
        done = runCommand("fusermount -u -z " + shellQuote(m_folder), {}, Stderr::Drop).ok();
    // kill with signal 0 sends nothing; it fails once the process is gone, which ends the wait.
    return done && (!m_writable || waitFor([&] { return ::kill(m_pid, 0) != 0; }));
}

} // namespace zdtest
