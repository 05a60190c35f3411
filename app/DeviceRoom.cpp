#include "app/DeviceRoom.h"

#include "platform/win32/DiskSpace.h"
#include "platform/win32/FileFind.h"

#include <cctype>
#include <cstring>
#include <string_view>

namespace {

// The largest FAT cluster (32 KiB) twice: the file's last cluster and a new one
// for its folder.
constexpr uint64_t kSlackBytes = 64 * 1024;
constexpr size_t kMaxDigits = 19;

bool startsWithNoCase(std::string_view line, std::string_view prefix)
{
    if (line.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != prefix[i])
            return false;
    return true;
}

std::optional<uint64_t> decimal(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    if (text.empty() || text.size() > kMaxDigits)
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

} // namespace

std::optional<uint64_t> AnnouncedLength(const char *responseHeader)
{
    constexpr std::string_view field = "content-length:";
    std::string_view header = responseHeader ? responseHeader : "";
    for (size_t at = 0; at < header.size();) {
        size_t end = header.find('\n', at);
        std::string_view line = header.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (startsWithNoCase(line, field))
            return decimal(line.substr(field.size()));
        at = end == std::string_view::npos ? header.size() : end + 1;
    }
    return std::nullopt;
}

std::optional<uint64_t> FreeDeviceBytes(const CString &folder)
{
    uint64_t freeBytes = 0;
    if (!win32::GetDiskFreeSpaceExW(folder, &freeBytes, nullptr, nullptr))
        return std::nullopt;
    return freeBytes;
}

uint64_t DeviceFileSize(const CString &path)
{
    win32::WIN32_FIND_DATAW data;
    HANDLE search = win32::FindFirstFileW(path, &data);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    win32::FindClose(search);
    if (data.dwFileAttributes & win32::FILE_ATTRIBUTE_DIRECTORY)
        return 0;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool FitsIn(uint64_t size, uint64_t freeBytes) { return freeBytes >= kSlackBytes && size <= freeBytes - kSlackBytes; }
