#include "os/checksum/ZipCRC.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "os/checksum/Crc32Kernels.h"
#include "core/platform/CpuFeatures.h"

namespace {

// The plain definition: one bit at a time, reflected polynomial.
uint32_t referenceCrc(const uint8_t *p, size_t n)
{
    uint32_t reg = 0xFFFFFFFF;
    while (n--) {
        reg ^= *p++;
        for (int k = 0; k < 8; ++k)
            reg = (reg >> 1) ^ ((reg & 1) ? 0xEDB88320u : 0);
    }
    return ~reg;
}

// Runs the body once with every kernel the processor offers and once portable.
template <class Body> void forEachKernel(Body body)
{
    body();
    uint32_t old = zandrel::crypto::setCpuFeatureMask(0);
    body();
    zandrel::crypto::setCpuFeatureMask(old);
}

const uint8_t kCheck[] = "123456789";

TEST(ZipCrc, CheckValueWholeAndBytewise)
{
    forEachKernel([] {
        ZipCRC whole;
        EXPECT_EQ(whole.getCrc(), 0u);
        whole.updateCrc(kCheck, 9);
        EXPECT_EQ(whole.getCrc(), 0xCBF43926u);
        EXPECT_EQ(whole.getCrc(), 0xCBF43926u);
        ZipCRC bytes;
        for (int i = 0; i < 9; ++i)
            bytes.updateCrc(kCheck + i, 1);
        EXPECT_EQ(bytes.getCrc(), 0xCBF43926u);
    });
}

TEST(ZipCrc, NullZeroLengthAndReset)
{
    ZipCRC c;
    c.updateCrc(kCheck, 4);
    uint32_t before = c.getCrc();
    c.updateCrc(nullptr, 5);
    c.updateCrc(kCheck, 0);
    EXPECT_EQ(c.getCrc(), before);
    c.updateCrc(kCheck + 4, 5);
    EXPECT_EQ(c.getCrc(), 0xCBF43926u);
    c.resetCrc();
    EXPECT_EQ(c.getCrc(), 0u);
}

TEST(ZipCrc, ReflectBits)
{
    EXPECT_EQ(ZipCRC::reflectBits(1, 8), 0x80u);
    EXPECT_EQ(ZipCRC::reflectBits(0x80000000u, 32), 1u);
    EXPECT_EQ(ZipCRC::reflectBits(0x1FF, 8), 0xFFu);
}

TEST(ZipCrc, AllLengthsAndAlignmentsMatchReference)
{
    std::mt19937 rng(7);
    std::vector<uint8_t> data(5000);
    for (auto &b : data)
        b = static_cast<uint8_t>(rng());
    forEachKernel([&] {
        for (size_t len : {0, 1, 15, 16, 17, 63, 64, 65, 127, 128, 129, 200, 1000, 4999})
            for (size_t off = 0; off < 8 && off + len <= data.size(); ++off) {
                ZipCRC c;
                c.updateCrc(data.data() + off, static_cast<uint32_t>(len));
                ASSERT_EQ(c.getCrc(), referenceCrc(data.data() + off, len)) << len << "@" << off;
            }
        // Split feeds continue the same CRC.
        ZipCRC split;
        split.updateCrc(data.data(), 77);
        split.updateCrc(data.data() + 77, 4000);
        split.updateCrc(data.data() + 4077, 923);
        EXPECT_EQ(split.getCrc(), referenceCrc(data.data(), data.size()));
    });
}

TEST(ZipCrc, ComputeCrcAndBinaryGuess)
{
    uint16_t flag = 7;
    EXPECT_EQ(ZipCRC::computeCrc(kCheck, 0, &flag), 0u);
    EXPECT_EQ(flag, 7);
    EXPECT_EQ(ZipCRC::computeCrc(kCheck, 9, nullptr), 0xCBF43926u);

    struct Case {
        std::vector<uint8_t> bytes;
        uint16_t flag;
    } cases[] = {
        {std::vector<uint8_t>(100, 'a'), 0},
        {{'a', 'b', 'c', 'd', 0, 0}, 1},
        {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0}, 0},
        {{0xFF}, 1},
    };
    for (const auto &c : cases) {
        uint16_t got = 9;
        EXPECT_EQ(ZipCRC::computeCrc(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), &got),
                  referenceCrc(c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(got, c.flag);
    }
}

TEST(ZipCrc, TableRebuiltAfterFree)
{
    ZipCRC::freeCrcTable();
    ZipCRC c;
    c.updateCrc(kCheck, 9);
    EXPECT_EQ(c.getCrc(), 0xCBF43926u);
    ZipCRC::freeCrcTable();
    EXPECT_EQ(ZipCRC::computeCrc(kCheck, 9, nullptr), 0xCBF43926u);
}

} // namespace
