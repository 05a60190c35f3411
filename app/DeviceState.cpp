#include "app/DeviceState.h"

#include "platform/win32/DriveMap.h"
#include "platform/win32/FileFind.h"

#include <cstdio>

DeviceState &theDevice()
{
    static DeviceState state;
    return state;
}

bool HasDevice()
{
    char letter = theDevice().driveLetter;
    return letter >= 'A' && letter <= 'Z';
}

int IsDirectoryPath(const char *path)
{
    DWORD attributes = win32::GetFileAttributesA(path);
    return attributes != win32::INVALID_FILE_ATTRIBUTES && (attributes & win32::FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

char FindDeviceDrive()
{
    uint32_t drives = win32::GetLogicalDrives();
    DeviceState &device = theDevice();
    for (int i = 0; i < 26; ++i) {
        if (!(drives & (1u << i)))
            continue;
        char letter = static_cast<char>('A' + i);
        char shortPath[24], longPath[24];
        std::snprintf(shortPath, sizeof shortPath, "%c://Linkscou", letter);
        std::snprintf(longPath, sizeof longPath, "%c://Linkscout", letter);
        if (IsDirectoryPath(shortPath)) {
            device.modelDigit = '2';
            device.topFolder = L"Linkscou";
        } else if (IsDirectoryPath(longPath)) {
            device.modelDigit = '1';
            device.topFolder = L"Linkscout";
        } else {
            continue;
        }
        device.driveLetter = letter;
        return letter;
    }
    return '0';
}

CString DeviceTopPath(const wchar_t *relative)
{
    if (!HasDevice())
        return {};
    CString path;
    path.Format(L"%c:\\%s\\%s", theDevice().driveLetter, theDevice().topFolder.GetString(), relative ? relative : L"");
    return path;
}

