/*
 * Plays the device's side of the mailbox exchange from a thread of its own. The constructor marks
 * the image for permission events and starts the thread only if that worked; run() takes the
 * events, lets answer() handle those of this process, and then allows the read, so the reader
 * finds the reply already in place. Records are kept under a mutex because commands() can be
 * called from another thread. The destructor wakes the thread through an eventfd and joins it
 * before closing the descriptors it uses.
 */
#include "SimulatedFirmware.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace apptest {

namespace {

// Compares the terminating zero too, so SetTime followed by another letter does not match.
bool isCommand(const uint8_t *sector)
{
    for (const char *name : {"tollen-bulk-fabricator-gateway", "SetTime", "SetLang", "Serial"})
        if (std::memcmp(sector, name, std::strlen(name) + 1) == 0)
            return true;
    return false;
}

} // namespace

SimulatedFirmware::SimulatedFirmware(const std::filesystem::path &image, uint64_t mailboxOffset, Mode mode,
                                     uint32_t serial, std::array<uint8_t, 3> date)
    : m_offset(mailboxOffset), m_mode(mode), m_serial(serial), m_date(date)
{
    // Permission events need FAN_CLASS_CONTENT. The events' descriptors are opened O_RDWR because
    // answer() writes the reply through them.
    m_fanotify = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDWR | O_CLOEXEC);
    if (m_fanotify < 0) {
        m_why = std::string("fanotify_init: ") + std::strerror(errno);
        return;
    }
    if (::fanotify_mark(m_fanotify, FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD, image.c_str()) != 0) {
        m_why = std::string("fanotify_mark: ") + std::strerror(errno);
        ::close(m_fanotify);
        // Keeps running() false and the destructor from closing the descriptor twice.
        m_fanotify = -1;
        return;
    }
    m_stop = ::eventfd(0, EFD_CLOEXEC);
    m_thread = std::thread([this] { run(); });
}

SimulatedFirmware::~SimulatedFirmware()
{
    if (m_thread.joinable()) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(m_stop, &one, sizeof one);
        m_thread.join();
    }
    // Closing the group allows every read still waiting for an answer.
    if (m_fanotify >= 0)
        ::close(m_fanotify);
    if (m_stop >= 0)
        ::close(m_stop);
}

std::vector<std::array<uint8_t, 512>> SimulatedFirmware::commands() const
{
    std::lock_guard lock(m_mutex);
    return m_commands;
}

void SimulatedFirmware::run()
{
    alignas(fanotify_event_metadata) char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{m_stop, POLLIN, 0}, {m_fanotify, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno == EINTR)
            continue;
        if (fds[0].revents)
            return;
        ssize_t got = ::read(m_fanotify, buffer, sizeof buffer);
        if (got <= 0)
            continue;
        auto *event = reinterpret_cast<fanotify_event_metadata *>(buffer);
        for (; FAN_EVENT_OK(event, got); event = FAN_EVENT_NEXT(event, got)) {
            // A queue overflow comes without a descriptor and wants no response.
            if (event->fd < 0)
                continue;
            // Only this process's reads are the application's raw volume; fusefat
            // reads the same image for the file system.
            if (event->pid == ::getpid())
                answer(event->fd);
            // Needed for other processes' reads too: a reader stays blocked until its response
            // comes.
            fanotify_response response{event->fd, FAN_ALLOW};
            [[maybe_unused]] ssize_t written = ::write(m_fanotify, &response, sizeof response);
            ::close(event->fd);
        }
    }
}

void SimulatedFirmware::answer(int imageFd)
{
    std::array<uint8_t, 512> sector{};
    // Reading through an event's descriptor raises no new event, so the thread cannot block on
    // itself.
    if (::pread(imageFd, sector.data(), sector.size(), static_cast<off_t>(m_offset)) != 512 || !isCommand(sector.data()))
        return;
    {
        std::lock_guard lock(m_mutex);
        // Without a reply the command stays in the sector; it counts once.
        if (m_mode == Mode::NoReply && !m_commands.empty() && m_commands.back() == sector)
            return;
        m_commands.push_back(sector);
    }
    if (m_mode == Mode::NoReply)
        return;
    std::array<uint8_t, 512> reply{};
    const uint8_t magic[4] = {0x1A, 0x5A, 0xF5, m_mode == Mode::WrongMagic ? uint8_t(0xA6) : uint8_t(0xA5)};
    std::memcpy(reply.data(), magic, 4);
    std::memcpy(reply.data() + 4, m_mode == Mode::WrongVendor ? "tollem" : "tollen", 6);
    // Lowest byte first: serial 0x11223344 gives 44 33 22 11 at offsets 10 to 13.
    for (int i = 0; i < 4; ++i)
        reply[10 + i] = static_cast<uint8_t>(m_serial >> (8 * i));
    reply[18] = m_date[0];
    reply[19] = m_date[1];
    reply[20] = m_date[2];
    // The reply replaces the command, so the next read finds no command and adds no record.
    [[maybe_unused]] ssize_t written = ::pwrite(imageFd, reply.data(), reply.size(), static_cast<off_t>(m_offset));
}

} // namespace apptest
