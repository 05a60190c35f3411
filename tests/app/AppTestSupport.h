#pragma once
// Shared pieces of the application tests: environment settings for one test,
// a recorder in place of the message box, and device folders on disk.
#include "platform/mfc/MessageBox.h"
#include "tests/support/ScopedEnv.h"

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Readable values in failure messages.
void PrintTo(const CString &text, std::ostream *os);

namespace apptest {

using zdtest::ScopedEnv;

// Records AfxMessageBox calls and answers IDOK at once; an action may run
// inside the box, where the modal loop would let other messages run.
class MessageBoxRecorder {
public:
    explicit MessageBoxRecorder(std::function<void(const CString &)> inside = {});
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder &) = delete;
    MessageBoxRecorder &operator=(const MessageBoxRecorder &) = delete;

    const std::vector<std::wstring> &texts() const { return m_texts; }

private:
    std::vector<std::wstring> m_texts;
    AfxMessageBoxHook m_previous;
};

// A fresh folder under the build tree, removed again at the end of the test.
class TempFolder {
public:
    explicit TempFolder(const std::string &name);
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::filesystem::path &path() const { return m_path; }
    // Creates parent folders as needed.
    void write(const std::string &relative, const std::string &content) const;
    void makeFolder(const std::string &relative) const;

private:
    std::filesystem::path m_path;
};

// "E=<root>:<raw>;F=..." for LINKSCOUT_DRIVES.
std::string driveSetting(const std::vector<std::pair<char, std::string>> &roots, const std::string &raw = "/nonexistent.img");

// The process has a mount table of its own, which only its own mounts change.
bool privateMounts();

// Runs the toolkit's queue until the predicate holds or the time is up.
bool pumpUntil(const std::function<bool()> &done, int timeoutMs);

std::string utf8(const std::wstring &text);

// Bytes that differ from seed to seed, the same on every run.
std::string randomBytes(size_t size, unsigned seed);

// A sanitized program run to its end leaks what the toolkit's libraries keep;
// writes this binary's leak suppressions into the file and returns the setting
// that gives them to the program.
std::string leakSuppressionSetting(const std::string &file);

} // namespace apptest
