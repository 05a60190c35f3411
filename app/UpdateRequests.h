#pragma once
// The update server's JSON requests: every one a POST of a short JSON text to
// the server's endpoint, told apart by "txcode". Values taken from the server's
// own answers are JSON-escaped, so no answer can change the shape of a request.
#include <string>

// TX0050: the country list.
std::string CountryListRequest();
// TX0051: the country the user chose (answer not used).
std::string CountryChoiceRequest(const std::string &countryCode);
// TX0054: the file list of one country.
std::string FileListRequest(const std::string &countryCode);
// TX0055: the change notes of one course file since the installed version.
std::string VersionDiffRequest(const std::string &countryCode, const std::string &regionCode, long installedVersion);
// TX0052: a fixed country and region.
std::string RegionFilesRequest();

// Posts the body (UTF-8) to the endpoint with the program's header set; the
// answer's text in UTF-8, or empty when there is no server, no response or an answer above the
// response limit (kMaxAnswerBytes).
std::string PostUpdateRequest(const std::string &body);
