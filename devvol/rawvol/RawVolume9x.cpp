#include "devvol/rawvol/RawVolume9x.h"

#include "platform/win32/VWin32.h"
#include "platform/win32/Version.h"

namespace {

// The FAT32-capable call exists from 4.10 on, and on 4.0 OSR2 (service-pack text " B" or " C").
bool hasExtendedCalls(const win32::OSVERSIONINFOA &v)
{
    if (v.dwMajorVersion >= 4 && v.dwMinorVersion >= 10)
        return true;
    return v.dwMajorVersion == 4 && v.dwMinorVersion == 0 &&
           (v.szCSDVersion[1] == 'B' || v.szCSDVersion[1] == 'C');
}

bool legacyVersion(win32::OSVERSIONINFOEXA &info)
{
    info = {};
    info.dwOSVersionInfoSize = sizeof(win32::OSVERSIONINFOEXA);
    auto *basic = reinterpret_cast<win32::OSVERSIONINFOA *>(&info);
    if (!win32::GetVersionExA(basic)) {
        info.dwOSVersionInfoSize = sizeof(win32::OSVERSIONINFOA);
        if (!win32::GetVersionExA(basic))
            return false;
    }
    return info.dwPlatformId == win32::VER_PLATFORM_WIN32_WINDOWS;
}

} // namespace

bool RawVolume9x::open(const char *drive)
{
    close();
    win32::OSVERSIONINFOEXA version;
    if (!drive || !legacyVersion(version))
        return false;
    char letter = drive[0];
    m_letter = letter >= 'a' && letter <= 'z' ? char(letter - 32) : letter;
    m_driveNumber = uint8_t(m_letter - 64);
    m_extended = hasExtendedCalls(*reinterpret_cast<win32::OSVERSIONINFOA *>(&version));
    m_device = win32::openVWin32Device("\\\\.\\VWIN32");
    m_opened = m_device != nullptr;
    return m_opened;
}

void RawVolume9x::close()
{
    if (m_opened)
        win32::closeVWin32Device(m_device);
    m_device = nullptr;
    m_opened = false;
}

bool RawVolume9x::call(uint32_t code, win32::DIOC_REGISTERS &regs)
{
    uint32_t returned = 0;
    bool done = win32::VWin32DeviceIoControl(m_device, code, &regs, sizeof regs, &regs, sizeof regs, &returned);
    return done && !(regs.reg_Flags & win32::VWIN32_CARRY_FLAG);
}

bool RawVolume9x::transfer(uint32_t sector, const void *buffer, uint32_t count, bool write)
{
    // The transfer block counts sectors in 16 bits.
    if (!m_opened || count > 0xFFFF)
        return false;
    win32::DISKIO block{sector, uint16_t(count), const_cast<void *>(buffer)};
    win32::DIOC_REGISTERS regs{};
    regs.reg_EBX = reinterpret_cast<uintptr_t>(&block);
    if (m_extended) {
        regs.reg_EAX = 0x7305;
        regs.reg_ECX = 0xFFFFFFFF;
        regs.reg_EDX = m_driveNumber;
        regs.reg_ESI = write ? 0x6001 : 0;
        return call(win32::VWIN32_DIOC_DOS_DRIVEINFO, regs);
    }
    regs.reg_EAX = m_driveNumber - 1u;
    regs.reg_ECX = 0xFFFF;
    return call(write ? win32::VWIN32_DIOC_DOS_INT26 : win32::VWIN32_DIOC_DOS_INT25, regs);
}

bool RawVolume9x::readSectors(uint32_t sector, void *buffer, uint32_t count)
{
    return transfer(sector, buffer, count, false);
}

bool RawVolume9x::writeSectors(uint32_t sector, const void *buffer, uint32_t count)
{
    return transfer(sector, buffer, count, true);
}

bool RawVolume9x::blockDeviceRequest(uint32_t bx, uint32_t minor, uint64_t dx)
{
    if (!m_opened)
        return false;
    static constexpr uint32_t kCategories[] = {0x48, 0x08};
    for (uint32_t category : kCategories) {
        win32::DIOC_REGISTERS regs{};
        regs.reg_EAX = 0x440D;
        regs.reg_EBX = bx;
        regs.reg_ECX = category << 8 | minor;
        regs.reg_EDX = dx;
        if (call(win32::VWIN32_DIOC_DOS_IOCTL, regs))
            return true;
    }
    return false;
}

bool RawVolume9x::lock()
{
    return blockDeviceRequest(1u << 8 | m_driveNumber, win32::VWIN32_IOCTL_LOCK, 0);
}

bool RawVolume9x::unlock()
{
    blockDeviceRequest(m_driveNumber, win32::VWIN32_IOCTL_UNLOCK, 0);
    return true;
}

uint64_t RawVolume9x::sectorCount()
{
    win32::VWIN32_DEVICE_PARAMS params{};
    if (!blockDeviceRequest(m_driveNumber, win32::VWIN32_IOCTL_GET_PARAMS, reinterpret_cast<uintptr_t>(&params)))
        return 0;
    return params.sectorCount;
}
