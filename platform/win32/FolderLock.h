#pragma once
// An exclusive flock on a folder, held for the object's life: processes that
// change the same folder take turns. A holder that dies releases it.
#include <string>

namespace win32 {

class FolderLock {
public:
    explicit FolderLock(const std::string &folder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // False when the folder could not be opened (errno set).
    bool held() const { return m_fd >= 0; }

private:
    int m_fd;
};

} // namespace win32
