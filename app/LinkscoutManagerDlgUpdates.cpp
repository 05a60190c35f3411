// The main dialog's update list: the server's country and file lists, the file
// names and installed versions of the device, and the lines of list control 1016.
#include "app/LinkscoutManagerDlg.h"

#include "app/AppTexts.h"
#include "app/DeviceState.h"
#include "app/DialogUtils.h"
#include "app/DownloadPath.h"
#include "app/FileNaming.h"
#include "app/InstalledVersion.h"
#include "platform/win32/CrtFiles.h"

namespace {

int32_t g_serverFirmwareVersion = 0;

} // namespace

int32_t ServerFirmwareVersion() { return g_serverFirmwareVersion; }

bool CLinkscoutManagerDlg::ApplyCountryListAnswer(std::string_view answer)
{
    CStringArray names;
    bool read = ReadCountryListAnswer(answer, names, m_countryCodes);
    // The prompt line comes once, so the lines stay parallel to the codes.
    if (m_comboCountry.GetCount() == 0)
        m_comboCountry.AddString(CountryPromptText(m_osLanguage));
    for (int i = 0; i < names.GetSize(); ++i)
        m_comboCountry.AddString(names[i]);
    m_comboCountry.SetCurSel(0);
    return read;
}

bool CLinkscoutManagerDlg::ApplyFileListAnswer(std::string_view answer)
{
    bool read = ReadFileListAnswer(answer, m_fileList);
    BuildFileNames();
    RebuildUpdateList();
    return read;
}

bool CLinkscoutManagerDlg::ApplyVersionDiffAnswer(std::string_view answer)
{
    return ReadVersionDiffAnswer(answer, m_updateTexts);
}

bool CLinkscoutManagerDlg::IsRejected(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_rejected.size() && m_rejected[static_cast<size_t>(index)];
}

void CLinkscoutManagerDlg::BuildFileNames()
{
    m_fileNames.RemoveAll();
    m_rejected.assign(static_cast<size_t>(m_fileList.Count()), false);
    for (int i = 0; i < m_fileList.Count(); ++i) {
        std::optional<CString> name = BuildFileName(m_fileList, i, theDevice().modelDigit);
        m_rejected[static_cast<size_t>(i)] = !name;
        m_fileNames.Add(name.value_or(CString()));
        if (name && m_fileList.filetypesub[i] == L"F")
            g_serverFirmwareVersion = WideToLong(m_fileList.filemaxver[i]);
    }
}

void CLinkscoutManagerDlg::ReadInstalledVersion(int index)
{
    std::optional<CString> path;
    if (HasDevice() && !IsRejected(index)) {
        path = InstalledSearchPath(m_fileList, index, m_fileNames[index], m_currentCountryCode);
        // The entry is also fetched to a place and from a URL built of its values.
        bool fetchable = IsSafeServerPath(m_fileList.filepath[index]) &&
                         DownloadDevicePath(m_fileList, index, theDevice().modelDigit).kind !=
                             DownloadTarget::Kind::Unsafe;
        if (!fetchable)
            path.reset();
        if (!path && static_cast<size_t>(index) < m_rejected.size())
            m_rejected[static_cast<size_t>(index)] = true;
    }
    if (!path) {
        m_installedPaths.Add(CString());
        m_installedVersions.Add(L"X");
        return;
    }
    if (m_fileList.filetypesub[index] == L"F") {
        m_installedPaths.Add(*path);
        m_installedVersions.Add(ReadFirmwareVersion());
        return;
    }
    InstalledFile installed = FindInstalledFile(*path);
    m_installedPaths.Add(installed.path);
    m_installedVersions.Add(installed.version);
}

void CLinkscoutManagerDlg::RebuildUpdateList()
{
    theDevice().driveLetter = FindDeviceDrive();
    ShowVersionPanel();
    m_listUpdate.DeleteAllItems();
    m_installedVersions.RemoveAll();
    m_installedPaths.RemoveAll();
    for (int i = 0; i < m_fileNames.GetSize(); ++i)
        ReadInstalledVersion(i);
    EnableDeviceControls();
    ShowUpdateList();
}

void CLinkscoutManagerDlg::BuildUpdateList()
{
    if (!HasDevice())
        return;
    m_updateTexts.RemoveAll();
    int total = 0, courses = 0;
    bool worldLine = false, countryLine = false;
    auto appendOnce = [&](bool &appended, UpdateLine line) {
        if (appended)
            return;
        appended = true;
        m_updateTexts.Add(UpdateLineText(m_osLanguage, line));
        ++total;
    };
    for (int i = 0; i < m_fileList.filemaxver.GetSize(); ++i) {
        if (IsRejected(i)) {
            CString skipped;
            skipped.Format(SkippedEntryFormat(m_osLanguage), DescribeEntry(m_fileList, i).GetString());
            m_updateTexts.Add(skipped);
            continue;
        }
        const CString &installed = m_installedVersions[i], &type = m_fileList.filetype[i];
        const CString &sub = m_fileList.filetypesub[i];
        bool outdated = installed == L"X" || WideToLong(m_fileList.filemaxver[i]) > WideToLong(installed);
        if (!outdated || (type != L"L" && type != L"C"))
            continue;
        if (type == L"L") {
            ++total;
            ++courses;
            RequestVersionDiff(WideToUtf8Static(m_fileList.wdcode[i]), WideToUtf8Static(m_fileList.ctcode[i]),
                               installed == L"X" ? 0 : WideToLong(installed));
        } else if (sub == L"F" || sub == L"I" || sub == L"T") {
            ++total;
            m_updateTexts.Add(UpdateLineText(m_osLanguage, sub == L"F"   ? UpdateLine::Firmware
                                                           : sub == L"I" ? UpdateLine::IconResource
                                                                         : UpdateLine::Font));
        } else if (m_fileList.wdcode[i] == L"WOR") {
            appendOnce(worldLine, UpdateLine::World);
        } else {
            appendOnce(countryLine, UpdateLine::Country);
        }
    }
    if (total == 0) {
        m_updateTexts.Add(UpdateLineText(m_osLanguage, UpdateLine::NothingToUpdate));
        return;
    }
    if (courses > 0) {
        CString count;
        count.Format(kCourseCountFormat, courses);
        m_updateTexts.Add(count);
    }
    if (CWnd *download = GetDlgItem(IDC_BUTTON_DOWNLOAD))
        download->EnableWindow(TRUE);
}

void CLinkscoutManagerDlg::ShowUpdateList()
{
    for (int i = 0; i < m_updateTexts.GetSize(); ++i)
        m_listUpdate.InsertItem(i, m_updateTexts[i]);
}

void CLinkscoutManagerDlg::InsertPathItem(int index)
{
    UpdateData(TRUE);
    CString text = m_fileList.filepath[index] + m_fileNames[index];
    text.Remove(L'\\');
    m_listUpdate.InsertItem(index, text);
}

void CLinkscoutManagerDlg::DumpFileList()
{
    std::FILE *dump = win32::crtOpen("c:\\tmp\\DB.txt", "w");
    if (!dump)
        return;
    const CStringArray *columns[] = {&m_fileList.wdcode,   &m_fileList.ctcode,     &m_fileList.filetype,
                                     &m_fileList.filetypesub, &m_fileList.filepath, &m_fileList.filemaxver,
                                     &m_fileList.verdiff,  &m_fileNames};
    for (int i = 0; i < m_fileList.Count(); ++i) {
        for (const CStringArray *column : columns)
            std::fprintf(dump, "%s\t", WideToUtf8Static((*column)[i]).c_str());
        std::fprintf(dump, "My %s\t", WideToUtf8Static(m_installedPaths[i]).c_str());
        std::fprintf(dump, "%s\n", WideToUtf8Static(m_installedVersions[i]).c_str());
    }
    std::fclose(dump);
}
