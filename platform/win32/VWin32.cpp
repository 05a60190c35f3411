#include "platform/win32/VWin32.h"

#include "platform/win32/DriveMap.h"
#include "platform/win32/LastError.h"
#include "platform/win32/VolumeHandle.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace win32 {

class VWin32Device {
public:
    // The raw volume of drive number n (1 = A:), opened on first use.
    VolumeHandle *volume(uint64_t driveNumber)
    {
        if (driveNumber < 1 || driveNumber > m_volumes.size())
            return nullptr;
        std::unique_ptr<VolumeHandle> &slot = m_volumes[driveNumber - 1];
        if (!slot) {
            auto handle = std::make_unique<VolumeHandle>();
            std::string device = "\\\\.\\";
            device.push_back(static_cast<char>('A' + driveNumber - 1));
            device.push_back(':');
            if (!handle->openDevice(device))
                return nullptr;
            slot = std::move(handle);
        }
        return slot.get();
    }

private:
    std::array<std::unique_ptr<VolumeHandle>, 26> m_volumes;
};

namespace {

bool transfer(VolumeHandle *volume, const DIOC_REGISTERS &in, bool write)
{
    const auto *block = reinterpret_cast<const DISKIO *>(in.reg_EBX);
    if (!volume || !block || !block->dwBuffer)
        return false;
    if (write)
        return volume->writeSectors(block->dwStartSector, block->dwBuffer, block->wSectors);
    return volume->readSectors(block->dwStartSector, block->dwBuffer, block->wSectors);
}

// 440Dh: BL holds the drive number (1 = A:), CL the minor code.
bool blockDeviceRequest(VWin32Device &device, const DIOC_REGISTERS &in)
{
    if ((in.reg_EAX & 0xFFFF) != 0x440D)
        return false;
    VolumeHandle *volume = device.volume(in.reg_EBX & 0xFF);
    uint32_t category = (in.reg_ECX >> 8) & 0xFF;
    uint32_t minor = in.reg_ECX & 0xFF;
    if (!volume || (category != 0x48 && category != 0x08))
        return false;
    switch (minor) {
    case VWIN32_IOCTL_LOCK:
    case VWIN32_IOCTL_UNLOCK:
        return true;
    case VWIN32_IOCTL_GET_PARAMS: {
        auto *params = reinterpret_cast<VWIN32_DEVICE_PARAMS *>(in.reg_EDX);
        if (!params)
            return false;
        params->sectorCount = volume->sectorCount();
        return true;
    }
    default:
        return false;
    }
}

bool carryOut(VWin32Device &device, uint32_t code, const DIOC_REGISTERS &in)
{
    switch (code) {
    case VWIN32_DIOC_DOS_IOCTL:
        return blockDeviceRequest(device, in);
    case VWIN32_DIOC_DOS_INT25:
    case VWIN32_DIOC_DOS_INT26:
        return (in.reg_ECX & 0xFFFF) == 0xFFFF &&
               transfer(device.volume(in.reg_EAX + 1), in, code == VWIN32_DIOC_DOS_INT26);
    default: // VWIN32_DIOC_DOS_DRIVEINFO
        return (in.reg_EAX & 0xFFFF) == 0x7305 && (in.reg_ECX & 0xFFFFFFFF) == 0xFFFFFFFF &&
               transfer(device.volume(in.reg_EDX), in, (in.reg_ESI & VWIN32_7305_WRITE) != 0);
    }
}

} // namespace

VWin32Device *openVWin32Device(const char *name)
{
    if (!name || std::string_view(name) != "\\\\.\\VWIN32") {
        SetLastError(ERROR_FILE_NOT_FOUND_CODE);
        return nullptr;
    }
    return new VWin32Device;
}

void closeVWin32Device(VWin32Device *device) { delete device; }

bool VWin32DeviceIoControl(VWin32Device *device, uint32_t code, const DIOC_REGISTERS *in,
                           uint32_t inSize, DIOC_REGISTERS *out, uint32_t outSize,
                           uint32_t *bytesReturned)
{
    bool known = code == VWIN32_DIOC_DOS_IOCTL || code == VWIN32_DIOC_DOS_INT25 ||
                 code == VWIN32_DIOC_DOS_INT26 || code == VWIN32_DIOC_DOS_DRIVEINFO;
    if (!device || !known || !in || !out || inSize < sizeof(DIOC_REGISTERS) ||
        outSize < sizeof(DIOC_REGISTERS)) {
        SetLastError(ERROR_INVALID_PARAMETER_CODE);
        return false;
    }
    DIOC_REGISTERS regs = *in;
    bool ok = carryOut(*device, code, regs);
    regs.reg_Flags = ok ? (regs.reg_Flags & ~uint64_t(VWIN32_CARRY_FLAG))
                        : (regs.reg_Flags | VWIN32_CARRY_FLAG);
    *out = regs;
    if (bytesReturned)
        *bytesReturned = sizeof(DIOC_REGISTERS);
    return true;
}

} // namespace win32
