#include "DevvolTestSupport.h"

#include "devvol/rawvol/DeviceSectorDriver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace devvol_test {

namespace {

char deviceLetterE() { return 'E'; }

void store16(std::string &bytes, size_t at, uint16_t v)
{
    bytes[at] = char(v & 0xFF);
    bytes[at + 1] = char(v >> 8);
}

void store32(std::string &bytes, size_t at, uint32_t v)
{
    store16(bytes, at, uint16_t(v));
    store16(bytes, at + 2, uint16_t(v >> 16));
}

uint32_t load16(const std::string &b, size_t at) { return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8; }
uint32_t load32(const std::string &b, size_t at) { return load16(b, at) | load16(b, at + 2) << 16; }

} // namespace

void makeImageWithClusters(const std::string &image, int fatBits, uint32_t clusters)
{
    // A mkfs.fat volume near the count (mkfs.fat keeps out of 4085..4086 and 65525),
    // whose FAT is large enough for it; its total sector count is then set exactly.
    std::string options = "-a -I -s 1 -f 2 -g 1/1 -F " + std::to_string(fatBits);
    uint32_t kib;
    if (fatBits == 12) {
        options += " -r 512 -R 2";
        kib = 2071;   // 4084 clusters
    } else if (fatBits == 16) {
        options += " -r 512 -R 2";
        kib = clusters < 10000 ? 2080 : 33035;   // 4093 or 65524 clusters
    } else {
        options += " -R 32";
        kib = 33291;  // 65526 clusters
    }
    makeFatImage(image, options, kib);
    std::string bytes = readFile(image);
    uint32_t reserved = load16(bytes, 14), fats = uint8_t(bytes[16]), rootEntries = load16(bytes, 17);
    uint32_t fatSize = load16(bytes, 22) ? load16(bytes, 22) : load32(bytes, 36);
    uint64_t fatEntries = uint64_t(fatSize) * 512 * 8 / uint32_t(fatBits);
    ASSERT_GE(fatEntries, clusters + 2u);
    uint32_t system = reserved + fats * fatSize + rootEntries / 16;
    uint32_t total = system + clusters;
    if (fatBits != 32 && total < 0x10000) {
        store16(bytes, 19, uint16_t(total));
        store32(bytes, 32, 0);
    } else {
        store16(bytes, 19, 0);
        store32(bytes, 32, total);
    }
    if (fatBits == 32) {
        store32(bytes, 512 + 488, clusters - 1);
        bytes.replace(6 * 512, 512, bytes.substr(0, 512));
        bytes.replace(7 * 512, 512, bytes.substr(512, 512));
    }
    bytes.resize(size_t(total) * 512, '\0');
    writeFile(image, bytes);
}

void expectClean(const std::string &image)
{
    bool clean = false;
    std::string report = fsckReport(image, &clean);
    EXPECT_TRUE(clean) << report;
}

void ImageTest::makeImage(const std::string &options, uint32_t kib)
{
    image = dir.file("image" + std::to_string(++m_images) + ".img");
    makeFatImage(image, options, kib);
}

std::string ImageTest::peer(const std::string &tool, const std::string &args)
{
    return zdtest::mustMtools(tool, image, args);
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string &path, std::string_view data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), std::streamsize(data.size()));
}

std::vector<uint8_t> readSectors(const std::string &image, uint64_t sector, uint32_t count)
{
    std::vector<uint8_t> data(size_t(count) * 512);
    std::ifstream in(image, std::ios::binary);
    in.seekg(std::streamoff(sector * 512));
    in.read(reinterpret_cast<char *>(data.data()), std::streamsize(data.size()));
    return data;
}

std::u16string u16(std::string_view ascii)
{
    std::u16string out;
    for (char c : ascii)
        out.push_back(char16_t(uint8_t(c)));
    return out;
}

std::string narrow(const char16_t *text)
{
    std::string out;
    for (; *text; ++text)
        out.push_back(char(*text));
    return out;
}

std::string patternBytes(size_t size, uint32_t seed)
{
    std::string out(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = char(x);
    }
    return out;
}

void resetModuleState()
{
    fatMount(nullptr, u"0:", 0);
    fatMount(nullptr, u"1:", 0);
    fatUnlinkDriver("0:");
    fatUnlinkDriver("1:");
    rawVolumeAttach(nullptr);
    rawVolumeSetDriveLetterSource(nullptr);
}

MountedImage::MountedImage(const std::string &image, const std::string &family)
{
    resetModuleState();
    setenv("LINKSCOUT_DRIVES", ("E=" + image + ".mnt:" + image).c_str(), 1);
    if (family == "nt")
        unsetenv("ZANDREL_WINDOWS_FAMILY");
    else
        setenv("ZANDREL_WINDOWS_FAMILY", family.c_str(), 1);
    m_raw = std::make_unique<RawVolume>();
    rawVolumeAttach(m_raw.get());
    rawVolumeSetDriveLetterSource(deviceLetterE);
    char path[4];
    EXPECT_EQ(fatLinkDriver(&deviceSectorDriver, path), 0);
    EXPECT_STREQ(path, "0:/");
    m_volume = std::make_unique<FatVolume>();
    std::memset(m_volume.get(), 0, sizeof(FatVolume));
    EXPECT_EQ(fatMount(m_volume.get(), u"0:", 0), FatOk);
}

MountedImage::~MountedImage()
{
    resetModuleState();
    m_raw->close();
    unsetenv("ZANDREL_WINDOWS_FAMILY");
    unsetenv("LINKSCOUT_DRIVES");
}

FatResult MountedImage::reregister() { return fatMount(m_volume.get(), u"0:", 0); }

void writeFatFile(const std::u16string &path, std::string_view data)
{
    FatFile file{};
    ASSERT_EQ(fatOpen(&file, path.c_str(), FatModeWrite | FatModeCreateAlways), FatOk) << narrow(path.c_str());
    uint32_t written = 0;
    ASSERT_EQ(fatWrite(&file, data.data(), uint32_t(data.size()), &written), FatOk);
    ASSERT_EQ(written, data.size());
    ASSERT_EQ(fatClose(&file), FatOk);
}

std::string readFatFile(const std::u16string &path)
{
    FatFile file{};
    EXPECT_EQ(fatOpen(&file, path.c_str(), FatModeRead), FatOk) << narrow(path.c_str());
    std::string data(file.size, '\0');
    uint32_t got = 0;
    EXPECT_EQ(fatRead(&file, data.data(), uint32_t(data.size()), &got), FatOk);
    EXPECT_EQ(got, data.size());
    EXPECT_EQ(fatClose(&file), FatOk);
    return data;
}

} // namespace devvol_test
