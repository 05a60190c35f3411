// The main dialog's contiguity check: the font and the icon-resource file must
// lie in consecutive sectors of the device volume, and are copied anew when not.
#include "app/LinkscoutManagerDlg.h"

#include "app/DeviceLink.h"
#include "app/DeviceState.h"
#include "app/DialogUtils.h"
#include "devvol/fat/Fat.h"
#include "platform/win32/CrtFiles.h"
#include "platform/win32/FileFind.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char *kLinearPatterns[] = {"Font\\Font.*", "Image\\IconRes.*"};
constexpr int kMaxFailedChecks = 5;
constexpr size_t kNameBufferSize = 64;
constexpr uint32_t kSectorSize = 512;

// The first file matching a pattern below the device's top folder, if any.
bool findFirstMatch(const CString &relativePattern, win32::WIN32_FIND_DATAW &found)
{
    CString pattern = DeviceTopPath(relativePattern);
    if (pattern.IsEmpty())
        return false;
    HANDLE search = win32::FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    win32::FindClose(search);
    return true;
}

// The relative name of a match: the pattern with the match's extension, '/'-separated.
CString linearCheckName(const char *pattern, const wchar_t *foundName)
{
    char name[kNameBufferSize] = {};
    std::strncpy(name, pattern, sizeof name - 1);
    std::string utf8Name = WideToUtf8Static(foundName);
    ReplaceExtension(name, sizeof name, FindExtension(utf8Name.c_str()));
    ReplaceChar(name, '\\', '/');
    return AnsiToWideStatic(name);
}

std::u16string toUtf16(const CString &text)
{
    std::u16string out;
    for (int i = 0; i < text.GetLength(); ++i) {
        char32_t c = static_cast<char32_t>(text[i]);
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

} // namespace

void CLinkscoutManagerDlg::CheckFontIconFiles()
{
    int failures = 0;
    for (const char *pattern : kLinearPatterns) {
        win32::WIN32_FIND_DATAW found;
        // A message box of the check lets other messages run: a device that went
        // away ends the check, as findFirstMatch then builds no path.
        while (findFirstMatch(AnsiToWideStatic(pattern), found)) {
            if (FileLinearCheck(linearCheckName(pattern, found.cFileName)))
                break;
            if (++failures >= kMaxFailedChecks)
                break;
        }
    }
}

bool CLinkscoutManagerDlg::FileLinearCheck(const CString &name)
{
    CString path;
    path.Format(L"0:/%s/%s", theDevice().topFolder.GetString(), name.GetString());
    std::printf("[%s-%d] %s\n", "CLinkscoutManagerDlg::FileLinearCheck", __LINE__, WideToUtf8Static(path).c_str());

    FatFile file{};
    if (fatOpen(&file, toUtf16(path).c_str(), FatModeRead) != FatOk) {
        AfxMessageBox(path + L" is not found.");
        return true;
    }
    uint8_t head[32];
    uint32_t got = 0;
    fatRead(&file, head, sizeof head, &got);
    uint32_t first = fatLastReadSector;
    uint32_t size = file.size;
    // A file of less than one sector has no second sector to compare.
    if (size < kSectorSize) {
        fatClose(&file);
        return true;
    }
    // The last whole sector: the partial one after it is not looked at.
    fatSeek(&file, size - size % kSectorSize - kSectorSize);
    fatRead(&file, head, sizeof head, &got);
    uint32_t last = fatLastReadSector;
    fatClose(&file);
    if (last - first + 1 == size / kSectorSize)
        return true;

    AfxMessageBox(path + L" is not linear.");
    CopyFileLinear(path);
    return false;
}

bool CLinkscoutManagerDlg::CopyFileLinear(const CString &fatPath)
{
    if (!HasDevice())
        return false;
    char letter = theDevice().driveLetter;
    std::string source = WideToAnsiStatic(fatPath);
    if (source.empty())
        return false;
    source[0] = letter;
    ReplaceChar(source.data(), '/', '\\');
    char temporary[16];
    std::snprintf(temporary, sizeof temporary, "%c:\\Linear.tmp", letter);

    switch (CopyToTemporary(source.c_str(), temporary)) {
    case CopyOutcome::Copied: break;
    case CopyOutcome::SourceMissing: AfxMessageBox(fatPath + L" is not exist."); return false;
    case CopyOutcome::TargetFailed:
    case CopyOutcome::CopyFailed: AfxMessageBox(fatPath + L" could not be copied; the original is kept."); return false;
    }
    AfxMessageBox(L"Before org file is removed.");
    // The box let other messages run; the copy replaces the original only on the
    // same device, in one step, so the original stays until the copy is in place.
    if (!HasDevice() || theDevice().driveLetter != letter)
        return false;
    if (win32::crtRename(temporary, source.c_str()) != 0) {
        win32::crtRemove(temporary);
        AfxMessageBox(fatPath + L" could not be replaced; the original is kept.");
        return false;
    }
    // The volume changed behind the FAT module: it mounts afresh for the next check.
    RemountDeviceVolume();
    return true;
}

void CLinkscoutManagerDlg::LoadLinearFileList()
{
    m_linearFiles.clear();
    std::FILE *list = std::fopen("LinearFiles.txt", "r");
    if (!list) {
        AfxMessageBox(L"LinearFiles.txt is not exist.");
        std::exit(1);
    }
    char name[kNameBufferSize];
    while (std::fscanf(list, "%63s", name) == 1) {
        size_t length = std::strlen(name);
        if (length > 0 && name[length - 1] == '*') {
            AfxMessageBox(L"Filename format in LinearFiles.txt is not correct.");
            m_linearFiles.clear();
            continue;
        }
        m_linearFiles.push_front(name);
    }
    std::fclose(list);
}

void CLinkscoutManagerDlg::CheckListedFiles()
{
    int failures = 0;
    while (!m_linearFiles.empty()) {
        const std::string &listed = m_linearFiles.front();
        win32::WIN32_FIND_DATAW found;
        bool checkAgain = false;
        if (findFirstMatch(AnsiToWideStatic(listed.c_str()), found)) {
            checkAgain = !FileLinearCheck(linearCheckName(listed.c_str(), found.cFileName)) &&
                         ++failures < kMaxFailedChecks;
        }
        if (!checkAgain)
            m_linearFiles.pop_front();
    }
}
