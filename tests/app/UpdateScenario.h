#pragma once
// The update that the end-to-end tests run: a model-2 device with old versions
// of a firmware, icon, font, world list and course file, and a server with
// newer ones (plus a "V" file the device lacks and a course that is current).
#include "DeviceImage.h"
#include "UpdateServerPeer.h"

#include <string>
#include <vector>

namespace apptest {

struct ScenarioFile {
    ServedFile served;
    std::string newPath;  // where the new version lands on the device
    std::string oldPath;  // the version installed before (empty: none)
    std::string oldContent;

    // Out of date on the device, so a download fetches it.
    bool fetched() const { return oldPath != newPath || served.filetypesub == "F"; }
    // Fetched and counted in the count message ("V" files are not).
    bool counted() const { return fetched() && served.filetype != "V"; }
};

class UpdateScenario {
public:
    UpdateScenario();

    // Puts the old versions on the device (before it is mounted).
    void install(const DeviceImage &device) const;
    // Korea (KOR) and Japan (JPN); Korea's file list and the course's note.
    void describe(UpdateServerPeer &server, const std::vector<Fault> &faults = {}) const;

    const std::vector<ScenarioFile> &files() const { return m_files; }
    const ScenarioFile &file(const std::string &name) const;
    int firmwareVersion() const { return 120; }
    // What the update list shows for it before the download.
    static std::vector<std::wstring> updateLines();

private:
    std::vector<ScenarioFile> m_files;
};

} // namespace apptest
