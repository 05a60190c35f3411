/*
 * Sets up the main dialog, routes its messages and switches its language. OnInitDialog applies the
 * captions, finds the device and prepares its volume, then fills the panel and requests the
 * country list. Each language button goes through ChooseLanguage, which changes the captions with
 * ApplyCaptions and remembers the choice for later messages.
 */
#include "app/LinkscoutManagerDlg.h"

#include "app/AboutDlg.h"
#include "app/AppTexts.h"
#include "app/DeviceLink.h"
#include "app/DeviceState.h"
#include "app/LinkscoutManager.h"
#include "platform/win32/Locale.h"

BEGIN_MESSAGE_MAP(CLinkscoutManagerDlg, CDialogEx)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_BN_CLICKED(IDC_RADIO_ENGLISH, OnBnClickedRadioEnglish)
    ON_BN_CLICKED(IDC_RADIO_KOREAN, OnBnClickedRadioKorean)
    ON_BN_CLICKED(IDC_RADIO_JAPANESE, OnBnClickedRadioJapanese)
    ON_BN_CLICKED(IDC_RADIO_CHINESE, OnBnClickedRadioChinese)
    ON_CBN_SELCHANGE(IDC_COMBO_COUNTRY, OnCbnSelchangeComboCountry)
    ON_BN_CLICKED(IDC_BUTTON_DOWNLOAD, OnBnClickedButtonDownload)
    ON_NOTIFY(NM_CUSTOMDRAW, IDC_PROGRESS, OnNMCustomdrawProgress)
    ON_BN_CLICKED(IDC_BUTTON_MASS_START, OnBnClickedButtonMassStart)
    ON_WM_DEVMODECHANGE()
    ON_WM_DEVICECHANGE()
    ON_BN_CLICKED(IDC_BUTTON_TIME_SYNC, OnBnClickedButtonTimeSync)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_LIST_UPDATE, OnLvnItemchangedListUpdate)
END_MESSAGE_MAP()

CLinkscoutManagerDlg::CLinkscoutManagerDlg(CWnd *parent)
    : CDialogEx(IDD_LINKSCOUTMANAGER_DIALOG, parent), m_hIcon(theApp.LoadIcon(IDR_MAINFRAME))
{
}

void CLinkscoutManagerDlg::DoDataExchange(CDataExchange *dx)
{
    CDialogEx::DoDataExchange(dx);
    // ShowVersionPanel writes the first three of these controls directly, so the strings do not
    // follow. An UpdateData(FALSE) after that would put the strings' own text back.
    DDX_Text(dx, IDC_STATIC_DOWNLOADER, m_panelTexts[0]);
    DDX_Text(dx, IDC_STATIC_MODEL, m_panelTexts[1]);
    DDX_Text(dx, IDC_STATIC_DRIVE, m_panelTexts[2]);
    DDX_Text(dx, IDC_GROUP_VERSION, m_panelTexts[3]);
    DDX_Text(dx, IDC_GROUP_LANGUAGE, m_panelTexts[4]);
    DDX_Text(dx, IDC_STATIC_DETAIL, m_detailText);
    // These members get their windows in the first exchange, which CDialogEx::OnInitDialog runs,
    // so they cannot be used before it.
    DDX_Control(dx, IDC_COMBO_COUNTRY, m_comboCountry);
    DDX_Control(dx, IDC_LIST_UPDATE, m_listUpdate);
    DDX_Control(dx, IDC_PROGRESS, m_progress);
}

BOOL CLinkscoutManagerDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();

    if (CMenu *systemMenu = GetSystemMenu(FALSE)) {
        CString aboutItem;
        if (aboutItem.LoadString(IDS_ABOUTBOX) && !aboutItem.IsEmpty()) {
            systemMenu->AppendMenu(MF_SEPARATOR);
            systemMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, aboutItem);
        }
    }
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    // The 100 is the size of m_osLanguage in characters. The system gives the language's English
    // name, such as "Korean", the same form that the language buttons pass.
    win32::GetLocaleInfoW(win32::LOCALE_USER_DEFAULT, win32::LOCALE_SENGLANGUAGE, m_osLanguage, 100);
    // ApplyCaptions is called directly, so m_chosenLanguage stays empty until the user clicks a
    // language.
    ApplyCaptions(m_osLanguage);

    theDevice().driveLetter = FindDeviceDrive();
    // The volume is linked before its raw form is opened, an order that the download and
    // device-change handlers keep too. The drive letter is stored first because ShowVersionPanel
    // composes its texts from the device state.
    if (HasDevice()) {
        LinkDeviceVolume();
        OpenDeviceRawVolume();
        CheckFontIconFiles();
        ReadDeviceInfo();
    }
    ShowVersionPanel();
    EnableDeviceControls();
    RequestCountryList();

    CRect client;
    m_listUpdate.GetClientRect(&client);
    m_listUpdate.InsertColumn(0, L"Update Information", LVCFMT_LEFT, client.Width() - 20);
    m_listUpdate.ModifyStyle(0, LVS_NOCOLUMNHEADER);
    return TRUE;
}

void CLinkscoutManagerDlg::OnSysCommand(UINT id, LPARAM lParam)
{
    // Windows uses the low four bits of a system command id itself, so they are masked off before
    // the comparison.
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about(this);
        about.DoModal();
    } else {
        CDialogEx::OnSysCommand(id, lParam);
    }
}

void CLinkscoutManagerDlg::OnPaint()
{
    if (!IsIconic()) {
        CDialogEx::OnPaint();
        return;
    }
    // The paint DC is needed even when minimised: it validates the window, without which WM_PAINT
    // would keep coming.
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    int iconWidth = GetSystemMetrics(SM_CXICON), iconHeight = GetSystemMetrics(SM_CYICON);
    CRect client;
    GetClientRect(&client);
    // Adding 1 rounds an odd margin up: a 37 wide area and a 32 wide icon give (37 - 32 + 1) / 2 =
    // 3.
    dc.DrawIcon((client.Width() - iconWidth + 1) / 2, (client.Height() - iconHeight + 1) / 2, m_hIcon);
}

HCURSOR CLinkscoutManagerDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CLinkscoutManagerDlg::ApplyCaptions(const wchar_t *language)
{
    CaptionLanguage chosen = CaptionLanguageOf(language);
    for (const CaptionRow &row : CaptionTable())
        SetDlgItemText(static_cast<int>(row.controlId), CaptionText(row, chosen));
    // This clears every button in the id range before checking one, so the four language ids must
    // stay consecutive, with English first and Chinese last.
    CheckRadioButton(IDC_RADIO_ENGLISH, IDC_RADIO_CHINESE, static_cast<int>(CaptionRadioId(chosen)));
}

void CLinkscoutManagerDlg::ChooseLanguage(const wchar_t *language)
{
    ApplyCaptions(language);
    m_chosenLanguage = language;
}

void CLinkscoutManagerDlg::OnBnClickedRadioEnglish() { ChooseLanguage(L"English"); }
void CLinkscoutManagerDlg::OnBnClickedRadioKorean() { ChooseLanguage(L"Korean"); }
void CLinkscoutManagerDlg::OnBnClickedRadioJapanese() { ChooseLanguage(L"Japanese"); }
void CLinkscoutManagerDlg::OnBnClickedRadioChinese() { ChooseLanguage(L"Chinese"); }

// A zero result asks the control to draw itself as usual.
void CLinkscoutManagerDlg::OnNMCustomdrawProgress(NMHDR *, LRESULT *result) { *result = 0; }

void CLinkscoutManagerDlg::OnBnClickedButtonMassStart() {}

void CLinkscoutManagerDlg::OnLvnItemchangedListUpdate(NMHDR *, LRESULT *result) { *result = 0; }
