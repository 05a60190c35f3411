#pragma once
// Where the update server is: LINKSCOUT_SERVER ("host" or "host:port") when it
// is set, even empty, else the value "UpdateServer" of the profile's section
// "Settings". Plain HTTP; port 80 unless one is given. A value that is not a
// plain host name or address with an optional port names no server, so nothing
// from the setting can change the URLs built on it.
#include <optional>
#include <string>

struct UpdateServerAddress {
    std::string host;
    int port = 80;
};

std::optional<UpdateServerAddress> FindUpdateServer();
// "http://host" or "http://host:port" without a trailing slash; empty without a server.
std::string UpdateServerBase();
// The endpoint of the JSON requests; empty without a server.
std::string UpdateEndpointUrl();
