#pragma once
// One end-to-end run of the program: a device image mounted with fusefat and
// answered by the simulated firmware, the update server, the program's
// settings pointing at both, and the main dialog driven by the messages a
// user's clicks send.
#include "AppTestSupport.h"
#include "DeviceImage.h"
#include "SimulatedFirmware.h"
#include "UpdateServerPeer.h"

#include "app/LinkscoutManagerDlg.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace apptest {

class UpdateRig {
public:
    // A model-2 device ("Linkscou") of sizeKiB whose control file records firmwareVersion.
    explicit UpdateRig(const std::string &name, int firmwareVersion = 100, int sizeKiB = 8192);
    ~UpdateRig();
    UpdateRig(const UpdateRig &) = delete;
    UpdateRig &operator=(const UpdateRig &) = delete;

    DeviceImage &device() { return *m_device; }
    UpdateServerPeer &server() { return m_server; }

    // Mounts the device, starts its firmware and the server and points the
    // settings at them; false with the reason in why().
    bool attach();
    const std::string &why() const { return m_why; }
    // A server stopped by a test comes back on a new port.
    bool restartServer();
    bool remount();

    // A new start of the program (the dialog of a previous one is closed).
    void start();
    CLinkscoutManagerDlg &dialog() { return *m_dialog; }
    // Selects the combo box line and sends the selection change, as a click does.
    void chooseCountry(int line);
    // Clicks Download; false when the button is disabled.
    bool clickDownload();
    std::vector<std::wstring> comboLines() const;
    std::vector<std::wstring> listLines() const;
    // What Python prints for the server's requests: the lines of perRequest run
    // once for each request r (its body text, "fields" its header fields by
    // lower-case name).
    std::string summarizeRequests(const std::string &perRequest) const;
    // The message boxes shown since the last call.
    std::vector<std::wstring> takeBoxes();

    // After unmount(): the image as mtools sees it.
    void unmount();
    std::set<std::string> imageListing() const;
    std::string imageFile(const std::string &devicePath) const;
    bool imageHas(const std::string &devicePath) const;
    // fsck.fat -n output; *clean when it finds nothing to repair.
    std::string fsck(bool *clean) const;

private:
    void pointSettings();

    std::string m_name;
    UpdateServerPeer m_server;
    std::unique_ptr<DeviceImage> m_device;
    std::unique_ptr<SimulatedFirmware> m_firmware;
    TempFolder m_registry;
    std::unique_ptr<ScopedEnv> m_env;
    MessageBoxRecorder m_boxes;
    size_t m_boxesTaken = 0;
    std::unique_ptr<CLinkscoutManagerDlg> m_dialog;
    std::string m_why;
};

// SHA-256 of the bytes, as sha256sum prints it.
std::string sha256(const std::string &bytes);

} // namespace apptest
