#pragma once
// Stand-in of the legacy "\\.\VWIN32" device: the DeviceIoControl calls that carry
// out absolute sector transfers, volume locks and the device-parameter query of
// the legacy family, done on the raw volume that the drive map gives each letter.
//
// Registers and the transfer block's buffer address are pointer-wide here (the
// legacy forms are 32-bit), since addresses on this system are 64-bit.
#include <cstdint>

namespace win32 {

enum : uint32_t {
    VWIN32_DIOC_DOS_IOCTL = 1,      // int 21h ax=440Dh: generic block-device request
    VWIN32_DIOC_DOS_INT25 = 2,      // int 25h: absolute read, EAX = drive (0 = A:)
    VWIN32_DIOC_DOS_INT26 = 3,      // int 26h: absolute write, EAX = drive (0 = A:)
    VWIN32_DIOC_DOS_DRIVEINFO = 6,  // int 21h ax=7305h: FAT32-capable transfer, EDX = drive (1 = A:)
};

enum : uint32_t {
    VWIN32_CARRY_FLAG = 0x0001,     // set in reg_Flags when the request failed
    VWIN32_7305_WRITE = 0x0001,     // ESI bit of a 7305h write (0x6001: write of file data)
    VWIN32_IOCTL_LOCK = 0x4A,       // 440Dh minor codes, in CL; CH is 0x48 (FAT32) or 0x08
    VWIN32_IOCTL_UNLOCK = 0x6A,
    VWIN32_IOCTL_GET_PARAMS = 0x60,
};

struct DIOC_REGISTERS {
    uint64_t reg_EBX;
    uint64_t reg_EDX;
    uint64_t reg_ECX;
    uint64_t reg_EAX;
    uint64_t reg_EDI;
    uint64_t reg_ESI;
    uint64_t reg_Flags;
};

// Transfer block; its address goes in EBX.
struct DISKIO {
    uint32_t dwStartSector;
    uint16_t wSectors;
    void *dwBuffer;
};

// What 440Dh minor 60h (get device parameters) fills; its address goes in EDX.
// The stand-in reports only the volume's size.
struct VWIN32_DEVICE_PARAMS {
    uint64_t sectorCount;
};

class VWin32Device;

// CreateFileA on "\\.\VWIN32": null for any other name.
VWin32Device *openVWin32Device(const char *name);
void closeVWin32Device(VWin32Device *device);

// DeviceIoControl on the VWIN32 handle. Returns false for a null device, an unknown
// code or register buffers shorter than DIOC_REGISTERS; otherwise true, with the
// outcome of the request in the carry flag of the output registers.
bool VWin32DeviceIoControl(VWin32Device *device, uint32_t code, const DIOC_REGISTERS *in,
                           uint32_t inSize, DIOC_REGISTERS *out, uint32_t outSize,
                           uint32_t *bytesReturned);

} // namespace win32
