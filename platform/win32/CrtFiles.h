#pragma once
// The C run-time file calls of the application over Windows-form paths
// ("E:/Linkscou/App/AppVer.txt", "E:\Linear.tmp"), in the ANSI code page. Each
// fails like its C counterpart (null or -1, errno set) when the path names no
// mapped drive.
#include <cstdio>

namespace win32 {

FILE *crtOpen(const char *path, const char *mode);
int crtMkdir(const char *path);
// Removes an empty folder only (_rmdir).
int crtRmdir(const char *path);
int crtRemove(const char *path);
int crtRename(const char *from, const char *to);
// Flushes the stream and waits until its data has reached the device (_commit).
bool crtCommit(FILE *file);

} // namespace win32
