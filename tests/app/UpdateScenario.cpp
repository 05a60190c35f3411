/*
 * Holds one table of seven files and derives both sides of the update from it. install() puts the
 * old versions on a device and describe() offers the new ones through the server, so the two
 * always agree. Tests look up the same rows to know what must change.
 */
#include "UpdateScenario.h"

#include "AppTestSupport.h"

#include <stdexcept>

namespace apptest {

UpdateScenario::UpdateScenario()
{
    const std::string top = "/Linkscou/";
    // A row is the served entry, the new path, the old path and the old content. By the rules of
    // ScenarioFile six rows are fetched and five counted: the firmware keeps its path but has
    // subtype "F", the "V" row has no old path and is not counted, and KORGW2_L.003 has the same
    // path, size and seed on both sides.
    m_files = {
        {{"KOR", "", "C", "F", "/DBfiles/KOR/App/", "120", "", "KOR_FW.120", randomBytes(30000, 1)},
         top + "App/KOR_FW.bin", top + "App/KOR_FW.bin", randomBytes(25000, 11)},
        {{"KOR", "", "C", "I", "/DBfiles/Common/", "101", "", "IconRes.101", randomBytes(10240, 2)},
         top + "Image/IconRes.101", top + "Image/IconRes.100", randomBytes(9000, 12)},
        {{"KOR", "", "C", "T", "/DBfiles/Common/", "101", "", "Font.101", randomBytes(20000, 3)},
         top + "Font/Font.101", top + "Font/Font.100", randomBytes(18000, 13)},
        {{"WOR", "", "C", "S", "/DBfiles/WOR/", "5", "", "Wld_List.005", randomBytes(3000, 4)},
         top + "DB/Wld_List.005", top + "DB/Wld_List.004", randomBytes(2500, 14)},
        {{"KOR", "GW1", "L", "", "/DBfiles/KOR/GW1/", "2", "", "KORGW1_L.002", randomBytes(40000, 5)},
         top + "DB/KOR/KORGW1_L.002", top + "DB/KOR/KORGW1_L.001", randomBytes(39000, 15)},
        {{"KOR", "GW1", "V", "", "/DBfiles/KOR/GW1/", "2", "", "KORGW1_V.002", randomBytes(5000, 6)},
         top + "DB/KOR/KORGW1_V.002", "", ""},
        {{"KOR", "GW2", "L", "", "/DBfiles/KOR/GW2/", "3", "", "KORGW2_L.003", randomBytes(7000, 7)},
         top + "DB/KOR/KORGW2_L.003", top + "DB/KOR/KORGW2_L.003", randomBytes(7000, 7)},
    };
}

void UpdateScenario::install(const DeviceImage &device) const
{
    device.addFolder("/Linkscou/DB/KOR");
    for (const ScenarioFile &f : m_files)
        if (!f.oldPath.empty())
            device.addFile(f.oldPath, f.oldContent);
}

void UpdateScenario::describe(UpdateServerPeer &server, const std::vector<Fault> &faults) const
{
    std::vector<ServedFile> korea;
    for (const ScenarioFile &f : m_files)
        korea.push_back(f.served);
    // Japan is offered as a country without a file list; the "WOR" row travels in Korea's list.
    server.describe({{"Korea", "KOR"}, {"Japan", "JPN"}}, {{"KOR", korea}}, {{"KOR/GW1", {"GW1-new-tees"}}},
                    faults);
}

const ScenarioFile &UpdateScenario::file(const std::string &name) const
{
    for (const ScenarioFile &f : m_files)
        if (f.served.name == name)
            return f;
    // The returned reference points into m_files, so an unknown name has nothing to refer to and
    // throws.
    throw std::out_of_range("no scenario file " + name);
}

std::vector<std::wstring> UpdateScenario::updateLines()
{
    // The closing count is 1 because KORGW1_L.002 is the one counted course file: the "V" file is
    // left out and GW2 is current.
    return {L"Firmware Update",          L"System File Update",      L"Font File Update",
            L"World Information Update", L"GW1-new-tees", L"골프장 정보 업데이트할 파일 갯수 : 1"};
}

} // namespace apptest
