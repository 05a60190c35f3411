/*
 * Creates the missing directories along a path, outermost first. ensureFile cuts off the file name
 * and passes the rest to ensureDir, which tries the full path in one step. If that fails, it skips
 * the part that cannot be created (a drive, an extended-path prefix, or server and share) and
 * makes one level after another. A failure part way leaves the directories made so far in place
 * and on the list.
 */
#include "os/fs/DirCreate.h"

#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "os/fs/FileSys.h"

#include <string>

namespace {

std::string trimmedBackslashed(const char *s)
{
    std::string t = s ? s : "";
    size_t a = t.find_first_not_of(" \t\r\n");
    size_t b = t.find_last_not_of(" \t\r\n");
    t = a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
    for (char &c : t)
        if (c == '/')
            c = '\\';
    return t;
}

// Creates one directory when missing and records it.
bool makeStep(const std::string &path, ExtPtrArray *list, LogBase &log)
{
    bool created = false;
    if (!createDirIfMissing(path.c_str(), created, &log))
        return false;
    // Only directories made by this call are listed, not those found existing; C:\a is entered as
    // C:\aD.
    if (created && list) {
        zandrel::StringBuffer *entry = zandrel::StringBuffer::createWithString((path + "D").c_str());
        if (!entry || !list->appendSb(entry))
            return false;
    }
    return true;
}

bool cannotEnsure(const char *which, const std::string &path, LogBase &log)
{
    log.logError(which);
    log.logData("path", path.c_str());
    return false;
}

} // namespace

// created is true only when this call made the directory. An empty path, "." and a path that
// already exists succeed with it false.
bool createDirIfMissing(const char *path, bool &created, LogBase *log)
{
    created = false;
    if (!path || !*path || std::string(path) == ".")
        return true;
    if (FileSys::fileExistsUtf8(path, nullptr))
        return true;
    XString p(path);
    created = FileSys::createDirWin32(p, log);
    return created;
}

bool ensureFile(const char *filePath, zandrel::StringBuffer &dirPart, ExtPtrArray *created, LogBase &log)
{
    LogContextExitor ctx(log, "ensureFile");
    if (!filePath) {
        log.logError("No filePath");
        return false;
    }
    std::string p = trimmedBackslashed(filePath);
    // dirPart keeps the whole trimmed path when it has no backslash or only a leading one, and
    // nothing is created then. For a/b.txt it ends up as a.
    dirPart.setString(p.c_str());
    const size_t last = p.find_last_of('\\');
    if (last == std::string::npos || last == 0)
        return true;
    p.resize(last);
    dirPart.setString(p.c_str());
    return ensureDir(p.c_str(), created, log);
}

bool ensureParentDirs(const char *filePath, zandrel::StringBuffer &dirPart, LogBase &log)
{
    return ensureFile(filePath, dirPart, nullptr, log);
}

bool ensureDir(const char *dirPath, LogBase &log) { return ensureDir(dirPath, nullptr, log); }

bool ensureDir(const char *dirPath, ExtPtrArray *list, LogBase &log)
{
    LogContextExitor ctx(log, "ensureDir");
    const std::string path = trimmedBackslashed(dirPath);
    if (path.empty())
        return true;
    // This is enough when the directory exists or only its last level is missing.
    if (makeStep(path, list, log))
        return true;

    // pos moves past the prefix so that the walk does not try to create it: 4 for \\?\C:\a, 8 for
    // \\?\UNC\srv\shr\a and 2 for \\srv\shr\a.
    size_t pos = 0;
    bool unc = false;
    if (path.rfind("\\\\?\\", 0) == 0) {
        pos = 4;
        if (path.compare(pos, 4, "UNC\\") == 0) {
            pos += 4;
            unc = true;
        }
    } else if (path.rfind("\\\\", 0) == 0) {
        pos = 2;
        unc = true;
    }
    if (unc) {
        // Server and share stay: a share root cannot be created.
        const size_t server = path.find('\\', pos);
        if (server != std::string::npos) {
            // In \\srv\shr\a the server ends at index 5 and the share at 9, so the walk starts
            // behind the share. A path that ends with the share has no level below it to create.
            const size_t share = path.find('\\', server + 1);
            if (share == std::string::npos || share == path.size() - 1) {
                bool created = false;
                return createDirIfMissing(path.c_str(), created, &log);
            }
            pos = share;
        }
    } else if (path.size() >= pos + 2 && path[pos + 1] == ':') {
        pos += 2;
    }
    while (pos < path.size() && path[pos] == '\\')
        ++pos;
    // Without another separator only one level is left, and the attempt on the full path has
    // already failed for it.
    size_t sep = path.find('\\', pos);
    if (sep == std::string::npos)
        return cannotEnsure("Cannot ensure directory existence (1)", path, log);
    // For C:\a\b\c the loop makes C:\a and then C:\a\b; the last level follows after it.
    for (; sep != std::string::npos; sep = path.find('\\', sep + 1)) {
        const std::string partial = path.substr(0, sep);
        if (!makeStep(partial, list, log))
            return cannotEnsure("Cannot ensure directory existence (2)", partial, log);
    }
    if (!makeStep(path, list, log))
        return cannotEnsure("Cannot ensure directory existence (3)", path, log);
    return true;
}
