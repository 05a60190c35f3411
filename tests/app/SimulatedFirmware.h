#pragma once
// The device's firmware for the tests: when this process reads the device image
// (the raw volume) and the mailbox sector holds a command record, the firmware
// answers in that sector before the read goes on, as the device does. It sees
// the reads through fanotify permission events on the image file.
#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace apptest {

class SimulatedFirmware {
public:
    enum class Mode { GoodReply, WrongMagic, WrongVendor, NoReply };

    SimulatedFirmware(const std::filesystem::path &image, uint64_t mailboxOffset, Mode mode, uint32_t serial,
                      std::array<uint8_t, 3> date);
    ~SimulatedFirmware();
    SimulatedFirmware(const SimulatedFirmware &) = delete;
    SimulatedFirmware &operator=(const SimulatedFirmware &) = delete;

    // False (why() tells) when the kernel refused to watch the image.
    bool running() const { return m_fanotify >= 0; }
    const std::string &why() const { return m_why; }

    // The command records found in the mailbox, in order.
    std::vector<std::array<uint8_t, 512>> commands() const;

private:
    void run();
    void answer(int imageFd);

    uint64_t m_offset;
    Mode m_mode;
    uint32_t m_serial;
    std::array<uint8_t, 3> m_date;
    int m_fanotify = -1;
    int m_stop = -1;
    std::string m_why;
    mutable std::mutex m_mutex;
    std::vector<std::array<uint8_t, 512>> m_commands;
    std::thread m_thread;
};

} // namespace apptest
