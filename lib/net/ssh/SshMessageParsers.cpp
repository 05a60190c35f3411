// Reading the fields of received messages.
#include "net/ssh/SshMessageParsers.h"

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "net/ssh/SshChannel.h"
#include "net/ssh/SshMessage.h"

std::vector<std::string> SshMessageParsers::nameList(const char *text)
{
    std::vector<std::string> out;
    std::string cur;
    for (const char *p = text; p && *p; ++p) {
        if (*p == ',') {
            if (!cur.empty())
                out.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    if (!cur.empty())
        out.push_back(cur);
    return out;
}

bool SshMessageParsers::channelNumber(const DataBuffer &msg, uint32_t &num)
{
    uint32_t idx = 1;
    return SshMessage::parseUint32(msg, idx, num);
}

bool SshMessageParsers::disconnect(const DataBuffer &msg, uint32_t &reason, StringBuffer &description)
{
    uint32_t idx = 1;
    description.clear();
    return SshMessage::parseUint32(msg, idx, reason) && SshMessage::parseString(msg, idx, description);
}

bool SshMessageParsers::banner(const DataBuffer &msg, XString &message)
{
    uint32_t idx = 1;
    return SshMessage::parseXString(msg, idx, message);
}

bool SshMessageParsers::globalRequest(const DataBuffer &msg, StringBuffer &name, bool &wantReply)
{
    uint32_t idx = 1;
    return SshMessage::parseString(msg, idx, name) && SshMessage::parseBool(msg, idx, wantReply);
}

bool SshMessageParsers::userAuthFailure(const DataBuffer &msg, std::vector<std::string> &methods, bool &partial)
{
    uint32_t idx = 1;
    StringBuffer list;
    if (!SshMessage::parseString(msg, idx, list) || !SshMessage::parseBool(msg, idx, partial))
        return false;
    methods = nameList(list.getString());
    return true;
}

bool SshMessageParsers::userAuthInfoRequest(const DataBuffer &msg, std::vector<std::string> &prompts,
                                            bool &passwordChange)
{
    uint32_t idx = 1, count = 0;
    StringBuffer name, instruction, language;
    prompts.clear();
    if (!SshMessage::parseString(msg, idx, name) || !SshMessage::parseString(msg, idx, instruction) ||
        !SshMessage::parseString(msg, idx, language) || !SshMessage::parseUint32(msg, idx, count))
        return false;
    if (instruction.containsSubstringNoCase("expired") || instruction.containsSubstringNoCase("new password"))
        passwordChange = true;
    for (uint32_t i = 0; i < count; ++i) {
        StringBuffer prompt;
        bool echo = false;
        if (!SshMessage::parseString(msg, idx, prompt) || !SshMessage::parseBool(msg, idx, echo))
            return false;
        if (prompt.containsSubstringNoCase("Password change requested") ||
            prompt.containsSubstringNoCase("new password"))
            passwordChange = true;
        prompts.emplace_back(prompt.getString());
    }
    return true;
}

bool SshMessageParsers::channelOpenConfirmation(const DataBuffer &msg, SshChannel &channel)
{
    uint32_t idx = 1, recipient = 0, sender = 0, window = 0, maxPacket = 0;
    if (!SshMessage::parseUint32(msg, idx, recipient) || !SshMessage::parseUint32(msg, idx, sender) ||
        !SshMessage::parseUint32(msg, idx, window) || !SshMessage::parseUint32(msg, idx, maxPacket))
        return false;
    channel.serverChannelNum = sender;
    channel.serverInitialWindowSize = window;
    channel.serverWinSize = window;
    channel.serverMaxPacketSize = maxPacket;
    return true;
}

bool SshMessageParsers::channelOpenFailure(const DataBuffer &msg, uint32_t &reason, StringBuffer &description)
{
    uint32_t idx = 1, recipient = 0;
    description.clear();
    return SshMessage::parseUint32(msg, idx, recipient) && SshMessage::parseUint32(msg, idx, reason) &&
           SshMessage::parseString(msg, idx, description);
}

bool SshMessageParsers::channelRequest(const DataBuffer &msg, uint32_t &channel, StringBuffer &type,
                                       bool &wantReply, uint32_t &next)
{
    next = 1;
    return SshMessage::parseUint32(msg, next, channel) && SshMessage::parseString(msg, next, type) &&
           SshMessage::parseBool(msg, next, wantReply);
}

bool SshMessageParsers::exitSignal(const DataBuffer &msg, uint32_t next, SshChannel &channel, LogBase &log)
{
    LogContextExitor ctx(log, "parseExitSignal");
    channel.exitSignalName.clear();
    channel.exitErrorMessage.clear();
    if (!SshMessage::parseString(msg, next, channel.exitSignalName))
        return false;
    log.logDataSb("signalName", channel.exitSignalName);
    if (!SshMessage::parseBool(msg, next, channel.coreDumped))
        return false;
    log.logDataLong("coreDumped", channel.coreDumped ? 1 : 0);
    if (!SshMessage::parseString(msg, next, channel.exitErrorMessage))
        return false;
    log.logDataSb("errorMessage", channel.exitErrorMessage);
    channel.receivedExitSignal = true;
    return true;
}

bool SshMessageParsers::channelData(const DataBuffer &msg, bool extended, uint32_t &start, uint32_t &length)
{
    uint32_t idx = 1, channel = 0, code = 0;
    if (!SshMessage::parseUint32(msg, idx, channel) || (extended && !SshMessage::parseUint32(msg, idx, code)) ||
        !SshMessage::parseUint32(msg, idx, length) || length > msg.getSize() - idx)
        return false;
    start = idx;
    return true;
}

bool SshMessageParsers::windowAdjust(const DataBuffer &msg, uint32_t &channel, uint32_t &bytes)
{
    uint32_t idx = 1;
    return SshMessage::parseUint32(msg, idx, channel) && SshMessage::parseUint32(msg, idx, bytes);
}
