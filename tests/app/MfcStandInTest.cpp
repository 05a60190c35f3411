// The MFC stand-in on its own: strings, message maps, a dialog from a template
// of a test resource table, its controls, the modal loop, posted messages and
// the device-change watcher.
#include "AppTestSupport.h"

#include "app/AppResources.h"
#include "platform/mfc/Afx.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <fstream>
#include <iterator>

namespace {

constexpr UINT kTestDialog = 900;
// The ids run on from 901, so each pair of radio buttons is consecutive (902 and 903, 904 and
// 905), as the first-to-last ranges of CheckRadioButton and GetCheckedRadioButton need.
enum : UINT { kOk = IDOK, kGroupA = 901, kRadioA1, kRadioA2, kRadioB1, kRadioB2, kCombo, kList, kBar, kLabel, kPush };

using enum AfxControlClass;

// The order matters: WS_GROUP on a1 and on b1 starts a group that runs on to the next item with
// WS_GROUP, so a1 goes with a2 and b1 with b2. The push button starts disabled, which the dispatch
// test relies on.
constexpr AfxDialogItem kItems[] = {
    {kOk, Button, L"OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 100, 80, 50, 14},
    {kGroupA, Button, L"A", WS_VISIBLE | BS_GROUPBOX, 4, 4, 80, 30},
    {kRadioA1, Button, L"a1", WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, 8, 14, 30, 10},
    {kRadioA2, Button, L"a2", WS_VISIBLE | BS_AUTORADIOBUTTON, 40, 14, 30, 10},
    {kRadioB1, Button, L"b1", WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON, 8, 40, 30, 10},
    {kRadioB2, Button, L"b2", WS_VISIBLE | BS_AUTORADIOBUTTON, 40, 40, 30, 10},
    {kCombo, ComboBox, nullptr, WS_VISIBLE | CBS_DROPDOWNLIST, 90, 4, 60, 40},
    {kList, ListView, nullptr, WS_VISIBLE | WS_BORDER | LVS_REPORT, 4, 54, 90, 20},
    {kBar, Progress, nullptr, WS_VISIBLE, 4, 76, 90, 6},
    {kLabel, Static, L"label", WS_VISIBLE | SS_LEFT, 100, 54, 50, 8},
    {kPush, Button, L"push", WS_VISIBLE | WS_DISABLED | BS_PUSHBUTTON, 100, 64, 50, 14},
};
constexpr AfxDialogResource kDialogs[] = {
    {kTestDialog, L"Test", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT, 0, 160, 100, L"MS Shell Dlg", 8, 400, kItems},
};
constexpr AfxResourceTable kTable = {kDialogs, {}, {}};

// Records what reaches its handlers, in order.
class TestDialog : public CDialogEx {
public:
    TestDialog() : CDialogEx(kTestDialog) {}

    std::vector<std::string> seen;
    CString bound;
    CComboBox combo;

protected:
    // Runs in both directions: Create copies bound into the label, UpdateData(TRUE) copies the
    // label back. DDX_Control also ties combo to its control, so combo has no window before the
    // dialog is created.
    void DoDataExchange(CDataExchange *dx) override
    {
        DDX_Text(dx, kLabel, bound);
        DDX_Control(dx, kCombo, combo);
    }
    void OnRadioA1() { seen.push_back("a1"); }
    // Mapped to the same button as OnRadioA1 but later in the map, so its text in seen would mean
    // that dispatch went past the first match.
    void OnRadioRange() { seen.push_back("first match wins"); }
    void OnCombo() { seen.push_back("combo " + std::to_string(combo.GetCurSel())); }
    void OnPush() { seen.push_back("push"); }
    BOOL OnDeviceChange(UINT event, DWORD_PTR) { seen.push_back("device " + std::to_string(event)); return TRUE; }
    void OnListChanged(NMHDR *, LRESULT *result) { seen.push_back("list"); *result = 7; }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestDialog, CDialogEx)
    ON_BN_CLICKED(kRadioA1, OnRadioA1)
    ON_BN_CLICKED(kRadioA1, OnRadioRange)
    ON_CBN_SELCHANGE(kCombo, OnCombo)
    ON_BN_CLICKED(kPush, OnPush)
    ON_WM_DEVICECHANGE()
    ON_NOTIFY(LVN_ITEMCHANGED, kList, OnListChanged)
END_MESSAGE_MAP()

class MfcStandIn : public ::testing::Test {
protected:
    void SetUp() override { AfxSetResourceTable(&kTable); }
    void TearDown() override { AfxSetResourceTable(&LinkscoutResources()); }
};

TEST(CStringTest, FormatTakesWideArgumentsAsWindowsDoes)
{
    CString text;
    // In a wide Format %s and %c take wide arguments, %hs a narrow string and %C a narrow
    // character; the C library's own wide printf would read %s as narrow. 1LL << 40 is
    // 1099511627776, which does not fit in 32 bits and so tests %I64d.
    text.Format(L"[%s] %hs %c%C %d %02d %08X %I64d %%", L"wide", "narrow", L'w', 'n', -3, 7, 0xABCDu, 1LL << 40);
    EXPECT_EQ(text, CString(L"[wide] narrow wn -3 07 0000ABCD 1099511627776 %"));
    std::wstring longText(5000, L'x');
    text.Format(L"%s!", longText.c_str());
    EXPECT_EQ(text.GetLength(), 5001);

    CString path(L"a/b//c");
    EXPECT_EQ(path.Replace(L'/', L'\\'), 3);
    EXPECT_EQ(path.Replace(L"\\\\", L"\\"), 1);
    EXPECT_EQ(path, CString(L"a\\b\\c"));
    EXPECT_EQ(path.Mid(2, 100), CString(L"b\\c"));
    EXPECT_EQ(path.Left(-1), CString());
    EXPECT_EQ(path.GetAt(99), L'\0');
    // The three bytes are the UTF-8 form of one character, U+D55C, so the narrow constructor must
    // decode them and not widen byte by byte.
    EXPECT_EQ(CString("\xed\x95\x9c"), CString(L"한"));
}

TEST(CStringArrayTest, ReadsAndWritesOutsideTheArrayDoNothing)
{
    CStringArray array;
    array.Add(L"a");
    array.Add(L"b");
    EXPECT_EQ(array.GetAt(5), CString());
    EXPECT_EQ(array.GetAt(-1), CString());
    // SetAt does not grow the array and RemoveAt(9) finds nothing to remove, so after the
    // insertion at 0 the array is z, a, b.
    array.SetAt(7, L"x");
    array.RemoveAt(9);
    array.InsertAt(0, L"z");
    EXPECT_EQ(array.GetSize(), 3);
    EXPECT_EQ(array[0], CString(L"z"));
    array.RemoveAt(1, 10);
    EXPECT_EQ(array.GetSize(), 1);
}

TEST_F(MfcStandIn, MessageMapDispatchesToTheFirstMatchingEntry)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create(kTestDialog));
    dialog.GetDlgItem(kRadioA1)->SendMessage(BM_CLICK);
    dialog.GetDlgItem(kPush)->SendMessage(BM_CLICK); // disabled: no click
    dialog.SendMessage(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
    NMHDR header{nullptr, kList, LVN_ITEMCHANGED};
    EXPECT_EQ(dialog.SendMessage(WM_NOTIFY, kList, reinterpret_cast<LPARAM>(&header)), 7);
    EXPECT_EQ(dialog.seen, (std::vector<std::string>{"a1", "device 7", "list"}));

    // Unhandled commands reach the base class's map: IDOK ends the dialog.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED));
    EXPECT_FALSE(dialog.IsWindowVisible());
}

TEST_F(MfcStandIn, AutoRadioButtonsCheckWithinTheirGroup)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create(kTestDialog));
    // Checked first, so that the last line can show that clicks in group A leave group B alone.
    dialog.CheckRadioButton(kRadioB1, kRadioB2, kRadioB2);
    dialog.GetDlgItem(kRadioA1)->SendMessage(BM_CLICK);
    dialog.GetDlgItem(kRadioA1)->SendMessage(BM_CLICK);
    EXPECT_EQ(dialog.IsDlgButtonChecked(kRadioA1), BST_CHECKED);
    dialog.GetDlgItem(kRadioA2)->SendMessage(BM_CLICK);
    EXPECT_EQ(dialog.GetCheckedRadioButton(kRadioA1, kRadioA2), static_cast<int>(kRadioA2));
    EXPECT_EQ(dialog.GetCheckedRadioButton(kRadioB1, kRadioB2), static_cast<int>(kRadioB2));
}

TEST_F(MfcStandIn, ControlsAndDataExchange)
{
    TestDialog dialog;
    // Set before Create, because Create runs the exchange that fills the label from it.
    dialog.bound = L"from member";
    ASSERT_TRUE(dialog.Create(kTestDialog));
    CString label;
    dialog.GetDlgItem(kLabel)->GetWindowText(label);
    EXPECT_EQ(label, CString(L"from member"));
    dialog.SetDlgItemText(kLabel, L"from control");
    dialog.UpdateData(TRUE);
    EXPECT_EQ(dialog.bound, CString(L"from control"));

    EXPECT_EQ(dialog.GetDlgItem(kCombo), &dialog.combo);
    EXPECT_EQ(dialog.combo.AddString(L"x"), 0);
    EXPECT_EQ(dialog.combo.AddString(L"y"), 1);
    // With two items the valid indexes are 0 and 1; 5 fails and leaves nothing selected.
    EXPECT_EQ(dialog.combo.SetCurSel(5), CB_ERR);
    EXPECT_EQ(dialog.combo.GetCurSel(), CB_ERR);
    dialog.combo.SetCurSel(1);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(kCombo, CBN_SELCHANGE));
    EXPECT_EQ(dialog.seen.back(), "combo 1");
    CComboBox notCombo;
    ASSERT_TRUE(notCombo.SubclassDlgItem(kLabel, &dialog));
    EXPECT_EQ(notCombo.AddString(L"z"), CB_ERR);

    CProgressCtrl bar;
    ASSERT_TRUE(bar.SubclassDlgItem(kBar, &dialog));
    // Steps of 10 give 10 and 20; the next would be 30, which is 5 past the end at 25, so the
    // position becomes 5 and not 0.
    bar.SetRange(0, 25);
    bar.SetStep(10);
    bar.StepIt();
    bar.StepIt();
    EXPECT_EQ(bar.GetPos(), 20);
    bar.StepIt(); // past the end starts over
    EXPECT_EQ(bar.GetPos(), 5);

    CListCtrl list;
    ASSERT_TRUE(list.SubclassDlgItem(kList, &dialog));
    EXPECT_EQ(list.InsertColumn(0, L"h", LVCFMT_LEFT, 40), 0);
    // An index past the end appends, so in the empty list the item lands at 0; the next insertion
    // at 0 moves it to row 1.
    EXPECT_EQ(list.InsertItem(5, L"first"), 0);
    EXPECT_EQ(list.InsertItem(0, L"second"), 0);
    EXPECT_EQ(list.GetItemText(1, 0), CString(L"first"));
    EXPECT_TRUE(list.IsHeaderVisible());
    list.ModifyStyle(0, LVS_NOCOLUMNHEADER);
    EXPECT_FALSE(list.IsHeaderVisible());
}

TEST_F(MfcStandIn, DialogUnitsFollowTheFontsBaseUnits)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create(kTestDialog));
    // Four by eight dialog units are one base unit each way, so after the mapping right and bottom
    // hold the font's base units in pixels.
    RECT rect{0, 0, 4, 8};
    dialog.MapDialogRect(&rect);
    RECT client;
    dialog.GetClientRect(&client);
    EXPECT_GT(rect.right, 3);
    EXPECT_GT(rect.bottom, 7);
    // An error of up to one pixel in a base unit grows with the template's size, by 160 / 4 = 40
    // across and 100 / 8 = 12.5 down, hence the tolerances of 40 and 13.
    EXPECT_NEAR(client.right, 160 * rect.right / 4, 40);
    EXPECT_NEAR(client.bottom, 100 * rect.bottom / 8, 13);
}

TEST_F(MfcStandIn, ModalLoopRunsUntilEndDialog)
{
    TestDialog dialog;
    // Queued before DoModal, as the window to post to exists only while the loop runs. Ending the
    // dialog is a second task, queued after the message, so that the message is handled first;
    // ending it in the same task could leave the message waiting.
    AfxPostTask([&] {
        dialog.PostMessage(WM_DEVICECHANGE, 3);
        AfxPostTask([&] { dialog.EndDialog(42); });
    });
    EXPECT_EQ(dialog.DoModal(), 42);
    EXPECT_EQ(dialog.seen, std::vector<std::string>{"device 3"});
    // Leaving the loop destroys the window, and the member control lets go of its own handle too.
    EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
    EXPECT_EQ(dialog.combo.GetSafeHwnd(), nullptr);
}

TEST_F(MfcStandIn, MessageBoxHookIsReplacedAndRestored)
{
    std::vector<std::wstring> first, second;
    // The hook writes to a local vector by reference, so the previous hook must be back before the
    // function returns.
    AfxMessageBoxHook previous = AfxSetMessageBoxHook([&](const CString &text, UINT) { first.push_back(text.str()); return IDYES; });
    {
        apptest::MessageBoxRecorder recorder;
        EXPECT_EQ(AfxMessageBox(L"inner"), IDOK);
        EXPECT_EQ(recorder.texts(), std::vector<std::wstring>{L"inner"});
    }
    EXPECT_EQ(AfxMessageBox(L"outer", MB_YESNO), IDYES);
    EXPECT_EQ(first, std::vector<std::wstring>{L"outer"});
    AfxSetMessageBoxHook(std::move(previous));
}

// A script that drives the program reads its boxes from the file the setting
// names, one text and a line feed per box, whoever answers the box.
TEST_F(MfcStandIn, MessageBoxTextsGoToTheMessageLog)
{
    zdtest::TempDir dir;
    const std::string log = dir.file("messages");
    {
        apptest::ScopedEnv setting{{"ZANDREL_MESSAGE_LOG", log}};
        apptest::MessageBoxRecorder recorder;
        EXPECT_EQ(AfxMessageBox(L"3 files downloaded."), IDOK);
        EXPECT_EQ(AfxMessageBox(L"다운로드 완료\nsecond line", MB_YESNO), IDOK);
    }
    {
        // The folder does not exist, so the log cannot be opened; the box must still appear and be
        // answered.
        apptest::ScopedEnv setting{{"ZANDREL_MESSAGE_LOG", dir.file("no such folder/messages")}};
        apptest::MessageBoxRecorder recorder;
        EXPECT_EQ(AfxMessageBox(L"still shown"), IDOK);
        EXPECT_EQ(recorder.texts(), std::vector<std::wstring>{L"still shown"});
    }
    apptest::ScopedEnv unset{{"ZANDREL_MESSAGE_LOG", std::nullopt}};
    apptest::MessageBoxRecorder recorder;
    AfxMessageBox(L"not logged");
    std::ifstream in(log, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only the first block's boxes are in the file. The line feed inside the second text is kept
    // as it is, so two boxes make three lines.
    EXPECT_EQ(text, "3 files downloaded.\n다운로드 완료\nsecond line\n");
}

// A change of the mount table reaches the dialog as one WM_DEVICECHANGE, however
// many changes come before it is taken.
TEST_F(MfcStandIn, MountTableChangesPostOneDeviceChange)
{
    ASSERT_TRUE(apptest::privateMounts()) << "the test needs a mount table of its own (root)";
    TestDialog dialog;
    ASSERT_TRUE(dialog.Create(kTestDialog));
    apptest::TempFolder folder("watch");
    std::string target = (folder.path()).string();
    ASSERT_EQ(::mount("tmpfs", target.c_str(), "tmpfs", 0, "size=64k"), 0) << "mounting a tmpfs needs root";
    // Both changes happen before the message loop runs, so they are pending together when it does.
    ASSERT_EQ(::umount(target.c_str()), 0);
    EXPECT_TRUE(apptest::pumpUntil([&] { return !dialog.seen.empty(); }, 30000));
    // The condition is never true, so this pumps for the full 100 ms and gives a second message
    // time to show up.
    apptest::pumpUntil([] { return false; }, 100);
    EXPECT_EQ(dialog.seen, std::vector<std::string>{"device 7"});
}

} // namespace
