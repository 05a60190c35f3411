// The process-wide socket start-up. On Linux there is no WSAStartup: the
// start-up is a flag, and getaddrinfo is always present, but its availability
// stays a flag that tests can turn off to drive the IPv4 worker road.
#pragma once

class LogBase;

bool ensureWinsockStarted();
bool startWinsock(LogBase &log);
bool loadWinsockEntryPoints(LogBase &log);

namespace WinsockStartup {
bool addressInfoAvailable();
void setAddressInfoAvailable(bool available);
} // namespace WinsockStartup
