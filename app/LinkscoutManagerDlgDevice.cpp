// The main dialog's device parts: the version panel, the controls that need a
// device, and the system's device-change message.
#include "app/LinkscoutManagerDlg.h"

#include "app/DeviceLink.h"
#include "app/DeviceState.h"
#include "app/Mailbox.h"
#include "app/VersionPanel.h"

#include <chrono>
#include <thread>

namespace {

// The control file stays open this long between finding the mailbox and writing
// the keyword, giving a device that just arrived time to settle.
constexpr std::chrono::milliseconds kDeviceSettleTime{1000};

constexpr int kDeviceControls[] = {IDC_COMBO_COUNTRY, IDC_RADIO_ENGLISH, IDC_RADIO_KOREAN,
                                   IDC_RADIO_JAPANESE, IDC_RADIO_CHINESE, IDC_BUTTON_TIME_SYNC};

} // namespace

void CLinkscoutManagerDlg::ShowVersionPanel()
{
    VersionPanelText panel = ComposeVersionPanel(theDevice());
    SetDlgItemText(IDC_STATIC_DOWNLOADER, panel.downloader);
    SetDlgItemText(IDC_STATIC_MODEL, panel.model);
    SetDlgItemText(IDC_STATIC_DRIVE, panel.drive);
    SetDlgItemText(IDC_STATIC_SERIAL, panel.serial);
}

void CLinkscoutManagerDlg::EnableDeviceControls()
{
    bool present = HasDevice();
    for (int id : kDeviceControls)
        if (CWnd *control = GetDlgItem(id))
            control->EnableWindow(present);
    if (present) {
        BuildUpdateList();
    } else if (CWnd *download = GetDlgItem(IDC_BUTTON_DOWNLOAD)) {
        download->EnableWindow(FALSE);
    }
}

BOOL CLinkscoutManagerDlg::OnDeviceChange(UINT, DWORD_PTR)
{
    DeviceState &device = theDevice();
    device.driveLetter = '0';
    device.driveLetter = FindDeviceDrive();
    ShowVersionPanel();
    EnableDeviceControls();
    if (!HasDevice())
        return TRUE;
    std::FILE *control = OpenControlFile(false);
    if (!control)
        return TRUE;
    LinkDeviceVolume();
    ReopenDeviceRawVolume();
    LocateMailbox();
    std::this_thread::sleep_for(kDeviceSettleTime);
    WriteRecordAndClose(control, MakeKeywordRecord());
    ReadDeviceInfo();
    if (std::optional<MailboxReply> reply = ReadMailboxReply())
        device.serialNumber = reply->serialNumber;
    return TRUE;
}
