#include "platform/win32/TransferMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// The process's mapped address space in KiB (VmSize).
uint64_t mappedKib()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            return std::stoull(line.substr(7));
    return 0;
}

} // namespace

// Every byte asked for is usable, small blocks start on a page and large
// ones on a huge page, on both sides of each boundary.
TEST(TransferMemory, BlocksAreAlignedAndWhole)
{
    const size_t huge = win32::TransferHugePage;
    const struct {
        size_t bytes, alignment;
    } cases[] = {{1, 4096},        {4095, 4096},        {4097, 4096},        {huge - 1, 4096},
                 {huge, huge},     {huge + 1, huge},    {3 * huge + 512, huge}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        auto *block = static_cast<uint8_t *>(win32::allocateTransferMemory(c.bytes));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % c.alignment, 0u);
        std::memset(block, 0xA5, c.bytes);
        EXPECT_EQ(block[c.bytes - 1], 0xA5);
        win32::freeTransferMemory(block, c.bytes);
    }
    EXPECT_EQ(win32::allocateTransferMemory(0), nullptr);
    win32::freeTransferMemory(nullptr, huge);
}

// The spare huge page mapped to find an aligned start is given back, and so
// is the block: a hundred rounds leave the address space as it was.
TEST(TransferMemory, RoundsLeaveNoMappingBehind)
{
    const size_t bytes = win32::TransferHugePage + 4096;
    win32::freeTransferMemory(win32::allocateTransferMemory(bytes), bytes);
    const uint64_t before = mappedKib();
    void *held[4];
    for (int round = 0; round < 100; ++round) {
        for (void *&block : held)
            block = win32::allocateTransferMemory(bytes);
        for (void *block : held) {
            ASSERT_NE(block, nullptr);
            win32::freeTransferMemory(block, bytes);
        }
    }
    EXPECT_LE(mappedKib(), before + 4 * 4096) << "before " << before << " KiB";
}
