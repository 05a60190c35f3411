/*
 * Works on path text in Windows form and never touches the file system, apart from reading the
 * current directory when a relative path must be made absolute. The string methods hold the rules:
 * fullPath turns text into a rooted path with the dots resolved, fileName and longPath build on
 * it, and joined leans on withoutRoot and parentDirectory. The XString methods are mainly adapters
 * that convert to UTF-8, run the matching string method and store the result. No state is kept
 * between calls.
 */
#include "os/fs/FilePath.h"

#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "os/fs/OsPath.h"

#include <vector>

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Changes ASCII capitals only, so the bytes of multi-byte UTF-8 characters pass through untouched.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

std::string trimmed(std::string_view s)
{
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return std::string(s);
}

std::string backslashed(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        if (c == '/')
            c = '\\';
    return out;
}

void replaceFirst(std::string &s, std::string_view find, std::string_view with)
{
    size_t pos = s.find(find);
    if (pos != std::string::npos)
        s.replace(pos, find.size(), with);
}

// Drops "." and ".." components after the root, keeping a trailing separator.
std::string collapse(const std::string &root, std::string_view rest)
{
    // Noted before the loop, because rest is consumed while it is split.
    const bool trailing = !rest.empty() && rest.back() == '\\';
    std::vector<std::string_view> parts;
    while (!rest.empty()) {
        size_t sep = rest.find('\\');
        std::string_view part = rest.substr(0, sep);
        // A ".." with nothing left to remove is dropped, so a path cannot climb above its root:
        // root "C:\" with rest "..\a\.\b\..\c\" gives "C:\a\c\".
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (sep == std::string_view::npos)
            break;
        rest.remove_prefix(sep + 1);
    }
    std::string out = root;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += '\\';
        out.append(parts[i]);
    }
    // With no components left, the root already ends the text, and adding a separator would double
    // it.
    if (trailing && !parts.empty())
        out += '\\';
    return out;
}

void logColonFix(LogBase *log, const char *info, const std::string &before, const std::string &after)
{
    if (!log)
        return;
    log->logInfo(info);
    log->logData("filename", before.c_str());
    log->logData("modifiedFilename", after.c_str());
}

// Logs the text as it was before the change and stays silent when the character is absent.
void replaceCharLogged(std::string &s, char c, const char *info, LogBase *log)
{
    if (s.find(c) == std::string::npos)
        return;
    if (log) {
        log->logInfo(info);
        log->logData("filename", s.c_str());
    }
    for (char &x : s)
        if (x == c)
            x = '_';
}

// The dot belongs to each match, so "CON.txt" and "com1.log" are reserved while "console.txt" and
// "common.txt" are not. The size test comes first so that indexes 3 and 4 exist when they are
// read.
bool isReservedName(std::string_view name)
{
    std::string lower;
    for (char c : name)
        lower += lowerAscii(c);
    for (const char *r : {"con.", "prn.", "aux.", "nul.", "clock$."})
        if (lower.rfind(r, 0) == 0)
            return true;
    return (lower.rfind("com", 0) == 0 || lower.rfind("lpt", 0) == 0) && lower.size() >= 5 && lower[3] >= '0'
           && lower[3] <= '9' && lower[4] == '.';
}

// Returns an own copy, so the caller can overwrite the XString while still using the text.
std::string utf8Of(XString &s) { return s.getUtf8(); }

} // namespace

// Tries the rooted forms from the most specific to the least, since "\\?\" also begins with "\\"
// and both begin with "\". Text in the "\\?\" form comes back with its slashes turned but its dots
// unresolved.
std::string _zdFilePath::fullPath(std::string_view path)
{
    if (path.empty())
        return std::string();
    std::string p = backslashed(path);
    if (p.rfind("\\\\?\\", 0) == 0)
        return p;
    if (p.rfind("\\\\", 0) == 0) {
        // Server and share stay; the rest is collapsed.
        size_t server = p.find('\\', 2);
        // For "\\srv\share\a\..\b" this finds the separator after "share", so the root is
        // "\\srv\share\" and the result "\\srv\share\b". Without that separator there is nothing
        // to collapse.
        size_t share = server == std::string::npos ? std::string::npos : p.find('\\', server + 1);
        if (share == std::string::npos)
            return p;
        return collapse(p.substr(0, share + 1), std::string_view(p).substr(share + 1));
    }
    if (p.size() >= 2 && p[1] == ':' && isLetter(p[0])) {
        // The root gets its separator whether or not the input had one, so "C:a" and "C:\a" both
        // become "C:\a"; collapse skips the empty component of the second form.
        std::string root = p.substr(0, 2) + "\\";
        return collapse(root, std::string_view(p).substr(2));
    }
    if (p[0] == '\\')
        return collapse("\\", std::string_view(p).substr(1));
    std::string cwd = currentDirWindowsForm();
    if (cwd.empty())
        return p;
    // The second pass takes one of the rooted branches above, provided the current directory is
    // itself rooted, and resolves the dots across the join.
    return fullPath(cwd + "\\" + p);
}

std::string _zdFilePath::fileName(std::string_view path)
{
    // A bare name is its own last component; the full path (and getcwd) is not needed.
    if (!path.empty() && path != "." && path != ".." && path.find_first_of("\\/:") == std::string_view::npos)
        return std::string(path);
    // Resolving first lets a path that ends in dots yield a real name: "C:\a\b\.." gives "a".
    std::string full = fullPath(path);
    if (!full.empty() && full.back() != '\\') {
        size_t slash = full.find_last_of('\\');
        return slash == std::string::npos ? full : full.substr(slash + 1);
    }
    // Reached when the full path is empty or ends in a separator. The name is then cut from the
    // text as given, so "C:\dir\" yields an empty name.
    size_t slash = path.find_last_of('\\');
    if (slash == std::string_view::npos)
        slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string _zdFilePath::longPath(std::string_view path)
{
    if (path == "NUL")
        return std::string(path);
    std::string full = fullPath(path);
    if (full.rfind("\\\\?\\", 0) == 0)
        return full;
    // Dropping one of the two leading backslashes makes "\\srv\share\f" into
    // "\\?\UNC\srv\share\f".
    if (full.rfind("\\\\", 0) == 0)
        return "\\\\?\\UNC" + full.substr(1);
    return "\\\\?\\" + full;
}

// A colon is kept only as a drive colon: at index 1 after a letter, or at index 5
// after "\\?\" and a letter. Every other colon is cleaned, whatever its place.
std::string _zdFilePath::sanitized(std::string_view path, bool reservedNameCheck, LogBase *log)
{
    std::string s(path);
    const size_t first = s.find(':');
    if (first != std::string::npos && first != 0) {
        const bool prefixed = s.rfind("\\\\?\\", 0) == 0;
        // In "\\?\C:\a" the letter stands at index 4 and its colon at 5; in "C:\a" they stand at 0
        // and 1.
        const size_t driveAt = prefixed ? 5 : 1;
        const bool driveColon = first == driveAt && isLetter(s[driveAt - 1]);
        std::string before = s;
        if (!driveColon) {
            for (char &c : s)
                if (c == ':')
                    c = '_';
            // The drive colon survives in the other branch: "C:\a:b" becomes "C:\a_b", while
            // "ab:c" becomes "ab_c" here.
            logColonFix(log, "The : character is not allowed in Windows filenames.", before, s);
        } else if (s.find(':', first + 1) != std::string::npos) {
            for (size_t i = first + 1; i < s.size(); ++i)
                if (s[i] == ':')
                    s[i] = '_';
            logColonFix(log, "The : character is not allowed in Windows filenames..", before, s);
        }
    }
    replaceCharLogged(s, '|', "The | character is not allowed in Windows filenames.", log);
    if (s.find("\\\\?") != std::string::npos) {
        // The question mark of the prefix is hidden behind a placeholder while the others are
        // replaced, then put back: "\\?\C:\a?.txt" becomes "\\?\C:\a_.txt".
        replaceFirst(s, "\\\\?", "\\\\_QM_");
        replaceCharLogged(s, '?', "The ? character is not allowed in Windows filenames.", log);
        replaceFirst(s, "\\\\_QM_", "\\\\?");
    } else {
        replaceCharLogged(s, '?', "The ? character is not allowed in Windows filenames.", log);
    }
    replaceCharLogged(s, '*', "The asterisk character is not allowed in Windows filenames.", log);
    replaceCharLogged(s, '<', "The open-angle-bracket character is not allowed in Windows filenames.", log);
    replaceCharLogged(s, '>', "The close-angle-bracket character is not allowed in Windows filenames.", log);
    replaceCharLogged(s, '"', "The double-quote character is not allowed in Windows filenames.", log);
    // Line breaks are removed rather than replaced, and before the reserved-name check, so that
    // the check sees the final name.
    std::erase(s, '\r');
    std::erase(s, '\n');
    if (reservedNameCheck) {
        std::string name = fileName(s);
        // fileName may return a name taken from the resolved path, so the underscore goes in only
        // if the text really ends with that name. "C:\d\con.txt" becomes "C:\d\_con.txt".
        if (!name.empty() && isReservedName(name) && s.size() >= name.size()
            && s.compare(s.size() - name.size(), name.size(), name) == 0)
            s.insert(s.size() - name.size(), "_");
    }
    return s;
}

// Only the last component of path is used: directory "C:\out" and path "a/b.txt" give
// "C:\out\b.txt". An empty directory gives the bare name.
std::string _zdFilePath::placedInDirectory(std::string_view dir, std::string_view path)
{
    std::string name = fileName(path);
    std::string d = backslashed(trimmed(dir));
    if (d.empty())
        return name;
    if (d.back() != '\\')
        d += '\\';
    return d + name;
}

std::string _zdFilePath::withoutRoot(std::string_view path)
{
    std::string s = backslashed(path);
    // The longer UNC prefix must be tested first, because the plain "\\?\" test matches it too.
    // Restoring the two backslashes lets the server and share be cut by the code below.
    if (s.rfind("\\\\?\\UNC\\", 0) == 0)
        s = "\\\\" + s.substr(8);
    else if (s.rfind("\\\\?\\", 0) == 0)
        s = s.substr(4);
    if (s.rfind("\\\\", 0) == 0) {
        size_t server = s.find('\\', 2);
        size_t share = server == std::string::npos ? std::string::npos : s.find('\\', server + 1);
        if (share == std::string::npos)
            return std::string();
        s = s.substr(share + 1);
    } else if (s.size() >= 2 && s[1] == ':') {
        s = s.substr(2);
    }
    size_t i = 0;
    // Strips repeated separators too, so the result never starts with one and can be appended to a
    // directory.
    while (i < s.size() && s[i] == '\\')
        ++i;
    return s.substr(i);
}

// The result keeps its closing separator, and that separator is removed first on the next call, so
// repeated calls keep climbing: "C:\a\b\" gives "C:\a\", then "C:\". Text without a separator
// comes back unchanged.
std::string _zdFilePath::parentDirectory(std::string_view path)
{
    std::string s = backslashed(trimmed(path));
    if (s.empty())
        return s;
    if (s.back() == '\\')
        s.pop_back();
    if (s.empty())
        return s;
    size_t slash = s.find_last_of('\\');
    if (slash == std::string::npos)
        return s;
    return s.substr(0, slash + 1);
}

// A rooted part loses its root and stays below the base: "C:\a" with "D:\b" gives "C:\a\b". Only a
// part that is exactly "." or ".." is interpreted here.
std::string _zdFilePath::joined(std::string_view baseDir, std::string_view part)
{
    std::string out = backslashed(trimmed(baseDir));
    if (out.empty())
        return (part == "." || part == "..") ? std::string() : backslashed(part);
    if (part == ".")
        return out;
    if (part == "..")
        return parentDirectory(out);
    if (out.back() != '\\')
        out += '\\';
    return out + withoutRoot(part);
}

void _zdFilePath::getFullPath(XString &path, XString &out)
{
    std::string full = fullPath(utf8Of(path));
    // An empty full path falls back to the input text.
    out.setFromUtf8(full.empty() ? path.getUtf8() : full.c_str());
}

void _zdFilePath::getFileName(XString &path, XString &out) { out.setFromUtf8(fileName(utf8Of(path)).c_str()); }

void _zdFilePath::stripFileName(XString &path)
{
    std::string p = utf8Of(path);
    std::string name = fileName(p);
    // Cuts by length, leaving the directory with its separator: "C:\a\b.txt" becomes "C:\a\". A
    // name longer than the text, possible when "." resolves to a directory name, leaves the text
    // whole.
    if (name.size() <= p.size())
        p.resize(p.size() - name.size());
    path.setFromUtf8(p.c_str());
}

void _zdFilePath::toLongPath(XString &path, XString &out) { out.setFromUtf8(longPath(utf8Of(path)).c_str()); }

void _zdFilePath::sanitizeWindowsPath(XString &path, bool reservedNameCheck, LogBase *log)
{
    path.setFromUtf8(sanitized(utf8Of(path), reservedNameCheck, log).c_str());
}

void _zdFilePath::placeInDirectory(XString &dir, XString &path, XString &out)
{
    out.setFromUtf8(placedInDirectory(utf8Of(dir), utf8Of(path)).c_str());
}

void _zdFilePath::stripRoot(XString &path) { path.setFromUtf8(withoutRoot(utf8Of(path)).c_str()); }

// Looks at the first characters only; a colon at index 1 is enough, so "C:x" counts as absolute.
// Null and blank text do not.
bool _zdFilePath::isAbsolutePath(const char *utf8Path)
{
    if (!utf8Path)
        return false;
    std::string s = trimmed(utf8Path);
    return !s.empty() && (s[0] == '\\' || s[0] == '/' || (s.size() >= 2 && s[1] == ':'));
}

void _zdFilePath::resolvePath(XString &baseDir, XString &path, XString &out)
{
    // An absolute path is copied as given, without slash conversion or dot resolution.
    if (isAbsolutePath(path.getUtf8()))
        out.setFromUtf8(path.getUtf8());
    else
        appendPathPart(baseDir, path, out);
}

bool _zdFilePath::toParentDirectory(XString &path)
{
    path.setFromUtf8(parentDirectory(utf8Of(path)).c_str());
    return true;
}

void _zdFilePath::appendPathPart(XString &baseDir, XString &part, XString &out)
{
    out.setFromUtf8(joined(utf8Of(baseDir), utf8Of(part)).c_str());
}
