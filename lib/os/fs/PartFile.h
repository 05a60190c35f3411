// A new file written beside a target and moved over it once complete, so the
// target is never seen half written. Paths here are the system's own: callers
// translate the library's path text first.
#pragma once

#include <string>

class PartFile {
public:
    // What to do when the file system refuses to rename over an existing name.
    enum class WhenRefused { Fail, DeleteTargetAndRetry };

    PartFile() = default;
    // Removes the part file unless it was moved into place.
    ~PartFile();
    PartFile(const PartFile &) = delete;
    PartFile &operator=(const PartFile &) = delete;

    // Creates target + nameTag + six random characters exclusively, readable by
    // the owner only; false when it cannot be made.
    bool create(const std::string &osTarget, const char *nameTag);

    int fd() const { return m_fd; }
    // Hands the open descriptor to the caller, who closes it.
    int releaseFd();
    // Closes the descriptor; false when the close reports an error.
    bool closeFd();

    const std::string &path() const { return m_path; }
    // What create added to the target's name.
    std::string addedName() const { return m_path.substr(m_target.size()); }

    // Renames the part file over the target. With DeleteTargetAndRetry an
    // existing target is deleted and the rename retried; the part file is
    // complete by then.
    bool moveIntoPlace(WhenRefused whenRefused);
    // Gives the part file the usual mode of a new file (0644) in place of the
    // private one it was written with; false where the file system has no modes.
    bool giveUsualMode() const;
    // Deletes the part file now.
    void discard();

private:
    std::string m_target;
    std::string m_path;
    int m_fd = -1;
    bool m_present = false;
};
