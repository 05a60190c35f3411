// The transport's readers of received messages: each takes the whole
// payload, type byte included, and names the step that failed in its log.
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/containers/ExtPtrArray.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "net/ssh/SshChannel.h"
#include "net/ssh/SshMessage.h"
#include "net/ssh/SshTransport.h"

namespace {

// Reads the type byte and checks it.
bool messageNumber(const DataBuffer &payload, uint32_t &idx, unsigned char expected)
{
    unsigned char type = 0;
    return SshMessage::parseByte(payload, idx, type) && type == expected;
}

bool fail(LogBase &log, const char *error)
{
    log.logError(error);
    return false;
}

bool readChannel(const DataBuffer &payload, uint32_t &idx, int32_t &channelNum)
{
    uint32_t num = 0;
    if (!SshMessage::parseUint32(payload, idx, num))
        return false;
    channelNum = static_cast<int32_t>(num);
    return true;
}

// The data string after idx: its length field alone, or its bytes appended to dest.
bool readData(const DataBuffer &payload, uint32_t &idx, uint32_t &length, bool lengthOnly, DataBuffer &dest,
              LogBase &log)
{
    if (lengthOnly)
        return SshMessage::parseUint32(payload, idx, length);
    const uint32_t before = dest.getSize();
    if (!SshMessage::parseBinaryString(payload, idx, dest, log))
        return false;
    length = dest.getSize() - before;
    return true;
}

bool containsPasswordChange(const StringBuffer &text, const char *first, const char *second)
{
    return text.containsSubstringNoCase(first) || text.containsSubstringNoCase(second);
}

} // namespace

bool SshTransport::isSshChannelMessage(uint32_t type) { return type >= 91 && type <= 100; }

uint32_t SshTransport::sshMessageType(const DataBuffer &payload)
{
    return payload.isEmpty() ? 999999 : payload.firstByte();
}

bool SshTransport::parseBanner(const DataBuffer &payload, XString &message, XString &language, LogBase &log)
{
    uint32_t idx = 0;
    if (!messageNumber(payload, idx, 53))
        return fail(log, "Error parsing banner message (1)");
    if (!SshMessage::parseXString(payload, idx, message))
        return fail(log, "Error parsing banner message (2)");
    if (!SshMessage::parseXString(payload, idx, language))
        return fail(log, "Error parsing banner message (3)");
    return true;
}

bool SshTransport::parseGlobalRequest(const DataBuffer &payload, XString &name, bool &wantReply, LogBase &log)
{
    wantReply = false;
    name.clear();
    uint32_t idx = 0;
    if (!messageNumber(payload, idx, 80))
        return fail(log, "Error parsing global request (1)");
    if (!SshMessage::parseXString(payload, idx, name))
        return fail(log, "Error parsing global request (2)");
    if (!SshMessage::parseBool(payload, idx, wantReply))
        return fail(log, "Error parsing global request (3)");
    return true;
}

bool SshTransport::parseUserAuthInfoRequest(const DataBuffer &payload, ExtPtrArray &prompts, LogBase &log,
                                            bool &passwordChange)
{
    LogContextExitor ctx(log, "parseUserAuthInfoRequest");
    passwordChange = false;
    uint32_t idx = 0, count = 0;
    StringBuffer name, instruction, language;
    if (!messageNumber(payload, idx, 60))
        return fail(log, "Error parsing userauth info request (1)");
    if (!SshMessage::parseString(payload, idx, name))
        return fail(log, "Error parsing userauth info request (2)");
    log.logDataSb("name", name);
    if (!SshMessage::parseString(payload, idx, instruction))
        return fail(log, "Error parsing userauth info request (3)");
    log.logDataSb("instruction", instruction);
    if (containsPasswordChange(instruction, "expired", "new password"))
        passwordChange = true;
    if (!SshMessage::parseString(payload, idx, language))
        return fail(log, "Error parsing userauth info request (4)");
    log.logDataSb("language", language);
    if (!SshMessage::parseUint32(payload, idx, count))
        return fail(log, "Error parsing userauth info request (5)");
    log.logDataUint32("numPrompts", count);
    for (uint32_t i = 0; i < count; ++i) {
        StringBuffer prompt;
        if (!SshMessage::parseString(payload, idx, prompt))
            return fail(log, "Error parsing userauth info request (6)");
        log.logDataSb("prompt", prompt);
        prompts.appendNewSb(prompt.getString());
        if (containsPasswordChange(prompt, "Password change requested", "new password"))
            passwordChange = true;
        bool echo = false;
        if (!SshMessage::parseBool(payload, idx, echo))
            return fail(log, "Error parsing userauth info request (7)");
        log.logDataLong("echo", echo ? 1 : 0);
    }
    return true;
}

bool SshTransport::parseUserAuthFailure(const DataBuffer &payload, ExtPtrArray &methods, bool &partialSuccess,
                                        LogBase &log)
{
    uint32_t idx = 0;
    if (!messageNumber(payload, idx, 51))
        return fail(log, "Error parsing userauth failure (1)");
    if (!SshMessage::parseNameListXs(payload, idx, methods))
        return fail(log, "Error parsing userauth failure (2)");
    if (!SshMessage::parseBool(payload, idx, partialSuccess))
        return fail(log, "Error parsing userauth failure (3)");
    return true;
}

int32_t SshTransport::getChannelNumber(const DataBuffer &payload)
{
    if (payload.isEmpty() || !isSshChannelMessage(payload.firstByte()))
        return -1;
    uint32_t idx = 1;
    int32_t num = -1;
    return readChannel(payload, idx, num) ? num : -1;
}

bool SshTransport::parseChannelData(const DataBuffer &payload, int32_t &channelNum, uint32_t &length,
                                    bool lengthOnly, DataBuffer &dest, LogBase &log)
{
    channelNum = -1;
    length = 0;
    uint32_t idx = 0;
    if (!messageNumber(payload, idx, 94)) {
        log.logError("Parsing MSG_CHANNEL_DATA failed.");
        log.logDataLong("mType", payload.isEmpty() ? -1 : payload.firstByte());
        return false;
    }
    return readChannel(payload, idx, channelNum) && readData(payload, idx, length, lengthOnly, dest, log);
}

bool SshTransport::parseExtendedData(const DataBuffer &payload, int32_t &channelNum, uint32_t &dataType,
                                     uint32_t &length, bool lengthOnly, DataBuffer &dest, LogBase &log)
{
    channelNum = -1;
    dataType = 0;
    length = 0;
    uint32_t idx = 0;
    return messageNumber(payload, idx, 95) && readChannel(payload, idx, channelNum) &&
           SshMessage::parseUint32(payload, idx, dataType) && readData(payload, idx, length, lengthOnly, dest, log);
}

bool SshTransport::parseChannelDataLength(const DataBuffer &payload, int32_t &channelNum, uint32_t &length,
                                          LogBase &log)
{
    channelNum = -1;
    length = 0;
    uint32_t idx = 0;
    if (!messageNumber(payload, idx, 94)) {
        log.logError("Parsing MSG_CHANNEL_DATA length failed.");
        log.logDataLong("mType", payload.isEmpty() ? -1 : payload.firstByte());
        return false;
    }
    return readChannel(payload, idx, channelNum) && SshMessage::parseUint32(payload, idx, length);
}

namespace {

// Channel, request type and want-reply of a CHANNEL_REQUEST; idx ends after them.
bool channelRequestHead(const DataBuffer &payload, uint32_t &idx, int32_t &channelNum, StringBuffer &requestType,
                        bool &wantReply)
{
    channelNum = -1;
    requestType.clear();
    return messageNumber(payload, idx, 98) && readChannel(payload, idx, channelNum) &&
           SshMessage::parseString(payload, idx, requestType) && SshMessage::parseBool(payload, idx, wantReply);
}

} // namespace

bool SshTransport::parseChannelRequest(const DataBuffer &payload, int32_t &channelNum, StringBuffer &requestType,
                                       bool &wantReply)
{
    uint32_t idx = 0;
    return channelRequestHead(payload, idx, channelNum, requestType, wantReply);
}

bool SshTransport::parseExitStatus(const DataBuffer &payload, int32_t &channelNum, StringBuffer &requestType,
                                   uint32_t &exitStatus)
{
    uint32_t idx = 0;
    bool wantReply = false;
    return channelRequestHead(payload, idx, channelNum, requestType, wantReply) &&
           SshMessage::parseUint32(payload, idx, exitStatus);
}

bool SshTransport::parseExitSignal(const DataBuffer &payload, SshChannel &channel, LogBase &log)
{
    LogContextExitor ctx(log, "parseExitSignal");
    uint32_t idx = 0;
    int32_t channelNum = -1;
    StringBuffer requestType;
    bool wantReply = false;
    if (!messageNumber(payload, idx, 98) || !readChannel(payload, idx, channelNum))
        return false;
    log.logDataLong("channelNum", channelNum);
    if (!SshMessage::parseString(payload, idx, requestType))
        return false;
    log.logDataSb("requestType", requestType);
    if (!SshMessage::parseBool(payload, idx, wantReply))
        return false;
    channel.exitSignalName.clear();
    channel.exitErrorMessage.clear();
    if (!SshMessage::parseString(payload, idx, channel.exitSignalName))
        return false;
    log.logDataSb("signalName", channel.exitSignalName);
    if (!SshMessage::parseBool(payload, idx, channel.coreDumped))
        return false;
    log.logDataLong("coreDumped", channel.coreDumped ? 1 : 0);
    if (!SshMessage::parseString(payload, idx, channel.exitErrorMessage))
        return false;
    log.logDataSb("errorMessage", channel.exitErrorMessage);
    channel.receivedExitSignal = true;
    return true;
}

bool SshTransport::parseDisconnect(const DataBuffer &payload, uint32_t &reasonCode, StringBuffer &description,
                                   LogBase &log)
{
    reasonCode = 0;
    description.clear();
    uint32_t idx = 0;
    if (!messageNumber(payload, idx, 1))
        return fail(log, "Error parsing disconnect (1)");
    if (!SshMessage::parseUint32(payload, idx, reasonCode))
        return fail(log, "Error parsing disconnect (2)");
    if (!SshMessage::parseString(payload, idx, description))
        return fail(log, "Error parsing disconnect (3)");
    return true;
}

bool SshTransport::parseExtInfo(const DataBuffer &payload, bool &hasSigAlgs, std::vector<std::string> &sigAlgs,
                                LogBase &log)
{
    hasSigAlgs = false;
    sigAlgs.clear();
    uint32_t idx = 0, count = 0;
    if (!messageNumber(payload, idx, 7))
        return fail(log, "Error parsing EXT_INFO (1)");
    if (!SshMessage::parseUint32(payload, idx, count))
        return fail(log, "Error parsing EXT_INFO (2)");
    // Each extension takes at least its two length fields: the count cannot run past the payload.
    bool has = false;
    std::vector<std::string> names;
    for (uint32_t i = 0; i < count; ++i) {
        StringBuffer name;
        DataBuffer value;
        if (!SshMessage::parseString(payload, idx, name) || !SshMessage::parseBinaryString(payload, idx, value, log))
            return fail(log, "Error parsing EXT_INFO (3)");
        if (!name.equals("server-sig-algs"))
            continue;
        value.appendChar(0);
        has = true;
        names = SshMessage::splitNameList(reinterpret_cast<const char *>(value.getData()));
    }
    hasSigAlgs = has;
    sigAlgs.swap(names);
    return true;
}

bool SshTransport::parseChannelOpenFailure(const DataBuffer &payload, uint32_t &reasonCode,
                                           StringBuffer &description, LogBase &log)
{
    reasonCode = 0;
    description.clear();
    uint32_t idx = 0, recipient = 0;
    if (!messageNumber(payload, idx, 92))
        return fail(log, "Error parsing channel open failure (1)");
    if (!SshMessage::parseUint32(payload, idx, recipient))
        return fail(log, "Error parsing channel open failure (2)");
    if (!SshMessage::parseUint32(payload, idx, reasonCode))
        return fail(log, "Error parsing channel open failure (3)");
    if (!SshMessage::parseString(payload, idx, description))
        return fail(log, "Error parsing channel open failure (4)");
    return true;
}

bool SshTransport::parseChannelOpenConfirmation(const DataBuffer &payload, SshChannel &channel, LogBase &log)
{
    uint32_t idx = 0, recipient = 0;
    if (!messageNumber(payload, idx, 91))
        return fail(log, "Error parsing channel open response (1)");
    if (!SshMessage::parseUint32(payload, idx, recipient))
        return fail(log, "Error parsing channel open response (2)");
    log.logDataUint32("ClientChannelNum", recipient);
    if (!SshMessage::parseUint32(payload, idx, channel.serverChannelNum))
        return fail(log, "Error parsing channel open response (3)");
    log.logDataUint32("ServerChannelNum", channel.serverChannelNum);
    if (!SshMessage::parseUint32(payload, idx, channel.serverInitialWindowSize))
        return fail(log, "Error parsing channel open response (4)");
    channel.serverWinSize = channel.serverInitialWindowSize;
    log.logDataUint32("ServerInitialWindowSize", channel.serverInitialWindowSize);
    if (!SshMessage::parseUint32(payload, idx, channel.serverMaxPacketSize))
        return fail(log, "Error parsing channel open response (5)");
    log.logDataUint32("serverMaxPacketSize", channel.serverMaxPacketSize);
    return true;
}
