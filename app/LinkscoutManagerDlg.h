#pragma once
// The main dialog (template 102): captions in the user's language, the version
// panel of the connected device, the update list, Time Sync, and the contiguity
// check of the device's font and icon files.
#include "app/FileList.h"
#include "app/LinearCheck.h"
#include "app/Resource.h"
#include "platform/mfc/Afx.h"

#include <string>
#include <string_view>
#include <vector>

// Version of the file-list entry whose "filetypesub" is "F" (the last one wins).
int32_t ServerFirmwareVersion();

class CLinkscoutManagerDlg : public CDialogEx {
public:
    explicit CLinkscoutManagerDlg(CWnd *parent = nullptr);

    void ApplyCaptions(const wchar_t *language);

    void ShowVersionPanel();
    void EnableDeviceControls();

    // What arrives from the update server: the country list, the file list of the
    // chosen country and the change notes of a course file. False for an answer
    // that is too large or malformed, which counts as an empty one.
    bool ApplyCountryListAnswer(std::string_view answer);
    bool ApplyFileListAnswer(std::string_view answer);
    bool ApplyVersionDiffAnswer(std::string_view answer);

    // The update server's requests; a failed one counts as an empty answer.
    void RequestCountryList();
    void RequestFileList();
    void RequestVersionDiff(const std::string &countryCode, const std::string &regionCode, long installedVersion);
    void RequestRegionFiles();
    // The multipart upload of a test file; the answer's status code, 0 without one.
    int UploadTestFile();

    // True when the file was stored at the device path; the failure message (or,
    // when it cannot fit, the device-full message) otherwise. A new version that
    // fits only once the old one (oldVersion, a device path) is gone is fetched
    // again after the old one is deleted.
    bool DownloadFile(const std::string &url, const std::string &devicePath, const CString &oldVersion = CString());
    void WriteFirmwareVersion();

    void BuildFileNames();
    void ReadInstalledVersion(int index);
    void RebuildUpdateList();
    void BuildUpdateList();
    void ShowUpdateList();
    void InsertPathItem(int index);
    void DumpFileList();

    void ReadDeviceInfo();
    bool SendSetTime();
    bool SendSetLang();
    bool SendSerial();

    void CheckFontIconFiles();
    bool FileLinearCheck(const CString &name);
    bool CopyFileLinear(const CString &fatPath);
    void LoadLinearFileList();
    void CheckListedFiles();

    const wchar_t *OsLanguage() const { return m_osLanguage; }
    const CString &ChosenLanguage() const { return m_chosenLanguage; }
    const CString &CurrentCountryCode() const { return m_currentCountryCode; }
    const FileList &Files() const { return m_fileList; }
    const CStringArray &FileNames() const { return m_fileNames; }
    const CStringArray &InstalledVersions() const { return m_installedVersions; }
    const CStringArray &InstalledPaths() const { return m_installedPaths; }
    const CStringArray &UpdateTexts() const { return m_updateTexts; }
    const LinearFileList &LinearFiles() const { return m_linearFiles; }
    HICON MainIcon() const { return m_hIcon; }

protected:
    void DoDataExchange(CDataExchange *dx) override;
    BOOL OnInitDialog() override;

    void OnSysCommand(UINT id, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnBnClickedRadioEnglish();
    void OnBnClickedRadioKorean();
    void OnBnClickedRadioJapanese();
    void OnBnClickedRadioChinese();
    void OnCbnSelchangeComboCountry();
    void OnBnClickedButtonDownload();
    void OnNMCustomdrawProgress(NMHDR *header, LRESULT *result);
    void OnBnClickedButtonMassStart();
    BOOL OnDeviceChange(UINT eventType, DWORD_PTR data);
    void OnBnClickedButtonTimeSync();
    void OnLvnItemchangedListUpdate(NMHDR *header, LRESULT *result);

private:
    void ChooseLanguage(const wchar_t *language);
    bool IsRejected(int index) const;
    // One entry of the download loop; false when the loop must stop.
    bool DownloadEntry(int index, const std::string &serverBase);

    wchar_t m_osLanguage[100] = {};
    CString m_chosenLanguage;
    CStringArray m_countryCodes;
    int m_selectedCountry = 0;
    CString m_currentCountryCode;
    FileList m_fileList;
    CStringArray m_fileNames;
    CStringArray m_installedVersions;
    CStringArray m_installedPaths;
    std::vector<bool> m_rejected; // entries whose server values cannot name a device file
    CStringArray m_updateTexts;
    HICON m_hIcon = nullptr;
    CString m_detailText;
    CString m_panelTexts[5];
    CComboBox m_comboCountry;
    CListCtrl m_listUpdate;
    CProgressCtrl m_progress;
    LinearFileList m_linearFiles;

    DECLARE_MESSAGE_MAP()
};
