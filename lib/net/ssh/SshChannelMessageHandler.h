// The hook a read may carry: channel data, EOF and CLOSE are offered to it
// (their payload already in the read's m_dbReturnPayload), and every channel
// message then ends the read.
#pragma once

class LogBase;
class SshChannel;
class SshReadParams;

class SshChannelMessageHandler {
public:
    virtual ~SshChannelMessageHandler() = default;
    virtual void handleChannelMessage(SshReadParams &, SshChannel &, LogBase &) {}
};
