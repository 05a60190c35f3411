// The texts of socket error codes and connect-failure reasons.
#pragma once

#include <cstdint>

class LogBase;
class SocketParams;

// Logs the text of a code; with params, records its kind in socketErrorKind.
void logSocketError(int32_t code, SocketParams *sp, LogBase &log);
// The thread's last socket error, logged without params; returns the code.
int32_t logLastSocketError(LogBase &log);
void logConnectFailReason(int32_t reason, LogBase &log);
