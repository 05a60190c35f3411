// The main dialog's update-server requests: the country list, the country
// choice, the file list and the change notes, and the uncalled ones.
#include "app/LinkscoutManagerDlg.h"

#include "api/ZdHttp.h"
#include "app/DialogUtils.h"
#include "app/UpdateRequests.h"
#include "app/UpdateServer.h"

#include <cstdio>
#include <memory>

namespace {

constexpr const char *kUploadPath = "/appsRequest2/Upload_file.php";
constexpr const char *kUploadName = "KORGW1_L.0002";
constexpr const char *kUploadFile = "/tmp/KORGW1_L.0002";
constexpr const char *kUploadType = "DBfiles/KOR/GW1";

} // namespace

void CLinkscoutManagerDlg::RequestCountryList() { ApplyCountryListAnswer(PostUpdateRequest(CountryListRequest())); }

void CLinkscoutManagerDlg::OnCbnSelchangeComboCountry()
{
    m_selectedCountry = m_comboCountry.GetCurSel();
    m_listUpdate.DeleteAllItems();
    m_fileNames.RemoveAll();
    m_fileList.filemaxver.RemoveAll();
    m_fileList.filepath.RemoveAll();
    m_installedVersions.RemoveAll();
    m_installedPaths.RemoveAll();
    if (m_selectedCountry <= 0 || m_selectedCountry > m_countryCodes.GetSize())
        return;
    const CString &code = m_countryCodes[m_selectedCountry - 1];
    PostUpdateRequest(CountryChoiceRequest(WideToUtf8Static(code)));
    m_currentCountryCode = code;
    m_listUpdate.DeleteAllItems();
    m_installedVersions.RemoveAll();
    m_installedPaths.RemoveAll();
    RequestFileList();
}

void CLinkscoutManagerDlg::RequestFileList()
{
    if (m_selectedCountry <= 0 || m_selectedCountry > m_countryCodes.GetSize())
        return;
    ApplyFileListAnswer(PostUpdateRequest(FileListRequest(WideToUtf8Static(m_countryCodes[m_selectedCountry - 1]))));
}

void CLinkscoutManagerDlg::RequestVersionDiff(const std::string &countryCode, const std::string &regionCode,
                                              long installedVersion)
{
    ApplyVersionDiffAnswer(PostUpdateRequest(VersionDiffRequest(countryCode, regionCode, installedVersion)));
}

void CLinkscoutManagerDlg::RequestRegionFiles() { PostUpdateRequest(RegionFilesRequest()); }

int CLinkscoutManagerDlg::UploadTestFile()
{
    std::optional<UpdateServerAddress> server = FindUpdateServer();
    if (!server)
        return 0;
    ZdHttpRequest request;
    request.put_Verb("POST");
    request.put_ContentType("multipart/form-data");
    request.put_Path(kUploadPath);
    request.AddHeader("Expect", "100-continue");
    if (!request.AddFileForUpload2(kUploadName, kUploadFile, kUploadType))
        return 0;
    ZdHttp http;
    std::unique_ptr<ZdHttpResponse> response(http.SynchronousRequest(server->host.c_str(), server->port, false, request));
    if (!response) {
        std::fprintf(stderr, "[UploadTestFile] no response:\n%s\n", http.lastLogText());
        return 0;
    }
    return response->statusCode();
}
