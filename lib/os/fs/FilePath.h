#pragma once
// Path-text operations all file code shares: full path, last component, the
// long-path form ("\\?\", "\\?\UNC"), cleaning of names Windows refuses, and
// joining. '\' is the separator they produce.
#include <string>
#include <string_view>

class LogBase;
class XString;

class _zdFilePath {
public:
    virtual ~_zdFilePath() = default;

    static void getFullPath(XString &path, XString &out);
    static void getFileName(XString &path, XString &out);
    static void stripFileName(XString &path);
    static void toLongPath(XString &path, XString &out);
    static void sanitizeWindowsPath(XString &path, bool reservedNameCheck, LogBase *log);
    static void placeInDirectory(XString &dir, XString &path, XString &out);
    static void stripRoot(XString &path);
    static bool isAbsolutePath(const char *utf8Path);
    static void resolvePath(XString &baseDir, XString &path, XString &out);
    static bool toParentDirectory(XString &path);
    static void appendPathPart(XString &baseDir, XString &part, XString &out);

    // The same rules on UTF-8 text.
    static std::string fullPath(std::string_view path);
    static std::string fileName(std::string_view path);
    static std::string longPath(std::string_view path);
    static std::string sanitized(std::string_view path, bool reservedNameCheck, LogBase *log);
    static std::string placedInDirectory(std::string_view dir, std::string_view path);
    static std::string withoutRoot(std::string_view path);
    static std::string parentDirectory(std::string_view path);
    static std::string joined(std::string_view baseDir, std::string_view part);
};
