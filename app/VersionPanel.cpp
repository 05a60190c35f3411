#include "app/VersionPanel.h"

VersionPanelText ComposeVersionPanel(const DeviceState &device)
{
    VersionPanelText panel;
    panel.downloader = CString(L"Linkscout Downloader : ") + kDownloaderVersion;
    if (device.driveLetter < 'A' || device.driveLetter > 'Z') {
        panel.model = L"Linkscout Model : --";
        panel.drive = L"Need to Connect Linkscout to USB";
        panel.serial = L"Serial No : --";
        return panel;
    }
    int year = device.firmwareDate[0] % 100, month = device.firmwareDate[1], day = device.firmwareDate[2];
    if (device.firmwareDate[0] != 0)
        panel.model.Format(L"Linkscout Model : LS%c   (FW:%02d%02d%02d)", device.modelDigit, year, month, day);
    else
        panel.model = CString(L"Linkscout Model : LS") + static_cast<wchar_t>(device.modelDigit);
    panel.drive = CString(L"Linkscout Drive : ") + static_cast<wchar_t>(device.driveLetter);
    panel.serial.Format(L"Serial No : LS%08X(%02d%02d%02d)", device.serialNumber, year, month, day);
    return panel;
}
