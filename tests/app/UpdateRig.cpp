/*
 * Runs one end-to-end session from mount to teardown. attach() mounts the image, starts the
 * firmware on it and then the server, and last publishes their addresses through environment
 * variables; start() then builds a dialog. Clicks go to that dialog, and results are read from it,
 * from the server's request log or from the recorded message boxes. The image is inspected with
 * mtools after unmount(), which first drops the dialog and the firmware.
 */
#include "UpdateRig.h"

#include "DialogReadout.h"

#include "app/DeviceState.h"
#include "tests/support/FatImage.h"
#include "tests/support/PythonPeer.h"

namespace apptest {

namespace {

constexpr std::array<uint8_t, 3> kFirmwareDate = {117, 8, 30};

} // namespace

UpdateRig::UpdateRig(const std::string &name, int firmwareVersion, int sizeKiB)
    : m_name(name), m_server(name),
      m_device(std::make_unique<DeviceImage>(name, "Linkscou", firmwareVersion, sizeKiB)),
      m_registry("registry-" + name)
{
}

// The dialog goes first, while the drive, server and settings it was given still exist, and the
// firmware goes before its device is unmounted. m_env is destroyed after this body, so the
// settings outlast the dialog.
UpdateRig::~UpdateRig()
{
    m_dialog.reset();
    m_firmware.reset();
    m_device->unmount();
    m_server.stop();
}

bool UpdateRig::attach()
{
    if (!m_device->mount()) {
        m_why = "the end-to-end tests need FUSE: " + m_device->why();
        return false;
    }
    uint64_t mailbox = m_device->mailboxOffset();
    if (mailbox == 0) {
        m_why = "the control file is not in the image";
        return false;
    }
    m_firmware = std::make_unique<SimulatedFirmware>(m_device->image(), mailbox, SimulatedFirmware::Mode::GoodReply,
                                                     0x0012ABCD, kFirmwareDate);
    if (!m_firmware->running()) {
        m_why = "the simulated firmware needs fanotify: " + m_firmware->why();
        return false;
    }
    if (!m_server.start()) {
        m_why = m_server.why();
        return false;
    }
    pointSettings();
    return true;
}

void UpdateRig::pointSettings()
{
    // Assignment alone would build the new ScopedEnv first and run the old one's destructor
    // afterwards, when the new values are already set; the reset puts the two in the right order.
    m_env.reset();
    m_env = std::make_unique<ScopedEnv>(std::initializer_list<std::pair<const char *, std::optional<std::string>>>{
        {"LINKSCOUT_DRIVES", m_device->driveEntry('E')},
        {"LINKSCOUT_SERVER", m_server.hostPort()},
        {"ZANDREL_REGISTRY_DIR", m_registry.path().string()},
        {"LC_ALL", "en_US.UTF-8"}});
}

bool UpdateRig::restartServer()
{
    m_server.stop();
    if (!m_server.start())
        return false;
    pointSettings();
    return true;
}

bool UpdateRig::remount() { return m_device->mount(); }

void UpdateRig::start()
{
    // theDevice() outlives each dialog, so its state is cleared after the old dialog is gone and
    // before the new one can read it.
    m_dialog.reset();
    theDevice() = DeviceState{};
    m_dialog = std::make_unique<CLinkscoutManagerDlg>();
    m_dialog->Create(IDD_LINKSCOUTMANAGER_DIALOG);
}

void UpdateRig::chooseCountry(int line) { apptest::chooseCountry(*m_dialog, line); }

bool UpdateRig::clickDownload()
{
    CWnd *button = m_dialog->GetDlgItem(IDC_BUTTON_DOWNLOAD);
    if (!button->IsWindowEnabled())
        return false;
    button->SendMessage(BM_CLICK);
    return true;
}

std::vector<std::wstring> UpdateRig::comboLines() const { return countryLines(*m_dialog); }

std::vector<std::wstring> UpdateRig::listLines() const { return updateListRows(*m_dialog); }

std::string UpdateRig::summarizeRequests(const std::string &perRequest) const
{
    std::string log;
    for (const std::string &line : m_server.requests())
        log += line + "\n";
    std::string program = "import json, sys\n"
                          "for line in sys.stdin:\n"
                          "    r = json.loads(line)\n"
                          "    fields = dict((k.lower(), v) for k, v in r['headers'])\n";
    // Each line of perRequest gets four spaces in front to sit in the for loop's body; its own
    // indentation is kept, so nested blocks work. A final newline adds no extra line.
    for (size_t at = 0; at < perRequest.size();) {
        size_t end = perRequest.find('\n', at);
        if (end == std::string::npos)
            end = perRequest.size();
        program += "    " + perRequest.substr(at, end - at) + "\n";
        at = end + 1;
    }
    return zdtest::runPython(program, log).out;
}

std::vector<std::wstring> UpdateRig::takeBoxes()
{
    const std::vector<std::wstring> &all = m_boxes.texts();
    // m_boxesTaken counts the texts already handed out: with 3 taken and 5 recorded, the last 2
    // are returned. The recorder's list must not shrink between calls.
    std::vector<std::wstring> fresh(all.begin() + static_cast<std::ptrdiff_t>(m_boxesTaken), all.end());
    m_boxesTaken = all.size();
    return fresh;
}

void UpdateRig::unmount()
{
    m_dialog.reset();
    m_firmware.reset();
    m_device->unmount();
}

std::set<std::string> UpdateRig::imageListing() const
{
    std::string out = zdtest::mustMtools("mdir -/ -b -a", m_device->image().string(), "::/");
    std::set<std::string> paths;
    for (size_t at = 0; at < out.size();) {
        size_t end = out.find('\n', at);
        std::string line = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // Listed paths start with "::", so "::/Linkscou/DB" is stored as "/Linkscou/DB"; other
        // lines are skipped.
        if (line.rfind("::", 0) == 0)
            paths.insert(line.substr(2));
        at = end == std::string::npos ? out.size() : end + 1;
    }
    return paths;
}

std::string UpdateRig::imageFile(const std::string &devicePath) const
{
    // The destination "-" makes mcopy write the file to standard output, which becomes the result.
    return zdtest::mustMtools("mcopy -n", m_device->image().string(), zdtest::shellQuote("::" + devicePath) + " -");
}

bool UpdateRig::imageHas(const std::string &devicePath) const { return imageListing().count(devicePath) != 0; }

std::string UpdateRig::fsck(bool *clean) const { return zdtest::fsckReport(m_device->image().string(), clean); }

std::string sha256(const std::string &bytes)
{
    std::string out = zdtest::mustRun("sha256sum", bytes);
    return out.substr(0, out.find(' '));
}

} // namespace apptest
