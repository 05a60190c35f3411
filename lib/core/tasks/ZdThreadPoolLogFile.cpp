/*
 * Appends thread-pool messages to a text file whose path is shared by the whole process. The
 * overrides, logLine and logNameInt all end in logNameValue, which copies the path, takes the
 * object's lock, then opens, writes and closes the file for that one message. With no path set it
 * returns before it reaches the lock or the file.
 */
#include "core/tasks/ZdThreadPoolLogFile.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "core/strings/CStrings.h"
#include "core/platform/Psdk.h"

namespace {

std::mutex g_pathMutex;
std::string g_path;

// Returns a copy, so the caller can use the path after the mutex is released even if another
// thread sets a new one.
std::string currentPath()
{
    std::lock_guard<std::mutex> lock(g_pathMutex);
    return g_path;
}

} // namespace

void _zdThreadPoolLogFile::setLogFilePath(const char *pathUtf8)
{
    std::lock_guard<std::mutex> lock(g_pathMutex);
    g_path = pathUtf8 ? pathUtf8 : "";
}

void _zdThreadPoolLogFile::logNameValue(int32_t index, const char *name, const char *value)
{
    const std::string path = currentPath();
    if (path.empty())
        return;
    CritSecExitor lock(this);
    FILE *f = PsdkWin32::openFileWithFallbacks(path.c_str(), "a");
    if (!f)
        return;
    // A null name drops the "name: " prefix, and a null value counts as empty text.
    const std::string text = name ? std::string(name) + ": " + (value ? value : "") : std::string(value ? value : "");
    if (index != 0)
        std::fprintf(f, "Thread %d: %s\n", int(index), text.c_str());
    else
        std::fprintf(f, "ThreadPool: %s\n", text.c_str());
    std::fclose(f);
}

void _zdThreadPoolLogFile::logLine(int32_t index, const char *text) { logNameValue(index, nullptr, text); }

void _zdThreadPoolLogFile::logNameInt(int32_t index, const char *name, int32_t value)
{
    // Room for the eleven characters of -2147483648 and the terminator.
    char digits[12];
    intToDecimal(value, digits);
    logNameValue(index, name, digits);
}

bool _zdThreadPoolLogFile::logError(const char *text)
{
    logNameValue(0, "Error", text);
    // True even when no path is set or the file can't be opened, since logNameValue reports
    // nothing back.
    return true;
}

bool _zdThreadPoolLogFile::logInfo(const char *text)
{
    logNameValue(0, "Info", text);
    return true;
}

bool _zdThreadPoolLogFile::logRawText(const char *text)
{
    logNameValue(0, "Xml", text);
    return true;
}

bool _zdThreadPoolLogFile::logData(const char *tag, const char *value)
{
    logNameValue(0, tag, value);
    return true;
}
