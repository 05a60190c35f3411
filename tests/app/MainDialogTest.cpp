// The main dialog without a device: captions of the four languages, the radio
// handlers, the system menu and about box, painting when minimised, the update
// list's single headerless column.
#include "AppTestSupport.h"

#include "app/AppTexts.h"
#include "app/DeviceState.h"
#include "app/LinkscoutManager.h"
#include "app/LinkscoutManagerDlg.h"
#include "platform/mfc/Snapshot.h"

#include <gtest/gtest.h>

#include "platform/mfc/Icon.h"
#include "platform/mfc/MessagePump.h"

namespace {

using apptest::ScopedEnv;

// Members are built in order of declaration and destroyed in reverse, so the empty drive list is
// in force before the dialog is constructed and until after it is gone.
class MainDialog : public ::testing::Test {
protected:
    // The device state is shared by the whole program; a drive left by an earlier test would
    // enable controls here.
    void SetUp() override { theDevice() = DeviceState{}; }

    // Opens the dialog for a locale with no drive mapped.
    void open(const char *locale)
    {
        // LC_ALL and LC_MESSAGES take precedence over LANG, so values from the caller's
        // environment would hide the locale under test. The object lives only until this function
        // returns, so the dialog has to read its language during Create.
        ScopedEnv env{{"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}, {"LANG", locale}};
        ASSERT_TRUE(dialog.Create(IDD_LINKSCOUTMANAGER_DIALOG));
    }

    // A missing control reads as an empty string, so the comparison reports it and the test does
    // not crash on a null pointer.
    CString text(int id) const
    {
        CString value;
        if (CWnd *control = dialog.GetDlgItem(id))
            control->GetWindowText(value);
        return value;
    }

    ScopedEnv drives{{"LINKSCOUT_DRIVES", ""}};
    CLinkscoutManagerDlg dialog;
};

// The locale is what the environment says, the language the name the dialog must derive from it:
// "ko_KR.UTF-8" gives "Korean".
struct LocaleCase {
    const char *name;
    const char *locale;
    const wchar_t *language;
};

void PrintTo(const LocaleCase &c, std::ostream *os) { *os << c.name; }

class MainDialogLocale : public MainDialog, public ::testing::WithParamInterface<LocaleCase> {};

// The expected captions come from the program's own table, so the test checks that each control
// shows its row, not the wording. OsLanguage() must report German as such; which captions go with
// it is left to CaptionLanguageOf.
TEST_P(MainDialogLocale, ShowsTheCaptionsOfTheUsersLanguage)
{
    const LocaleCase &c = GetParam();
    open(c.locale);
    EXPECT_STREQ(dialog.OsLanguage(), c.language);
    CaptionLanguage language = CaptionLanguageOf(c.language);
    for (const CaptionRow &row : CaptionTable())
        EXPECT_EQ(text(static_cast<int>(row.controlId)), CString(CaptionText(row, language))) << "control " << row.controlId;
    // The call searches the ids from the first to the last given, so English and Chinese must
    // remain the two ends of the radio group's id range.
    EXPECT_EQ(dialog.GetCheckedRadioButton(IDC_RADIO_ENGLISH, IDC_RADIO_CHINESE), static_cast<int>(CaptionRadioId(language)));
    EXPECT_EQ(text(IDC_STATIC_DRIVE), CString(L"Need to Connect Linkscout to USB"));
    // A radio is already checked at this point, but the chosen language stays empty until a click
    // arrives.
    EXPECT_TRUE(dialog.ChosenLanguage().IsEmpty());

    // Leaves one picture per language in the build folder. Only the saving is checked; the image
    // is not compared with anything.
    std::filesystem::path shots = std::filesystem::path(ZD_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(shots);
    EXPECT_TRUE(AfxSaveWindowImage(&dialog, (shots / (std::string("main-dialog-") + c.name + ".png")).string()));
}

INSTANTIATE_TEST_SUITE_P(Languages, MainDialogLocale,
                         ::testing::Values(LocaleCase{"korean", "ko_KR.UTF-8", L"Korean"},
                                           LocaleCase{"japanese", "ja_JP.UTF-8", L"Japanese"},
                                           LocaleCase{"chinese", "zh_CN.UTF-8", L"Chinese"},
                                           LocaleCase{"english", "en_US.UTF-8", L"English"},
                                           LocaleCase{"german", "de_DE.UTF-8", L"German"}),
                         [](const auto &info) { return std::string(info.param.name); });

struct RadioCase {
    int radio;
    const wchar_t *language;
};

// The radios are hidden (and off without a device); what their clicks send still
// switches every caption at once.
TEST_F(MainDialog, RadioButtonsSwitchTheCaptionsAndTheChosenLanguage)
{
    open("en_US.UTF-8");
    // English comes last because the dialog opens in English: after Chinese, its click has to
    // change the captions back and cannot pass by doing nothing.
    const RadioCase cases[] = {{IDC_RADIO_KOREAN, L"Korean"}, {IDC_RADIO_JAPANESE, L"Japanese"},
                               {IDC_RADIO_CHINESE, L"Chinese"}, {IDC_RADIO_ENGLISH, L"English"}};
    for (const RadioCase &c : cases) {
        // The click notification goes straight to the dialog, so the hidden, disabled button does
        // not stop it. SendMessage returns after the handler has run, which is why the captions
        // can be read at once.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(c.radio, BN_CLICKED));
        EXPECT_EQ(dialog.ChosenLanguage(), CString(c.language));
        EXPECT_EQ(dialog.GetCheckedRadioButton(IDC_RADIO_ENGLISH, IDC_RADIO_CHINESE), c.radio);
        CaptionLanguage language = CaptionLanguageOf(c.language);
        for (const CaptionRow &row : CaptionTable())
            EXPECT_EQ(text(static_cast<int>(row.controlId)), CString(CaptionText(row, language)));
    }
    EXPECT_FALSE(dialog.GetDlgItem(IDC_RADIO_KOREAN)->IsWindowVisible());
}

TEST_F(MainDialog, SystemMenuHasTheAboutItemAfterASeparator)
{
    open("en_US.UTF-8");
    // FALSE asks for the window's own copy of the menu, the one the dialog has added to; TRUE
    // would reset it.
    CMenu *menu = dialog.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    int count = menu->GetMenuItemCount();
    // Stops the test before count - 2 could become negative.
    ASSERT_GE(count, 2);
    // A separator has the id 0.
    EXPECT_EQ(menu->GetMenuItemID(count - 2), 0u);
    EXPECT_EQ(menu->GetMenuItemID(count - 1), static_cast<UINT>(IDM_ABOUTBOX));
    CString item;
    menu->GetMenuString(static_cast<UINT>(count - 1), item, MF_BYPOSITION);
    EXPECT_EQ(item, CString(L"&About LinkscoutManager..."));

    // The about box is modal; a task in its loop reads it and presses OK.
    CString caption;
    CWnd *aboutParent = nullptr;
    // Has to be posted before the command is sent, because that call does not return while the box
    // is open. The captured locals are still alive when the task runs inside it.
    AfxPostTask([&] {
        CWnd *about = CWnd::GetActiveWindow();
        ASSERT_NE(about, nullptr);
        about->GetWindowText(caption);
        aboutParent = about->GetParent();
        about->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
    });
    // Returns once the task has closed the box, so caption and aboutParent are filled in from here
    // on.
    dialog.SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX);
    EXPECT_EQ(caption, CString(L"About LinkscoutManager"));
    // Placed over the dialog by the window manager, not at a corner of the screen.
    EXPECT_EQ(aboutParent, &dialog);

    // The standard commands arrive by the same message as the about item and must keep their usual
    // effect.
    dialog.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
    EXPECT_TRUE(dialog.IsIconic());
    dialog.SendMessage(WM_SYSCOMMAND, SC_RESTORE);
    EXPECT_FALSE(dialog.IsIconic());
    dialog.SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    EXPECT_FALSE(dialog.IsWindowVisible());
}

TEST_F(MainDialog, MinimisedWindowShowsTheIconCentred)
{
    open("en_US.UTF-8");
    dialog.ShowWindow(SW_MINIMIZE);
    ASSERT_TRUE(dialog.IsIconic());
    AfxWindowImage image = AfxCaptureWindow(&dialog, false);
    // The window must be wider than the icon, or the offsets below would not describe a centred
    // position.
    ASSERT_GT(image.width, 32);
    // The pixels lie row by row, 32 to a row, so the point (20, 9) is element 9 * 32 + 20 = 308.
    std::vector<uint32_t> icon = AfxIconPixels(dialog.MainIcon(), 32);
    // The added 1 rounds an odd remainder up: a width of 101 leaves 69 and puts the icon at 35, a
    // width of 100 leaves 68 and puts it at 34.
    int x0 = (image.width - 32 + 1) / 2, y0 = (image.height - 32 + 1) / 2;
    // The centre of the icon and a point of its flag, where it is opaque.
    for (auto [x, y] : {std::pair{16, 16}, std::pair{20, 9}})
        EXPECT_EQ(image.at(x0 + x, y0 + y), icon[static_cast<size_t>(y * 32 + x)]) << x << "," << y;
    // The message returns the icon handle as a plain integer, hence the cast.
    EXPECT_EQ(reinterpret_cast<HICON>(dialog.SendMessage(WM_QUERYDRAGICON)), dialog.MainIcon());
}

// With the device state reset and no drive mapped, the panel shows its placeholders and whatever
// needs a device is disabled; OK stays enabled.
TEST_F(MainDialog, WithoutADeviceTheDeviceControlsAreOff)
{
    open("en_US.UTF-8");
    EXPECT_EQ(text(IDC_STATIC_DOWNLOADER), CString(L"Linkscout Downloader : V1.005"));
    EXPECT_EQ(text(IDC_STATIC_MODEL), CString(L"Linkscout Model : --"));
    EXPECT_EQ(text(IDC_STATIC_SERIAL), CString(L"Serial No : --"));
    for (int id : {IDC_COMBO_COUNTRY, IDC_RADIO_ENGLISH, IDC_RADIO_KOREAN, IDC_RADIO_JAPANESE, IDC_RADIO_CHINESE,
                   IDC_BUTTON_DOWNLOAD, IDC_BUTTON_TIME_SYNC})
        EXPECT_FALSE(dialog.GetDlgItem(id)->IsWindowEnabled()) << id;
    EXPECT_TRUE(dialog.GetDlgItem(IDOK)->IsWindowEnabled());

    auto &list = static_cast<CListCtrl &>(*dialog.GetDlgItem(IDC_LIST_UPDATE));
    EXPECT_EQ(list.GetColumnCount(), 1);
    // The column keeps its heading text even though the header is hidden.
    EXPECT_EQ(list.GetColumnHeading(0), CString(L"Update Information"));
    EXPECT_FALSE(list.IsHeaderVisible());
    CRect client;
    list.GetClientRect(&client);
    // The width is taken from the client area less 20, so the expected value follows the size of
    // the list instead of being a fixed number.
    EXPECT_EQ(list.GetColumnWidth(0), client.Width() - 20);
}

} // namespace
