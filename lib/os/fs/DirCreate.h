#pragma once
// Making sure the directories above a file or a directory path exist. Paths are
// UTF-8; each directory created is listed (when a list is given) as a new
// StringBuffer of its path followed by "D".
namespace zandrel { class StringBuffer; }
class ExtPtrArray;
class LogBase;

bool createDirIfMissing(const char *path, bool &created, LogBase *log);
bool ensureFile(const char *filePath, zandrel::StringBuffer &dirPart, ExtPtrArray *created, LogBase &log);
bool ensureParentDirs(const char *filePath, zandrel::StringBuffer &dirPart, LogBase &log);
bool ensureDir(const char *dirPath, ExtPtrArray *created, LogBase &log);
bool ensureDir(const char *dirPath, LogBase &log);
