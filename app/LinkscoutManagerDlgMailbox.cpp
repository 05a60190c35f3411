// The main dialog's commands through the device's control-file mailbox.
#include "app/LinkscoutManagerDlg.h"

#include "app/AppTexts.h"
#include "app/DeviceState.h"
#include "app/Mailbox.h"

#include <cstring>
#include <ctime>

void CLinkscoutManagerDlg::ReadDeviceInfo()
{
    if (!HasDevice())
        return;
    LocateMailbox();
    if (!SendMailboxRecord(MakeKeywordRecord(), false))
        return;
    if (std::optional<MailboxReply> reply = ReadMailboxReply())
        std::memcpy(theDevice().firmwareDate, reply->firmwareDate, sizeof reply->firmwareDate);
}

bool CLinkscoutManagerDlg::SendSetTime()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return SendMailboxRecord(MakeSetTimeRecord(local), true);
}

bool CLinkscoutManagerDlg::SendSetLang() { return SendMailboxRecord(MakeSetLangRecord(m_osLanguage), false); }

bool CLinkscoutManagerDlg::SendSerial() { return SendMailboxRecord(MakeSerialRecord(), false); }

void CLinkscoutManagerDlg::OnBnClickedButtonTimeSync()
{
    bool clockSet = false;
    if (HasDevice()) {
        LocateMailbox();
        if (SendMailboxRecord(MakeKeywordRecord(), false)) {
            ReadMailboxReply();
            clockSet = SendSetTime();
        }
    }
    m_listUpdate.DeleteAllItems();
    m_updateTexts.RemoveAll();
    // Done only when the clock command reached the device.
    m_updateTexts.Add(clockSet ? TimeSyncDoneText(m_osLanguage) : TimeSyncNotSetText(m_osLanguage));
    ShowUpdateList();
}
