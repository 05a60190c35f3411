#pragma once
// The four lines of the version panel for a device state.
#include "app/DeviceState.h"

struct VersionPanelText {
    CString downloader; // control 1000
    CString model;      // control 1001
    CString drive;      // control 1003
    CString serial;     // control 1002 (hidden)
};

VersionPanelText ComposeVersionPanel(const DeviceState &device);
