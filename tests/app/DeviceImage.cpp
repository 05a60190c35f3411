/*
 * Builds a FAT volume in an image file and changes it with mtools commands before it is mounted.
 * The constructor lays out folders and control file through the same addFolder() and addFile()
 * that tests call later. mailboxOffset(), clusters() and consistent() read the image file itself,
 * so writes made through the mount are sure to show there after unmount().
 */
#include "DeviceImage.h"

#include <unistd.h>

#include <fstream>
#include <vector>

#include "tests/support/FatImage.h"

namespace apptest {

using zdtest::shellQuote;

DeviceImage::DeviceImage(const std::string &name, const std::string &topFolder, int firmwareVersion, int sizeKiB)
{
    m_folder = std::filesystem::path(ZD_BINARY_DIR) / "tests-app-tmp" / (name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder / "mnt");
    m_image = m_folder / "device.img";
    m_mountPoint = m_folder / "mnt";
    m_marker = "control-file-" + name + "-" + std::to_string(::getpid());
    zdtest::makeFatImage(m_image.string(), "", static_cast<uint32_t>(sizeKiB));
    // The empty entry comes first because mmd needs the parent folder before its children.
    for (const char *folder : {"", "/App", "/DB", "/Image", "/Font"})
        addFolder("/" + topFolder + folder);
    // The control file: the version at its start, a marker that finds its first
    // sector in the image, and a second sector for the mailbox.
    std::string control(1024, '\0');
    std::string version = std::to_string(firmwareVersion);
    // Both replacements keep the length at 1024. The marker at byte 16 leaves room for 16 version
    // digits, so 100 is followed by 13 NULs.
    control.replace(0, version.size(), version);
    control.replace(16, m_marker.size(), m_marker);
    addFile("/" + topFolder + "/App/AppVer.txt", control);
}

DeviceImage::~DeviceImage()
{
    // Undone first, so that remove_all() does not walk into the mounted volume.
    unmount();
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

void DeviceImage::addFolder(const std::string &devicePath) const
{
    zdtest::mustMtools("mmd", m_image.string(), shellQuote("::" + devicePath));
}

void DeviceImage::addFile(const std::string &devicePath, const std::string &content) const
{
    std::filesystem::path staged = m_folder / "staged.bin";
    // The unnamed stream closes at the end of the statement, so the bytes are written before mcopy
    // reads them.
    std::ofstream(staged, std::ios::binary) << content;
    zdtest::mustMtools("mcopy -o", m_image.string(), shellQuote(staged.string()) + " " + shellQuote("::" + devicePath));
    std::filesystem::remove(staged);
}

void DeviceImage::removeFile(const std::string &devicePath) const
{
    zdtest::mustMtools("mdel", m_image.string(), shellQuote("::" + devicePath));
}

bool DeviceImage::mount()
{
    if (!m_mount.mount(m_image.string(), m_mountPoint.string(), true)) {
        m_why = m_mount.why();
        return false;
    }
    return true;
}

void DeviceImage::unmount() { m_mount.unmount(); }

std::string DeviceImage::driveEntry(char letter) const
{
    return std::string(1, letter) + "=" + m_mountPoint.string() + ":" + m_image.string();
}

uint64_t DeviceImage::mailboxOffset() const
{
    std::ifstream image(m_image, std::ios::binary);
    std::vector<char> sector(512);
    // Takes the second sector to follow the first directly. A hit gives at least 512, so 0 can
    // stand for not found.
    for (uint64_t offset = 0; image.read(sector.data(), 512); offset += 512)
        if (std::string(sector.data() + 16, m_marker.size()) == m_marker)
            return offset + 512;
    return 0;
}

std::string DeviceImage::clusters(const std::string &devicePath) const
{
    std::string output = zdtest::mustMtools("mshowfat", m_image.string(), shellQuote("::" + devicePath));
    size_t at = output.find('<');
    return at == std::string::npos ? std::string() : output.substr(at, output.find_last_of('>') - at + 1);
}

bool DeviceImage::consistent() const
{
    bool clean = false;
    zdtest::fsckReport(m_image.string(), &clean);
    return clean;
}

} // namespace apptest
