#pragma once
// A Linkscout device for the tests: a FAT image made by mkfs.fat, filled with
// mtools, and mounted with fusefat. The mount is undone when the object goes,
// also when a test fails.
#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/FusefatMount.h"

namespace apptest {

class DeviceImage {
public:
    // An image of sizeKiB with the device tree below topFolder ("Linkscout" or
    // "Linkscou": App, DB, Image, Font) and a control file App/AppVer.txt that
    // records firmwareVersion.
    DeviceImage(const std::string &name, const std::string &topFolder, int firmwareVersion = 100, int sizeKiB = 8192);
    ~DeviceImage();
    DeviceImage(const DeviceImage &) = delete;
    DeviceImage &operator=(const DeviceImage &) = delete;

    // Before mounting: a folder, or a file copied in with mtools. Every step that
    // fails stops the test at once with the command and its output.
    void addFolder(const std::string &devicePath) const;
    void addFile(const std::string &devicePath, const std::string &content) const;
    void removeFile(const std::string &devicePath) const;

    // Mounts with fusefat; false (with the reason in why()) when FUSE is not at hand.
    bool mount();
    void unmount();
    bool mounted() const { return m_mount.mounted(); }
    const std::string &why() const { return m_why; }

    const std::filesystem::path &image() const { return m_image; }
    const std::filesystem::path &mountPoint() const { return m_mountPoint; }
    // "E=<mount point>:<image>" for LINKSCOUT_DRIVES.
    std::string driveEntry(char letter) const;

    // Byte offset in the image of the control file's second sector (the mailbox).
    uint64_t mailboxOffset() const;
    // The clusters of a device file, as mshowfat lists them ("<4-5> <8-15>").
    std::string clusters(const std::string &devicePath) const;
    // fsck.fat -n finds nothing wrong.
    bool consistent() const;

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_image;
    std::filesystem::path m_mountPoint;
    std::string m_marker;
    zdtest::FusefatMount m_mount;
    std::string m_why;
};

} // namespace apptest
