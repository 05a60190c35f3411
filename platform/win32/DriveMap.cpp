#include "platform/win32/DriveMap.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace win32 {

namespace {

char upperLetter(char c)
{
    if (c >= 'a' && c <= 'z')
        return static_cast<char>(c - 'a' + 'A');
    return (c >= 'A' && c <= 'Z') ? c : 0;
}

bool hasLetter(const std::vector<DriveMapping> &drives, char letter)
{
    return std::any_of(drives.begin(), drives.end(),
                       [letter](const DriveMapping &d) { return d.letter == letter; });
}

std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        size_t end = line.find(' ', i);
        if (end == std::string_view::npos)
            end = line.size();
        if (end > i)
            fields.push_back(line.substr(i, end - i));
        i = end;
    }
    return fields;
}

// mountinfo writes space, tab, newline and backslash in paths as \ooo.
std::string unescapeOctal(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            int value = 0;
            bool octal = true;
            for (size_t k = 1; k <= 3; ++k) {
                char c = field[i + k];
                octal = octal && c >= '0' && c <= '7';
                value = value * 8 + (c - '0');
            }
            if (octal) {
                out.push_back(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

bool isRemovableMount(std::string_view fsType, std::string_view mountPoint)
{
    if (fsType == "vfat" || fsType == "exfat" || fsType == "msdos")
        return true;
    return mountPoint.starts_with("/media/") || mountPoint.starts_with("/run/media/");
}

std::string readMountInfo()
{
    std::ifstream in("/proc/self/mountinfo");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

std::vector<DriveMapping> parseDriveSetting(std::string_view setting)
{
    std::vector<DriveMapping> drives;
    while (!setting.empty()) {
        size_t end = setting.find(';');
        std::string_view entry = setting.substr(0, end);
        setting = end == std::string_view::npos ? std::string_view() : setting.substr(end + 1);

        char letter = entry.size() >= 3 && entry[1] == '=' ? upperLetter(entry[0]) : 0;
        if (letter == 0 || hasLetter(drives, letter))
            continue;
        std::string_view paths = entry.substr(2);
        size_t colon = paths.find(':');
        std::string_view root = paths.substr(0, colon);
        if (root.empty())
            continue;
        DriveMapping drive;
        drive.letter = letter;
        drive.root = std::string(root);
        if (colon != std::string_view::npos)
            drive.rawVolume = std::string(paths.substr(colon + 1));
        drives.push_back(std::move(drive));
    }
    return drives;
}

std::vector<DriveMapping> parseMountInfo(std::string_view mountInfo)
{
    std::vector<DriveMapping> drives;
    char next = 'D';
    while (!mountInfo.empty() && next <= 'Z') {
        size_t end = mountInfo.find('\n');
        std::string_view line = mountInfo.substr(0, end);
        mountInfo = end == std::string_view::npos ? std::string_view() : mountInfo.substr(end + 1);

        std::vector<std::string_view> fields = splitFields(line);
        auto dash = std::find(fields.begin(), fields.end(), std::string_view("-"));
        if (fields.size() < 5 || dash == fields.end() || fields.end() - dash < 3 ||
            dash - fields.begin() < 6)
            continue;
        std::string mountPoint = unescapeOctal(fields[4]);
        if (!isRemovableMount(dash[1], mountPoint))
            continue;
        DriveMapping drive;
        drive.letter = next++;
        drive.root = std::move(mountPoint);
        drive.rawVolume = unescapeOctal(dash[2]);
        drives.push_back(std::move(drive));
    }
    return drives;
}

std::vector<DriveMapping> mappedDrives()
{
    const char *setting = std::getenv("LINKSCOUT_DRIVES");
    std::vector<DriveMapping> drives =
        setting ? parseDriveSetting(setting) : parseMountInfo(readMountInfo());
    std::sort(drives.begin(), drives.end(),
              [](const DriveMapping &a, const DriveMapping &b) { return a.letter < b.letter; });
    return drives;
}

std::optional<DriveMapping> lookupDrive(char letter)
{
    letter = upperLetter(letter);
    for (DriveMapping &drive : mappedDrives())
        if (drive.letter == letter)
            return std::move(drive);
    return std::nullopt;
}

uint32_t GetLogicalDrives()
{
    uint32_t mask = 0;
    for (const DriveMapping &drive : mappedDrives())
        mask |= 1u << (drive.letter - 'A');
    return mask;
}

std::optional<std::string> toPosixPath(std::string_view path)
{
    auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
    if (path.size() >= 6 && path.substr(0, 4) == "\\\\.\\" && path[5] == ':' &&
        (path.size() == 6 || (path.size() == 7 && isSeparator(path[6])))) {
        std::optional<DriveMapping> drive = lookupDrive(path[4]);
        if (!drive || drive->rawVolume.empty())
            return std::nullopt;
        return drive->rawVolume;
    }
    if (path.size() < 2 || path[1] != ':')
        return std::nullopt;
    std::optional<DriveMapping> drive = lookupDrive(path[0]);
    if (!drive)
        return std::nullopt;

    std::string out = drive->root;
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    const size_t rootLength = out.size();
    std::string_view rest = path.substr(2);
    size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && isSeparator(rest[i]))
            ++i;
        size_t end = i;
        while (end < rest.size() && !isSeparator(rest[end]))
            ++end;
        std::string_view segment = rest.substr(i, end - i);
        i = end;
        if (segment.empty() || segment == ".")
            continue;
        if (segment == "..") {
            // As on Windows, ".." never climbs above the drive's root.
            size_t slash = out.rfind('/');
            out.resize(slash != std::string::npos && slash >= rootLength ? slash : rootLength);
            continue;
        }
        if (out.empty() || out.back() != '/')
            out.push_back('/');
        out.append(segment);
    }
    return out;
}

} // namespace win32
