#include "app/DialogUtils.h"

#include "platform/mfc/MessagePump.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/CrtFiles.h"
#include "platform/win32/FileFind.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::string wideToPage(UINT codePage, DWORD flags, const wchar_t *text)
{
    if (!text || !*text)
        return {};
    int length = static_cast<int>(std::wcslen(text));
    int bytes = win32::WideCharToMultiByte(codePage, flags, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes), '\0');
    if (bytes > 0)
        win32::WideCharToMultiByte(codePage, flags, text, length, out.data(), bytes, nullptr, nullptr);
    return out;
}

// One separator between components: '/' becomes '\' and "\\" becomes "\".
CString normalizeSeparators(const CString &path)
{
    CString out(path);
    out.Replace(L'/', L'\\');
    while (out.Replace(L"\\\\", L"\\") > 0) {
    }
    return out;
}

bool findsMatch(const CString &pattern)
{
    win32::WIN32_FIND_DATAW data;
    HANDLE search = win32::FindFirstFileW(pattern, &data);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    win32::FindClose(search);
    return true;
}

} // namespace

std::string WideToUtf8Static(const wchar_t *text) { return wideToPage(win32::CP_UTF8, 0, text); }

std::string WideToAnsiStatic(const CString &text)
{
    return wideToPage(win32::CP_ACP, win32::WC_COMPOSITECHECK, text.GetString());
}

CString AnsiToWideStatic(const char *text) { return CString(text); }

CString MultiByteToWideStatic(const char *text)
{
    if (!text)
        return {};
    size_t needed = std::mbstowcs(nullptr, text, 0);
    if (needed == static_cast<size_t>(-1))
        return {};
    std::vector<wchar_t> wide(needed + 1, 0);
    std::mbstowcs(wide.data(), text, needed + 1);
    return CString(wide.data());
}

CString GetFolderOfPath(const CString &path, bool upperCase)
{
    std::string ansi = WideToAnsiStatic(path);
    if (ansi.empty())
        return {};
    size_t driveLength = ansi.size() >= 2 && ansi[1] == ':' ? 2 : 0;
    size_t lastSeparator = ansi.find_last_of("\\/");
    size_t folderEnd = lastSeparator == std::string::npos || lastSeparator < driveLength ? driveLength : lastSeparator + 1;
    CString folder = AnsiToWideStatic(ansi.substr(0, folderEnd).c_str());
    if (upperCase && !folder.IsEmpty())
        folder.MakeUpper();
    return folder;
}

int PathExists(const CString &path)
{
    CString exact = normalizeSeparators(path);
    // A trailing separator names the folder itself ("E:\a\" is "E:\a"); a root keeps it.
    if (exact.GetLength() > 3 && exact.Right(1) == L"\\")
        exact = exact.Left(exact.GetLength() - 1);
    return !exact.IsEmpty() && win32::GetFileAttributesW(exact) != win32::INVALID_FILE_ATTRIBUTES ? 1 : 0;
}

int FolderExists(const CString &path)
{
    if (path.GetLength() < 3)
        return 0;
    CString folder = normalizeSeparators(path);
    if (folder.GetLength() < 2)
        return 0;
    bool unc = folder[0] == L'\\';
    if (unc ? folder[1] != L'\\' : folder[1] != L':')
        return 0;
    if (folder.GetLength() == 3 && folder[1] == L':' && folder[2] == L'\\')
        return win32::GetDriveTypeW(folder) != win32::DRIVE_NO_ROOT_DIR ? 1 : 0;
    folder += folder.Right(1) == L"\\" ? L"*" : L"\\*";
    return findsMatch(folder) ? 1 : 0;
}

int CreateFolderChain(const CString &path, std::vector<CString> *made)
{
    if (FolderExists(path))
        return 1;
    if (path.GetLength() < 3)
        return 0;
    int firstSeparator = path.Find(L'\\');
    if (firstSeparator < 0)
        return 1;
    CString prefix = path.Left(firstSeparator + 1);
    CString remainder = path.Mid(firstSeparator + 1);
    for (int next = remainder.Find(L'\\'); next >= 0; next = remainder.Find(L'\\')) {
        prefix += remainder.Left(next + 1);
        remainder = remainder.Mid(next + 1);
        if (FolderExists(prefix))
            continue;
        if (win32::crtMkdir(WideToAnsiStatic(prefix).c_str()) != 0)
            return 0;
        if (made)
            made->push_back(prefix);
    }
    return 1;
}

void RemoveFoldersIfEmpty(const std::vector<CString> &made)
{
    for (auto folder = made.rbegin(); folder != made.rend(); ++folder)
        win32::crtRmdir(WideToAnsiStatic(*folder).c_str());
}

void PumpMessages() { AfxPumpMessages(); }
