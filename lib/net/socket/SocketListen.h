// The local host's name and address, and Wake-on-LAN.
#pragma once

#include "core/strings/StringBuffer.h"

class LogBase;

// True when a name other than "localhost" was found.
bool getLocalHostname(StringBuffer &out, LogBase &log);
bool getLocalHostnameCached(StringBuffer &out, LogBase &log);
bool localIpv4ForHost(const char *host, StringBuffer &out);
bool getLocalIpAddress(StringBuffer &out, LogBase &log);
bool sendWakeOnLan(const char *macHex, const char *broadcastIp, LogBase &log);
