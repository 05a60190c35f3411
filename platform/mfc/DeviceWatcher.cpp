#include "platform/mfc/DeviceWatcher.h"

#include "platform/mfc/QtBridge.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <thread>

namespace afx {

namespace {

class MountWatcher {
public:
    void add(QObject *window)
    {
        std::lock_guard lock(m_mutex);
        m_windows.emplace(window, false);
        if (m_windows.size() == 1)
            start();
    }

    void remove(QObject *window)
    {
        std::thread finished;
        {
            std::lock_guard lock(m_mutex);
            if (!m_windows.erase(window) || !m_windows.empty())
                return;
            finished = stop();
        }
        if (finished.joinable())
            finished.join();
    }

    void delivered(QObject *window)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_windows.find(window);
        if (it != m_windows.end())
            it->second = false;
    }

private:
    void start()
    {
        m_wake = ::eventfd(0, EFD_CLOEXEC);
        if (m_wake < 0)
            return; // no watcher: device changes are then not reported
        int wake = m_wake;
        m_thread = std::thread([this, wake] { run(wake); });
    }

    std::thread stop()
    {
        if (!m_thread.joinable())
            return {};
        uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(m_wake, &one, sizeof one);
        m_wake = -1; // the thread closes it
        return std::move(m_thread);
    }

    static void drain(int fd)
    {
        char buffer[4096];
        ::lseek(fd, 0, SEEK_SET);
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
    }

    void run(int wake)
    {
        int mounts = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        if (mounts >= 0)
            drain(mounts);
        for (;;) {
            pollfd fds[2] = {{wake, POLLIN, 0}, {mounts, POLLPRI, 0}};
            int ready = ::poll(fds, mounts >= 0 ? 2 : 1, -1);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0 || (fds[0].revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL)))
                break;
            if (fds[1].revents & (POLLPRI | POLLERR)) {
                drain(mounts);
                postToAll();
            }
        }
        if (mounts >= 0)
            ::close(mounts);
        ::close(wake);
    }

    void postToAll()
    {
        std::lock_guard lock(m_mutex);
        for (auto &[window, pending] : m_windows) {
            if (pending)
                continue;
            pending = true;
            QCoreApplication::postEvent(
                window, new PostedMessageEvent(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0, true));
        }
    }

    std::mutex m_mutex;
    std::map<QObject *, bool> m_windows; // window -> a message is pending
    std::thread m_thread;
    int m_wake = -1;
};

MountWatcher &watcher()
{
    static MountWatcher *instance = new MountWatcher; // outlives every window
    return *instance;
}

} // namespace

void DeviceWatcher::add(QObject *window) { watcher().add(window); }

void DeviceWatcher::remove(QObject *window) { watcher().remove(window); }

void DeviceWatcher::delivered(QObject *window) { watcher().delivered(window); }

} // namespace afx
