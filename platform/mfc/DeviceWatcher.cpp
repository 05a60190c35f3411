#include "platform/mfc/DeviceWatcher.h"

#include "platform/mfc/QtBridge.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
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
        std::unique_lock lock(m_mutex);
        // A change the kernel signalled before the message was taken belongs to
        // it, also when the thread has not got to it yet: the thread looks first.
        if (m_running) {
            uint64_t ticket = ++m_syncRequests;
            wakeThread();
            m_synced.wait(lock, [&] { return m_syncsDone >= ticket || !m_running; });
        }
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
        // Opened here, not on the thread: every change after the first window
        // exists is seen, however late the thread gets to run.
        int mounts = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        if (mounts >= 0)
            drain(mounts);
        m_stopping = false;
        m_running = true;
        int wake = m_wake;
        m_thread = std::thread([this, wake, mounts] { run(wake, mounts); });
    }

    std::thread stop()
    {
        if (!m_thread.joinable())
            return {};
        m_stopping = true;
        wakeThread();
        m_wake = -1; // the thread closes it
        return std::move(m_thread);
    }

    void wakeThread()
    {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(m_wake, &one, sizeof one);
    }

    static void drain(int fd)
    {
        char buffer[4096];
        ::lseek(fd, 0, SEEK_SET);
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
    }

    // Each poll looks at the mount table afresh, so it answers every request to
    // look that was made before it started.
    void run(int wake, int mounts)
    {
        for (;;) {
            uint64_t covered;
            bool owed;
            {
                std::lock_guard lock(m_mutex);
                covered = m_syncRequests;
                owed = covered > m_syncsDone;
            }
            pollfd fds[2] = {{wake, POLLIN, 0}, {mounts, POLLPRI, 0}};
            int ready = ::poll(fds, mounts >= 0 ? 2 : 1, owed ? 0 : -1);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0 || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)))
                break;
            bool changed = fds[1].revents & (POLLPRI | POLLERR);
            if (changed)
                drain(mounts);
            if (fds[0].revents & POLLIN) {
                uint64_t count;
                [[maybe_unused]] ssize_t got = ::read(wake, &count, sizeof count);
            }
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                break;
            if (changed)
                postToAll();
            m_syncsDone = covered;
            m_synced.notify_all();
        }
        {
            std::lock_guard lock(m_mutex);
            m_running = false;
            m_synced.notify_all();
        }
        if (mounts >= 0)
            ::close(mounts);
        ::close(wake);
    }

    // Called with the mutex held.
    void postToAll()
    {
        for (auto &[window, pending] : m_windows) {
            if (pending)
                continue;
            pending = true;
            QCoreApplication::postEvent(
                window, new PostedMessageEvent(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0, true));
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_synced;
    std::map<QObject *, bool> m_windows; // window -> a message is pending
    std::thread m_thread;
    int m_wake = -1;
    bool m_running = false;
    bool m_stopping = false;
    uint64_t m_syncRequests = 0;
    uint64_t m_syncsDone = 0;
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
