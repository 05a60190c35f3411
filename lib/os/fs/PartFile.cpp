#include "os/fs/PartFile.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

PartFile::~PartFile()
{
    closeFd();
    discard();
}

bool PartFile::create(const std::string &osTarget, const char *nameTag)
{
    closeFd();
    discard();
    m_target = osTarget;
    m_path = osTarget + nameTag + "XXXXXX";
    m_fd = ::mkstemp(m_path.data());
    m_present = m_fd >= 0;
    if (!m_present) {
        m_target.clear();
        m_path.clear();
    }
    return m_present;
}

int PartFile::releaseFd()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

bool PartFile::closeFd()
{
    if (m_fd < 0)
        return true;
    const int fd = releaseFd();
    return ::close(fd) == 0;
}

bool PartFile::moveIntoPlace(WhenRefused whenRefused)
{
    if (!m_present)
        return false;
    bool moved = std::rename(m_path.c_str(), m_target.c_str()) == 0;
    if (!moved && whenRefused == WhenRefused::DeleteTargetAndRetry)
        moved = ::unlink(m_target.c_str()) == 0 && std::rename(m_path.c_str(), m_target.c_str()) == 0;
    m_present = !moved;
    return moved;
}

void PartFile::discard()
{
    if (m_present)
        ::unlink(m_path.c_str());
    m_present = false;
}

bool PartFile::giveUsualMode() const { return !m_path.empty() && ::chmod(m_path.c_str(), 0644) == 0; }
