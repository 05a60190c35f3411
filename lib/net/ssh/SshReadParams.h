// What one wait for the SSH server is given and what it reports.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"

class SshChannel;
class SshChannelMessageHandler;

class SshReadParams {
public:
    SshReadParams() = default;
    virtual ~SshReadParams() = default;
    SshReadParams(const SshReadParams &) = delete;
    SshReadParams &operator=(const SshReadParams &) = delete;

    uint32_t startTick = 0;
    bool mergeExtendedData = true;
    // 0 polls: gives up at once when nothing is waiting.
    uint32_t packetWaitMs = 0;
    uint32_t totalTimeoutMs = 60000;
    // The client channel whose message ends the read; -1: any channel message.
    int32_t waitChannelNum = -1;
    // CHANNEL_DATA and CHANNEL_EXTENDED_DATA bytes go here instead of the channel's buffers.
    DataBuffer *dataOut = nullptr;
    DataBuffer *extDataOut = nullptr;
    // Used when a message's channel is not in the pool; neither pointer is owned.
    SshChannel *defaultChannel = nullptr;
    bool detailLog = false;
    SshChannelMessageHandler *m_pHandler = nullptr;

    bool receivedEof = false;
    bool receivedClose = false;
    bool channelGone = false;
    bool disconnected = false;
    uint32_t messageType = 0;
    DataBuffer m_dbReturnPayload;
    int32_t lastChannelNum = 0;
    uint32_t messageCount = 0;
};
