#include "platform/win32/VWin32.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

class VWin32 : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vwin32-XXXXXX";
        int fd = mkstemp(pattern);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, 64 * 512), 0);
        ::close(fd);
        image = pattern;
        setenv("LINKSCOUT_DRIVES", ("C=/c;E=/mnt/e:" + image).c_str(), 1);
        device = win32::openVWin32Device("\\\\.\\VWIN32");
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override
    {
        win32::closeVWin32Device(device);
        unsetenv("LINKSCOUT_DRIVES");
        std::remove(image.c_str());
    }
    // Runs one request; returns whether DeviceIoControl ran and leaves the carry flag.
    bool call(uint32_t code, win32::DIOC_REGISTERS regs, bool *carry)
    {
        win32::DIOC_REGISTERS out{};
        uint32_t returned = 0;
        bool ran = win32::VWin32DeviceIoControl(device, code, &regs, sizeof regs, &out, sizeof out, &returned);
        *carry = out.reg_Flags & win32::VWIN32_CARRY_FLAG;
        return ran && returned == sizeof out;
    }
    win32::DIOC_REGISTERS transfer(win32::DISKIO &block)
    {
        win32::DIOC_REGISTERS regs{};
        regs.reg_EBX = reinterpret_cast<uintptr_t>(&block);
        return regs;
    }

    std::string image;
    win32::VWin32Device *device = nullptr;
};

TEST_F(VWin32, AbsoluteDiskCallsMoveSectorsOfTheMappedVolume)
{
    char out[1024], in[1024];
    for (size_t i = 0; i < sizeof out; ++i)
        out[i] = char(i * 7);
    win32::DISKIO block{10, 2, out};
    bool carry = true;

    win32::DIOC_REGISTERS write = transfer(block);
    write.reg_EAX = 0x7305;
    write.reg_ECX = 0xFFFFFFFF;
    write.reg_EDX = 5; // E:
    write.reg_ESI = 0x6001;
    ASSERT_TRUE(call(win32::VWIN32_DIOC_DOS_DRIVEINFO, write, &carry));
    EXPECT_FALSE(carry);

    block.dwBuffer = in;
    win32::DIOC_REGISTERS read = transfer(block);
    read.reg_EAX = 4; // E: counted from A: = 0
    read.reg_ECX = 0xFFFF;
    ASSERT_TRUE(call(win32::VWIN32_DIOC_DOS_INT25, read, &carry));
    EXPECT_FALSE(carry);
    EXPECT_EQ(std::memcmp(in, out, sizeof in), 0);

    block.dwStartSector = 63;
    ASSERT_TRUE(call(win32::VWIN32_DIOC_DOS_INT25, read, &carry));
    EXPECT_TRUE(carry); // runs past the end
    block.dwStartSector = 0;
    read.reg_EAX = 2; // C: has no raw volume
    ASSERT_TRUE(call(win32::VWIN32_DIOC_DOS_INT26, read, &carry));
    EXPECT_TRUE(carry);
    EXPECT_FALSE(call(9, read, &carry));
    EXPECT_FALSE(win32::VWin32DeviceIoControl(nullptr, 2, &read, sizeof read, &read, sizeof read, nullptr));
    EXPECT_FALSE(win32::VWin32DeviceIoControl(device, 2, &read, 8, &read, sizeof read, nullptr));
}

TEST_F(VWin32, LocksAndDeviceParameters)
{
    bool carry = true;
    win32::DIOC_REGISTERS lock{};
    lock.reg_EAX = 0x440D;
    lock.reg_EBX = (1 << 8) | 5;
    lock.reg_ECX = 0x484A;
    ASSERT_TRUE(call(win32::VWIN32_DIOC_DOS_IOCTL, lock, &carry));
    EXPECT_FALSE(carry);
    lock.reg_EBX = 3; // C:
    ASSERT_TRUE(call(win32::VWIN32_DIOC_DOS_IOCTL, lock, &carry));
    EXPECT_TRUE(carry);

    win32::VWIN32_DEVICE_PARAMS params{};
    win32::DIOC_REGISTERS query{};
    query.reg_EAX = 0x440D;
    query.reg_EBX = 5;
    query.reg_ECX = 0x0860;
    query.reg_EDX = reinterpret_cast<uintptr_t>(&params);
    ASSERT_TRUE(call(win32::VWIN32_DIOC_DOS_IOCTL, query, &carry));
    EXPECT_FALSE(carry);
    EXPECT_EQ(params.sectorCount, 64u);
    EXPECT_EQ(win32::openVWin32Device("\\\\.\\OTHER"), nullptr);
}

} // namespace
