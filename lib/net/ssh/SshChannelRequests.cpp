// Channel requests of RFC 4254 on session channels: env, pty-req, x11-req,
// shell, exec, subsystem (answered), signal and window-change (not).
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "net/socket/SocketParams.h"
#include "net/ssh/SshMessage.h"
#include "net/ssh/SshTransport.h"

namespace {

// Builds and sends the channel requests of an SSH session and waits for the server's verdict where
// one is asked for. An answered request first turns the client's channel number into the server's
// with recipientOf, then packs a common head and its own fields, and passes the message to
// channelRequest, which sends it and reads until success or failure. Each such request brings a
// RequestTexts, so the shared loop can log in that request's words. Signal and window-change take
// the server's number directly and end once sent. A session channel must be open before any of
// them is used.
struct RequestTexts {
    const char *sent, *sendError, *success, *failure, *unexpected;
};

const RequestTexts kEnv = {"Sent env request", "Error sending env request", "Received SUCCESS response to env request.",
                           "Received FAILURE response to env request.",
                           "Unexpected message type received in response to env request."};
const RequestTexts kPty = {"Sent PTY request", "Error sending PTY request", "Received SUCCESS response to PTY request.",
                           "Received FAILURE response to PTY request.",
                           "Unexpected message type received in response to PTY request."};
const RequestTexts kX11 = {"Sent X11 forwarding request", "Error sending X11 forwarding request",
                           "Received SUCCESS response to X11 forwarding request.",
                           "Received FAILURE response to X11 forwarding request.",
                           "Unexpected message type received in response to X11 forwarding request."};
const RequestTexts kShell = {"Sent shell request", "Error sending shell request",
                             "Received SUCCESS response to shell request.", "Received FAILURE response to shell request.",
                             "Unexpected message type received in response to shell request."};
// The null first text makes channelRequest log nothing after sending; the other texts are logged
// without a null test and must be present.
const RequestTexts kExec = {nullptr, "Error sending exec request", "Received SUCCESS response to exec request.",
                            "Received FAILURE response to exec request.",
                            "Unexpected message type received in response to exec request."};
const RequestTexts kSubsystem = {"Sent subsystem request", "Error sending subsystem request",
                                 "Received SUCCESS response to subsystem request.",
                                 "Received FAILURE response to subsystem request.",
                                 "Unexpected message type received in response to subsystem request."};

// RFC 4254 section 8 opcodes.
const struct {
    // Compared without regard to case. Names are unique in the table, so the first match is the
    // right one.
    const char *name;
    // The byte written before the mode's 32-bit value. Code 0 must not appear here, because it
    // ends the encoded list.
    unsigned char code;
} kModes[] = {{"VINTR", 1},    {"VQUIT", 2},    {"VERASE", 3},   {"VKILL", 4},    {"VEOF", 5},     {"VEOL", 6},
              {"VEOL2", 7},    {"VSTART", 8},   {"VSTOP", 9},    {"VSUSP", 10},   {"VDSUSP", 11},  {"VREPRINT", 12},
              {"VWERASE", 13}, {"VLNEXT", 14},  {"VFLUSH", 15},  {"VSWTCH", 16},  {"VSTATUS", 17}, {"VDISCARD", 18},
              {"IGNPAR", 30},  {"PARMRK", 31},  {"INPCK", 32},   {"ISTRIP", 33},  {"INLCR", 34},   {"IGNCR", 35},
              {"ICRNL", 36},   {"IUCLC", 37},   {"IXON", 38},    {"IXANY", 39},   {"IXOFF", 40},   {"IMAXBEL", 41},
              {"ISIG", 50},    {"ICANON", 51},  {"XCASE", 52},   {"ECHO", 53},    {"ECHOE", 54},   {"ECHOK", 55},
              {"ECHONL", 56},  {"NOFLSH", 57},  {"TOSTOP", 58},  {"IEXTEN", 59},  {"ECHOCTL", 60}, {"ECHOKE", 61},
              {"PENDIN", 62},  {"OPOST", 70},   {"OLCUC", 71},   {"ONLCR", 72},   {"OCRNL", 73},   {"ONOCR", 74},
              {"ONLRET", 75},  {"CS7", 90},     {"CS8", 91},     {"PARENB", 92},  {"PARODD", 93},
              {"TTY_OP_ISPEED", 128},           {"TTY_OP_OSPEED", 129}};

// Starts a request with message number 98, the server's channel number, the request name and the
// reply flag; the request's own fields must follow directly. With wantReply true the caller has to
// read the answer, or it would be taken for the answer to a later request.
void requestHead(uint32_t recipient, const char *type, bool wantReply, DataBuffer &msg)
{
    msg.appendChar(98);
    SshMessage::packUint32(recipient, msg);
    SshMessage::packString(type, msg);
    SshMessage::packBool(wantReply, msg);
}

// Sends the request and reads until its SUCCESS or FAILURE; requests from the server are read past.
bool channelRequest(SshTransport &t, int32_t n, const DataBuffer &msg, const StringBuffer &description,
                    const RequestTexts &texts, SshReadParams &rp, SocketParams &sp, LogBase &log, bool &disconnected)
{
    // Held from sending to the final answer, so that another thread using this lock cannot put its
    // own request in between. Replies do not name the request they answer, so they are matched by
    // order.
    CritSecExitor lock(&t);
    sp.clearResultFlags();
    if (!t.sendMessage("CHANNEL_REQUEST", description.getString(), msg, sp, log)) {
        log.logError(texts.sendError);
        // After a failed send the state comes from the socket parameters, because nothing has been
        // read into rp for this request.
        disconnected = sp.m_connectionClosed;
        return false;
    }
    if (texts.sent)
        log.logInfo(texts.sent);
    for (;;) {
        rp.waitChannelNum = n;
        const bool read = t.readExpectedMessage(rp, true, sp, log);
        // Copied before the result is tested, so the caller learns of a disconnect when the read
        // fails too.
        disconnected = rp.disconnected;
        if (!read) {
            log.logError("Error reading channel response.");
            return false;
        }
        // Channel data (94), extended data (95) and the server's own requests (98) may arrive
        // ahead of the reply, as may messages for other channels. None of them settles this
        // request. Unlike the opening of a channel, this does not depend on a handler.
        if (rp.lastChannelNum != n || rp.messageType == 98 || rp.messageType == 94 || rp.messageType == 95)
            continue;
        // Only 99 counts as success. A refusal (100) and an unexpected type both return false and
        // leave the channel open.
        if (rp.messageType == 99) {
            log.logInfo(texts.success);
            return true;
        }
        if (rp.messageType == 100)
            log.logError(texts.failure);
        else {
            log.logError(texts.unexpected);
            log.logDataLong("messageType", static_cast<int32_t>(rp.messageType));
        }
        return false;
    }
}

// Translates the client's channel number into the number the server knows the channel by. If the
// client's channel 3 is 0 on the server, requests are addressed to 0 while the replies are awaited
// on 3. On failure recipient is not written, and the senders return without touching disconnected.
bool recipientOf(SshTransport &t, int32_t n, uint32_t &recipient, LogBase &log)
{
    SshChannel *c = t.channels().checkoutOpenChannel(n);
    // Gives the channel back on every return. The number is copied out, so no channel stays
    // checked out while a request waits for its reply.
    SshChannelReturn giveBack(t.channels(), c);
    if (!c) {
        log.logError("Open channel not found");
        log.logDataLong("clientChannelNum", n);
        return false;
    }
    recipient = c->serverChannelNum;
    return true;
}

// The trace text "<request> channel=N" of the requests that name only their channel.
StringBuffer describeOnChannel(const SshTransport &t, const char *request, int32_t n)
{
    // Stays empty when tracing is off, and the empty text is passed on to sendMessage.
    StringBuffer d;
    if (t.keepsMessageTrace()) {
        d.append(request);
        d.appendChar(' ');
        d.appendNameIntValue("channel", n);
    }
    return d;
}

// The trace text "<request> name=\"...\"".
StringBuffer describeNamed(const SshTransport &t, const char *request, const char *name)
{
    StringBuffer d;
    if (t.keepsMessageTrace()) {
        d.append(request);
        d.appendChar(' ');
        d.appendNameQuotedValue("name", name);
    }
    return d;
}

} // namespace

// Uses the same table and the same case-blind comparison as encodeTerminalModes, so a name
// accepted here is not dropped there: "echo" is found as ECHO.
bool SshTransport::isTerminalModeName(const char *name)
{
    for (const auto &m : kModes)
        if (StringBuffer(name).equalsIgnoreCase(m.name))
            return true;
    return false;
}

// Pairs names and values by index and stops at the end of the shorter list. Unknown and empty
// names are skipped without an error. For the names "echo" and "foo" with the values 0 and 1, the
// output is code 53, the 32-bit value 0 and the closing 0.
void SshTransport::encodeTerminalModes(const std::vector<std::string> &names, const std::vector<uint32_t> &values,
                                       DataBuffer &out)
{
    for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
        for (const auto &m : kModes) {
            if (!names[i].empty() && StringBuffer(names[i].c_str()).equalsIgnoreCase(m.name)) {
                out.appendChar(m.code);
                SshMessage::packUint32(values[i], out);
                // Leaves only the table search; the next name is still encoded.
                break;
            }
        }
    }
    // The end mark is written even when no mode was encoded, so the field is never empty.
    out.appendChar(0);
}

// Returns the client's number of the new channel, or -1. The server's reason and description are
// not passed on to the caller; they are found in the log. The channel belongs to
// sshTransportOpenChannel from the call on.
int32_t SshTransport::openSessionChannel(SshReadParams &rp, SocketParams &sp, LogBase &log)
{
    SshChannel *c = SshChannel::createNew();
    if (!c)
        return -1;
    c->channelType.setString("session");
    uint32_t reason = 0;
    StringBuffer description;
    return sshTransportOpenChannel(c, reason, description, rp, sp, log) ? rp.lastChannelNum : -1;
}

bool SshTransport::sendReqEnv(int32_t n, XString &name, XString &value, SshReadParams &rp, SocketParams &sp,
                              LogBase &log, bool &disconnected)
{
    uint32_t recipient = 0;
    if (!recipientOf(*this, n, recipient, log))
        return false;
    DataBuffer msg;
    requestHead(recipient, "env", true, msg);
    SshMessage::packString(name.getUtf8(), msg);
    SshMessage::packString(value.getUtf8(), msg);
    StringBuffer description;
    // Reads like "env LANG=C". Unlike the other answered requests made without a name argument, it
    // does not give the channel number.
    if (m_keepMessageTrace) {
        description.append("env ");
        description.append(name.getUtf8());
        description.appendChar('=');
        description.append(value.getUtf8());
    }
    return channelRequest(*this, n, msg, description, kEnv, rp, sp, log, disconnected);
}

bool SshTransport::sendReqPty(int32_t n, XString &term, uint32_t widthChars, uint32_t heightRows,
                              uint32_t widthPixels, uint32_t heightPixels, const std::vector<std::string> &modeNames,
                              const std::vector<uint32_t> &modeValues, SshReadParams &rp, SocketParams &sp,
                              LogBase &log, bool &disconnected)
{
    uint32_t recipient = 0;
    if (!recipientOf(*this, n, recipient, log))
        return false;
    DataBuffer msg, modes;
    // Encoded into a buffer of its own, because the message carries the whole list as a single
    // field after the sizes.
    encodeTerminalModes(modeNames, modeValues, modes);
    requestHead(recipient, "pty-req", true, msg);
    SshMessage::packString(term.getUtf8(), msg);
    // The order is fixed by the protocol: columns, rows, then width and height in pixels. Swapping
    // two of them would still parse but give the terminal a wrong size.
    for (uint32_t v : {widthChars, heightRows, widthPixels, heightPixels})
        SshMessage::packUint32(v, msg);
    SshMessage::packDb(modes, msg);
    return channelRequest(*this, n, msg, describeOnChannel(*this, "pty-req", n), kPty, rp, sp, log, disconnected);
}

bool SshTransport::sendReqX11Forwarding(int32_t n, bool singleConnection, XString &protocol, XString &cookie,
                                        uint32_t screen, SshReadParams &rp, SocketParams &sp, LogBase &log,
                                        bool &disconnected)
{
    uint32_t recipient = 0;
    if (!recipientOf(*this, n, recipient, log))
        return false;
    DataBuffer msg;
    requestHead(recipient, "x11-req", true, msg);
    // The fields follow in protocol order: the single-connection flag, the authentication
    // protocol, the cookie and the screen number.
    SshMessage::packBool(singleConnection, msg);
    SshMessage::packString(protocol.getUtf8(), msg);
    SshMessage::packString(cookie.getUtf8(), msg);
    SshMessage::packUint32(screen, msg);
    // The description names just the request and the channel, so it does not contain the cookie.
    return channelRequest(*this, n, msg, describeOnChannel(*this, "x11-req", n), kX11, rp, sp, log, disconnected);
}

bool SshTransport::sendReqShell(int32_t n, SshReadParams &rp, SocketParams &sp, LogBase &log, bool &disconnected)
{
    uint32_t recipient = 0;
    if (!recipientOf(*this, n, recipient, log))
        return false;
    DataBuffer msg;
    // A shell request has no fields after the head.
    requestHead(recipient, "shell", true, msg);
    return channelRequest(*this, n, msg, describeOnChannel(*this, "shell", n), kShell, rp, sp, log, disconnected);
}

bool SshTransport::sendReqExec(int32_t n, const DataBuffer &command, SshReadParams &rp, SocketParams &sp,
                               LogBase &log, bool &disconnected)
{
    uint32_t recipient = 0;
    if (!recipientOf(*this, n, recipient, log))
        return false;
    // The command up to its first NUL byte.
    uint32_t len = 0;
    // The size is tested before the byte is read, so a command without a NUL is taken whole. The
    // bytes "ls", NUL, "x" give length 2, and an empty buffer gives 0.
    while (len < command.getSize() && command.byteAt(len) != 0)
        ++len;
    DataBuffer msg;
    requestHead(recipient, "exec", true, msg);
    SshMessage::packBytes(command.getData(), len, msg);
    StringBuffer description = describeOnChannel(*this, "exec", n);
    // The command may be added only when tracing is on; otherwise the description from
    // describeOnChannel is empty and has to stay so.
    if (m_keepMessageTrace) {
        StringBuffer text;
        // Copies exactly the bytes that were sent, as the buffer need not end in a NUL and
        // getString needs a terminated text.
        text.appendN(command.getData(), len);
        description.appendChar(' ');
        description.appendNameQuotedValue("command", text.getString());
    }
    return channelRequest(*this, n, msg, description, kExec, rp, sp, log, disconnected);
}

bool SshTransport::sendReqSubsystem(int32_t n, XString &name, SshReadParams &rp, SocketParams &sp, LogBase &log,
                                    bool &disconnected)
{
    LogContextExitor ctx(log, "sendReqSubsystem");
    uint32_t recipient = 0;
    if (!recipientOf(*this, n, recipient, log))
        return false;
    log.logData("subsystemName", name.getUtf8());
    DataBuffer msg;
    requestHead(recipient, "subsystem", true, msg);
    // The name goes to the server in its ANSI form, while the log and the trace use UTF-8. The two
    // agree for plain ASCII names such as "sftp".
    SshMessage::packString(name.getAnsi(), msg);
    return channelRequest(*this, n, msg, describeNamed(*this, "subsystem", name.getUtf8()), kSubsystem, rp, sp, log,
                          disconnected);
}

// The recipient is the server's channel number, not the client's, and no channel lookup checks it.
// No reply is asked for, so true means that the message was sent, not that the signal was
// delivered.
bool SshTransport::sendReqSignal(uint32_t recipient, XString &signal, SocketParams &sp, LogBase &log)
{
    // The signal does not go through channelRequest, so it takes the lock and clears the result
    // flags itself.
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "sendReqSignal");
    sp.clearResultFlags();
    DataBuffer msg;
    requestHead(recipient, "signal", false, msg);
    SshMessage::packString(signal.getAnsi(), msg);
    const bool ok = sendMessage("CHANNEL_REQUEST", describeNamed(*this, "signal", signal.getUtf8()).getString(), msg,
                                sp, log);
    log.logInfo(ok ? "Sent signal..." : "Error sending signal");
    return ok;
}

// Like sendReqSignal, this takes the server's channel number and waits for no reply. The sizes go
// out in the same order as in pty-req.
bool SshTransport::sendReqWindowChange(uint32_t recipient, uint32_t widthChars, uint32_t heightRows,
                                       uint32_t widthPixels, uint32_t heightPixels, SocketParams &sp, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "sendReqWindowChange");
    sp.clearResultFlags();
    DataBuffer msg;
    requestHead(recipient, "window-change", false, msg);
    for (uint32_t v : {widthChars, heightRows, widthPixels, heightPixels})
        SshMessage::packUint32(v, msg);
    // There is no description here; the request is named in the message label instead.
    const bool ok = sendMessage("CHANNEL_REQUEST: window-change", nullptr, msg, sp, log);
    log.logInfo(ok ? "Sent window-change request" : "Error sending window-change request");
    return ok;
}
