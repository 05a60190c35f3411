// The main dialog's Download button: every out-of-date file of the file list is
// fetched onto the device, the firmware version recorded, the count reported,
// and the update list, the FAT link and the contiguity check refreshed.
#include "app/LinkscoutManagerDlg.h"

#include "api/ZdHttp.h"
#include "app/AppTexts.h"
#include "app/DeviceFlush.h"
#include "app/DeviceLink.h"
#include "app/DeviceRoom.h"
#include "app/DeviceState.h"
#include "app/DialogUtils.h"
#include "app/DownloadPath.h"
#include "app/FileNaming.h"
#include "app/StalePartFiles.h"
#include "app/UpdateServer.h"
#include "platform/win32/FileHandle.h"
#include "platform/win32/PathTranslate.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char *kHandler = "CLinkscoutManagerDlg::OnBnClickedButtonDownload";
constexpr DWORD kVersionRecordSize = 1024;
constexpr int kDeviceControlsOfARun[] = {IDC_COMBO_COUNTRY, IDC_BUTTON_TIME_SYNC};

int g_downloadCount = 0;

// FAT names compare without regard to case.
bool sameDevicePath(CString a, CString b) { return a.MakeUpper() == b.MakeUpper(); }

void enableControl(CWnd &dialog, int id, bool enable)
{
    if (CWnd *control = dialog.GetDlgItem(id))
        control->EnableWindow(enable);
}

} // namespace

void CLinkscoutManagerDlg::OnBnClickedButtonDownload()
{
    for (int id : kDeviceControlsOfARun)
        enableControl(*this, id, false);
    enableControl(*this, IDC_BUTTON_DOWNLOAD, false);
    PumpMessages();

    g_downloadCount = 0;
    int entries = m_fileList.filemaxver.GetSize();
    m_progress.SetRange32(0, entries);
    m_progress.SetStep(1);
    m_progress.SetPos(0);
    std::string base = UpdateServerBase();
    for (int i = 0; i < entries; ++i) {
        m_progress.StepIt();
        PumpMessages();
        // A device change in between may have rebuilt the lists.
        if (i >= m_installedVersions.GetSize() || i >= m_installedPaths.GetSize() || i >= m_fileNames.GetSize() ||
            i >= m_fileList.Count())
            break;
        if (!DownloadEntry(i, base))
            break;
    }

    if (g_downloadCount > 0) {
        CString counted;
        counted.Format(DownloadedCountFormat(m_chosenLanguage), g_downloadCount);
        enableControl(*this, IDC_BUTTON_DOWNLOAD, false);
        AfxMessageBox(counted);
    } else {
        AfxMessageBox(NoFilesToDownloadText(m_osLanguage));
    }
    RebuildUpdateList();
    m_progress.SetPos(0);
    if (HasDevice()) {
        FlushDeviceVolume();
        LinkDeviceVolume();
        ReopenDeviceRawVolume();
    }
    CheckFontIconFiles();
    for (int id : kDeviceControlsOfARun)
        enableControl(*this, id, true);
    enableControl(*this, IDC_BUTTON_DOWNLOAD, false);
}

bool CLinkscoutManagerDlg::DownloadEntry(int index, const std::string &serverBase)
{
    const CString installed = m_installedVersions[index];
    if (installed != L"X" && WideToLong(m_fileList.filemaxver[index]) <= WideToLong(installed))
        return true;
    if (IsRejected(index))
        return true; // the update list shows why
    // A device that went away leaves its mount point behind: nothing is written
    // there, and the run ends as a failed download.
    if (!FolderExists(DeviceTopPath(L""))) {
        AfxMessageBox(DownloadFailedText(m_chosenLanguage));
        return false;
    }
    DownloadTarget target = DownloadDevicePath(m_fileList, index, theDevice().modelDigit);
    if (target.kind != DownloadTarget::Kind::Path || m_fileNames[index].IsEmpty() || serverBase.empty()) {
        std::printf("[%s] no device path or URL for entry %d, skipped\n", kHandler, index);
        return true;
    }
    std::string url = serverBase + WideToUtf8Static(m_fileList.filepath[index] + m_fileNames[index]);
    std::string devicePath = WideToUtf8Static(target.path);
    std::printf("[%s] %s will be saved to %s\n", kHandler, url.c_str(), devicePath.c_str());
    std::vector<CString> madeFolders;
    CreateFolderChain(GetFolderOfPath(target.path, false), &madeFolders);
    RemoveStalePartFiles(target.path);
    const CString &old = m_installedPaths[index];
    const bool replacesOld = installed != L"X" && IsUnderTopFolder(old);
    if (!DownloadFile(url, devicePath, replacesOld ? old : CString())) {
        RemoveFoldersIfEmpty(madeFolders);
        return false;
    }
    FlushDeviceFile(target.path);
    // The old version goes only once the new one is in place (unless it had to
    // go first to make room).
    if (replacesOld && !sameDevicePath(old, target.path) && PathExists(old)) {
        std::printf("[%s] delete file=%s\n", kHandler, WideToUtf8Static(old).c_str());
        win32::DeleteFileW(old);
    }
    if (m_fileList.filetypesub[index] == L"F")
        WriteFirmwareVersion();
    if (m_fileList.filetype[index] != L"V")
        ++g_downloadCount;
    return true;
}

bool CLinkscoutManagerDlg::DownloadFile(const std::string &url, const std::string &devicePath,
                                        const CString &oldVersion)
{
    ZdHttp http;
    http.put_Utf8(true); // both texts are UTF-8
    const CString target(win32::wideFromUtf8(devicePath).c_str());
    for (bool oldDeleted = false;; oldDeleted = true) {
        if (http.Download(url.c_str(), devicePath.c_str()))
            return true;
        // A failed write shows whether room was the reason: the server announced
        // more than the device has free once the part file is gone.
        const uint64_t needed =
            http.get_LastStatus() == 200 ? AnnouncedLength(http.lastResponseHeader()).value_or(0) : 0;
        const uint64_t freeBytes = FreeDeviceBytes(GetFolderOfPath(target, false)).value_or(UINT64_MAX);
        if (needed == 0 || FitsIn(needed, freeBytes))
            break;
        const uint64_t oldSize = oldDeleted || oldVersion.IsEmpty() ? 0 : DeviceFileSize(oldVersion);
        if (oldSize == 0 || !FitsIn(needed, freeBytes + oldSize)) {
            CString full;
            full.Format(DeviceFullFormat(m_chosenLanguage), target.GetString(), std::to_wstring(needed).c_str(),
                        std::to_wstring(freeBytes + oldSize).c_str());
            AfxMessageBox(full);
            return false;
        }
        // The server still holds the new version: should this fetch fail too,
        // the next run fetches it again.
        std::printf("[%s] delete file=%s\n", kHandler, WideToUtf8Static(oldVersion).c_str());
        win32::DeleteFileW(oldVersion);
    }
    AfxMessageBox(DownloadFailedText(m_chosenLanguage));
    return false;
}

void CLinkscoutManagerDlg::WriteFirmwareVersion()
{
    char record[kVersionRecordSize] = {};
    std::snprintf(record, sizeof record, "%03d", ServerFirmwareVersion());
    CString path = DeviceTopPath(L"App\\AppVer.txt");
    if (path.IsEmpty())
        return;
    DWORD disposition = PathExists(path) ? win32::TRUNCATE_EXISTING : win32::CREATE_NEW;
    HANDLE file = win32::CreateFileW(path, win32::GENERIC_WRITE, 0, nullptr, disposition,
                                     win32::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    win32::WriteFile(file, record, kVersionRecordSize, &written, nullptr);
    win32::CloseHandle(file);
}
