/*
 * Prepares the process for the application tests and supplies their helpers. The two constants
 * below do their work during static initialization, so the display setting and the mount table are
 * in place before main runs. After that, tests combine the recorder, the temporary folders and the
 * message pump as they need.
 */
#include "AppTestSupport.h"

#include "platform/mfc/AfxDefs.h"
#include "platform/mfc/MessagePump.h"
#include "platform/win32/PathTranslate.h"

#include <sys/mount.h>
#include <sched.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

// The toolkit runs without a display in the tests, and its libraries keep
// caches that they never free.
namespace {
const bool kOffscreen = [] {
    // The final 0 keeps a value that is already set, so a run can still choose a real display from
    // outside.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("XDG_RUNTIME_DIR", "/tmp/runtime-tests-app", 0);
    std::filesystem::create_directories("/tmp/runtime-tests-app");
    std::filesystem::permissions("/tmp/runtime-tests-app", std::filesystem::perms::owner_all);
    return true;
}();

// Other test binaries mount their device images while these tests run; in the
// shared mount table each of those mounts would reach the dialogs here as a
// device change. The tests get a mount table of their own, private from the
// start, before any thread exists.
const bool kPrivateMounts = [] {
    // A new namespace alone would still receive mounts from the old one, so everything from the
    // root down is also made private. If either call is refused, for example without the
    // privilege, the constant is false and privateMounts() tells the tests.
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}();
} // namespace

// LeakSanitizer looks this function up by its name, so it needs C linkage and this exact spelling.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libQt6\nleak:libfontconfig\nleak:libfreetype\nleak:libglib\nleak:libgobject\nleak:libdbus\n";
}

void PrintTo(const CString &text, std::ostream *os) { *os << '"' << apptest::utf8(text.str()) << '"'; }

namespace apptest {

MessageBoxRecorder::MessageBoxRecorder(std::function<void(const CString &)> inside)
{
    // The hook holds this, so the recorder must stay at one address. Nested recorders have to end
    // in reverse order, since each puts back the hook it found.
    m_previous = AfxSetMessageBoxHook([this, inside](const CString &text, UINT) {
        m_texts.push_back(text.str());
        if (inside)
            inside(text);
        return IDOK;
    });
}

MessageBoxRecorder::~MessageBoxRecorder() { AfxSetMessageBoxHook(std::move(m_previous)); }

TempFolder::TempFolder(const std::string &name)
{
    // The process id keeps test processes running side by side out of each other's folders; the
    // removal below clears leftovers from an earlier process with the same id.
    m_path = std::filesystem::path(ZD_BINARY_DIR) / "tests-app-tmp" / (name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
}

TempFolder::~TempFolder()
{
    // The overload with an error code does not throw on a failed removal, which would end the
    // program from a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

void TempFolder::write(const std::string &relative, const std::string &content) const
{
    std::filesystem::path file = m_path / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

void TempFolder::makeFolder(const std::string &relative) const { std::filesystem::create_directories(m_path / relative); }

std::string driveSetting(const std::vector<std::pair<char, std::string>> &roots, const std::string &raw)
{
    std::string setting;
    for (const auto &[letter, root] : roots) {
        if (!setting.empty())
            setting += ';';
        setting += std::string(1, letter) + "=" + root + ":" + raw;
    }
    return setting;
}

bool privateMounts() { return kPrivateMounts; }

bool pumpUntil(const std::function<bool()> &done, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        // The predicate is tried before the clock, so it runs at least once even with a timeout of
        // zero.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        AfxPumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string utf8(const std::wstring &text) { return win32::utf8FromWide(text.c_str()); }

std::string leakSuppressionSetting(const std::string &file)
{
    // The temporary stream closes at the end of this statement, so the file is complete before any
    // program is told to read it.
    std::ofstream(file) << __lsan_default_suppressions();
    return "LSAN_OPTIONS=suppressions=" + file;
}

std::string randomBytes(size_t size, unsigned seed)
{
    // The standard fixes this generator's sequence, so a seed gives the same bytes with any
    // library; each byte keeps the low eight bits of one draw.
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char &c : bytes)
        c = static_cast<char>(generator());
    return bytes;
}

} // namespace apptest
