#pragma once
// Shared pieces of the device-volume tests: scratch folders, FAT images made by
// mkfs.fat, the peers (fsck.fat, mtools), and a FAT volume mounted through the
// application's sector driver on a mapped drive letter.
#include "devvol/fat/Fat.h"
#include "devvol/rawvol/RawVolume.h"

#include <gtest/gtest.h>

#include "tests/support/FatImage.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// Result codes print as numbers in test failures.
inline void PrintTo(FatResult result, std::ostream *os) { *os << int(result); }
inline void PrintTo(DriveResult result, std::ostream *os) { *os << int(result); }

namespace devvol_test {

using ScratchDir = zdtest::TempDir;
using zdtest::fsckReport;
using zdtest::makeFatImage;

// A mkfs.fat image cut or grown to exactly the given cluster count (boot record,
// its backup and FSInfo patched; the FAT mkfs.fat made must be large enough).
void makeImageWithClusters(const std::string &image, int fatBits, uint32_t clusters);

std::string readFile(const std::string &path);
void writeFile(const std::string &path, std::string_view data);
std::vector<uint8_t> readSectors(const std::string &image, uint64_t sector, uint32_t count);

std::u16string u16(std::string_view ascii);
std::string narrow(const char16_t *text);

// Deterministic test bytes.
std::string patternBytes(size_t size, uint32_t seed);

// Forgets every registration, link and attachment the module keeps between tests.
void resetModuleState();

// Drive E: mapped to the image, the application's sector driver linked to drive 0 and
// the FAT volume registered for "0:" (mounted on first use). With family "9x" the
// raw volume is the legacy implementation over the VWIN32 stand-in.
class MountedImage {
public:
    explicit MountedImage(const std::string &image, const std::string &family = "nt");
    ~MountedImage();
    MountedImage(const MountedImage &) = delete;
    MountedImage &operator=(const MountedImage &) = delete;

    FatVolume &volume() { return *m_volume; }
    RawVolume &raw() { return *m_raw; }
    // Registers the volume object again (as the application does after a device change).
    FatResult reregister();

private:
    std::unique_ptr<FatVolume> m_volume;
    std::unique_ptr<RawVolume> m_raw;
};

// Fails the test unless fsck.fat -n finds the image clean.
void expectClean(const std::string &image);

// A test on mkfs.fat images in a scratch folder, mounted through the application's
// driver when asked and unmounted at the end.
class ImageTest : public ::testing::Test {
protected:
    // A new image (a new file each time) becomes `image`.
    void makeImage(const std::string &options, uint32_t kib);
    void mount(const std::string &family = "nt") { mounted = std::make_unique<MountedImage>(image, family); }
    void unmount() { mounted.reset(); }
    void expectClean() { devvol_test::expectClean(image); }
    // An mtools command on the image that must succeed; its output.
    std::string peer(const std::string &tool, const std::string &args);
    void TearDown() override { unmount(); }

    ScratchDir dir;
    std::string image;
    std::unique_ptr<MountedImage> mounted;

private:
    int m_images = 0;
};

// Whole-file helpers through the module; they fail the test on any error.
void writeFatFile(const std::u16string &path, std::string_view data);
std::string readFatFile(const std::u16string &path);

} // namespace devvol_test
