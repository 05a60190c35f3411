#include "DeviceImage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <vector>

namespace apptest {

namespace {

std::string quote(const std::string &text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string mtools(const std::string &command, const std::filesystem::path &image)
{
    return "MTOOLS_SKIP_CHECK=1 " + command + " -i " + quote(image.string());
}

bool isMountPoint(const std::filesystem::path &path)
{
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line, wanted = " " + path.string() + " ";
    while (std::getline(mounts, line))
        if (line.find(wanted) != std::string::npos)
            return true;
    return false;
}

} // namespace

int runCommand(const std::string &command, std::string *output)
{
    std::FILE *pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    std::array<char, 512> chunk;
    std::string text;
    while (size_t got = std::fread(chunk.data(), 1, chunk.size(), pipe))
        text.append(chunk.data(), got);
    int status = ::pclose(pipe);
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

DeviceImage::DeviceImage(const std::string &name, const std::string &topFolder, int firmwareVersion, int sizeKiB)
{
    m_folder = std::filesystem::path(ZD_BINARY_DIR) / "tests-app-tmp" / (name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder / "mnt");
    m_image = m_folder / "device.img";
    m_mountPoint = m_folder / "mnt";
    m_marker = "control-file-" + name + "-" + std::to_string(::getpid());
    runCommand("mkfs.fat -C " + quote(m_image.string()) + " " + std::to_string(sizeKiB));
    for (const char *folder : {"", "/App", "/DB", "/Image", "/Font"})
        addFolder("/" + topFolder + folder);
    // The control file: the version at its start, a marker that finds its first
    // sector in the image, and a second sector for the mailbox.
    std::string control(1024, '\0');
    std::string version = std::to_string(firmwareVersion);
    control.replace(0, version.size(), version);
    control.replace(16, m_marker.size(), m_marker);
    addFile("/" + topFolder + "/App/AppVer.txt", control);
}

DeviceImage::~DeviceImage()
{
    unmount();
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

void DeviceImage::addFolder(const std::string &devicePath) const
{
    runCommand(mtools("mmd", m_image) + " " + quote("::" + devicePath));
}

void DeviceImage::addFile(const std::string &devicePath, const std::string &content) const
{
    std::filesystem::path staged = m_folder / "staged.bin";
    std::ofstream(staged, std::ios::binary) << content;
    runCommand(mtools("mcopy -o", m_image) + " " + quote(staged.string()) + " " + quote("::" + devicePath));
    std::filesystem::remove(staged);
}

void DeviceImage::removeFile(const std::string &devicePath) const
{
    runCommand(mtools("mdel", m_image) + " " + quote("::" + devicePath));
}

bool DeviceImage::mount()
{
    if (m_mounted)
        return true;
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        m_why = "/dev/fuse is not available to this process";
        return false;
    }
    std::string output;
    if (runCommand("fusefat -o rw+ " + quote(m_image.string()) + " " + quote(m_mountPoint.string()), &output) != 0 ||
        !isMountPoint(m_mountPoint)) {
        m_why = "fusefat could not mount the image: " + output;
        return false;
    }
    m_mounted = true;
    return true;
}

void DeviceImage::unmount()
{
    if (!m_mounted && !isMountPoint(m_mountPoint))
        return;
    if (runCommand("fusermount -u " + quote(m_mountPoint.string())) != 0)
        runCommand("fusermount -u -z " + quote(m_mountPoint.string()));
    m_mounted = false;
}

std::string DeviceImage::driveEntry(char letter) const
{
    return std::string(1, letter) + "=" + m_mountPoint.string() + ":" + m_image.string();
}

uint64_t DeviceImage::mailboxOffset() const
{
    std::ifstream image(m_image, std::ios::binary);
    std::vector<char> sector(512);
    for (uint64_t offset = 0; image.read(sector.data(), 512); offset += 512)
        if (std::string(sector.data() + 16, m_marker.size()) == m_marker)
            return offset + 512;
    return 0;
}

std::string DeviceImage::clusters(const std::string &devicePath) const
{
    std::string output;
    runCommand(mtools("mshowfat", m_image) + " " + quote("::" + devicePath), &output);
    size_t at = output.find('<');
    return at == std::string::npos ? std::string() : output.substr(at, output.find_last_of('>') - at + 1);
}

bool DeviceImage::consistent() const
{
    return runCommand("fsck.fat -n " + quote(m_image.string())) == 0;
}

} // namespace apptest
