// Receiver of application bytes that arrive while a send waits for the peer
// (the HTTP connection collects response-header bytes through it).
#pragma once

#include <cstdint>

class LogBase;

class SocketDataReceiver {
public:
    virtual ~SocketDataReceiver() = default;
    virtual bool handleReceivedData(const unsigned char *bytes, uint32_t n, bool &done, void *reserved, LogBase &log);
};
