// Field readers of the received messages of authentication and the
// connection protocol; each takes the whole payload, type byte included.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "crypto/CoreTypes.h"

class LogBase;
class SshChannel;

class SshMessageParsers {
public:
    virtual ~SshMessageParsers() = default;

    // A name-list's names, empty ones dropped.
    static std::vector<std::string> nameList(const char *text);
    // The recipient channel of a channel message.
    static bool channelNumber(const DataBuffer &msg, uint32_t &num);
    static bool disconnect(const DataBuffer &msg, uint32_t &reason, StringBuffer &description);
    static bool banner(const DataBuffer &msg, XString &message);
    static bool globalRequest(const DataBuffer &msg, StringBuffer &name, bool &wantReply);
    static bool userAuthFailure(const DataBuffer &msg, std::vector<std::string> &methods, bool &partial);
    // Prompts of USERAUTH_INFO_REQUEST; passwordChange when it speaks of an expired or new password.
    static bool userAuthInfoRequest(const DataBuffer &msg, std::vector<std::string> &prompts, bool &passwordChange);
    // Server channel, initial window and maximum packet size into the channel.
    static bool channelOpenConfirmation(const DataBuffer &msg, SshChannel &channel);
    static bool channelOpenFailure(const DataBuffer &msg, uint32_t &reason, StringBuffer &description);
    static bool channelRequest(const DataBuffer &msg, uint32_t &channel, StringBuffer &type, bool &wantReply,
                               uint32_t &next);
    // The fields of "exit-signal" after the want-reply flag (at next) into the channel.
    static bool exitSignal(const DataBuffer &msg, uint32_t next, SshChannel &channel, LogBase &log);
    // The data of CHANNEL_DATA (or, with extended, CHANNEL_EXTENDED_DATA) as a position and length in msg.
    static bool channelData(const DataBuffer &msg, bool extended, uint32_t &start, uint32_t &length);
    static bool windowAdjust(const DataBuffer &msg, uint32_t &channel, uint32_t &bytes);
};
