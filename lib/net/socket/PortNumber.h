// TCP port numbers as they enter from URLs, proxy texts and settings. A port
// is 16 bits on the wire (sockaddr, SOCKS, CONNECT), so a number outside
// 1..65535 is refused rather than narrowed into another port.
#pragma once

#include <cstdint>

class LogBase;

constexpr int32_t kMaxPortNumber = 65535;

// The decimal digits at the start of text (no blanks, no sign); 0 when none.
// Reading stops once the value passes kMaxPortNumber, which then answers
// kMaxPortNumber + 1, so no digit string can overflow into a valid port.
int32_t parsePortDigits(const char *text);

// True for 1..65535; otherwise logs the error "Port out of range" and the port
// under tag, and answers false.
bool checkPortInRange(int32_t port, const char *tag, LogBase &log);
