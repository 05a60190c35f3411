// The keyboard-interactive exchange driven by the caller through XML texts:
// an information request comes out as <infoRequest>, the answers go in as
// one text or as <response1>, <response2>, ... children.
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "net/socket/SocketParams.h"
#include "net/ssh/SshMessage.h"
#include "net/ssh/SshTransport.h"
#include "xml/ClsXml.h"

// Turns the request into XML with numbered prompt elements. Two prompts give numPrompts="2" with
// prompt1 and prompt2, each with an echo attribute of 1 or 0.
bool SshTransport::infoRequestToXml(const DataBuffer &payload, StringBuffer &xml, uint32_t &numPrompts, LogBase &log)
{
    LogContextExitor ctx(log, "infoRequestToXml");
    xml.clear();
    numPrompts = 0;
    uint32_t idx = 0;
    unsigned char type = 0;
    StringBuffer name, instruction, language;
    // The letter tells which field failed, from a for the message type to g for an echo flag. The
    // text built so far is cleared, so the caller sees no partial XML.
    const auto fail = [&](const char *letter) {
        StringBuffer e("Error parsing userauth info request (");
        e.append(letter);
        e.append(")");
        log.logError(e.getString());
        xml.clear();
        return false;
    };
    if (!SshMessage::parseByte(payload, idx, type) || type != 60)
        return fail("a");
    if (!SshMessage::parseString(payload, idx, name))
        return fail("b");
    if (!SshMessage::parseString(payload, idx, instruction))
        return fail("c");
    if (!SshMessage::parseString(payload, idx, language))
        return fail("d");
    uint32_t count = 0;
    if (!SshMessage::parseUint32(payload, idx, count))
        return fail("e");
    log.logDataSb("name", name);
    log.logDataSb("instruction", instruction);
    log.logDataLong("numPrompts", static_cast<int32_t>(count));
    xml.append("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<infoRequest numPrompts=\"");
    xml.appendUint32(count);
    xml.append("\">\r\n\t<name>");
    xml.append(name.getString());
    xml.append("</name>\r\n\t<instruction>");
    xml.append(instruction.getString());
    xml.append("</instruction>\r\n");
    // Numbering starts at 1, matching the response1, response2 names that continueKeyboardAuth
    // looks up. A count larger than the prompts really present ends in failure at the first
    // missing one.
    for (uint32_t k = 1; k <= count; ++k) {
        StringBuffer prompt;
        bool echo = false;
        if (!SshMessage::parseString(payload, idx, prompt))
            return fail("f");
        if (!SshMessage::parseBool(payload, idx, echo))
            return fail("g");
        prompt.encodeXmlEntities();
        xml.append("\t<prompt");
        xml.appendUint32(k);
        xml.append(echo ? " echo=\"1\">" : " echo=\"0\">");
        xml.append(prompt.getString());
        xml.append("</prompt");
        xml.appendUint32(k);
        xml.append(">\r\n");
    }
    xml.append("</infoRequest>\r\n");
    // Set only at the end, so numPrompts stays 0 on every failure.
    numPrompts = count;
    return true;
}

// The list receives a bare pointer, so it has to own its items for the strings to be freed.
void SshTransport::addResponse(ExtPtrArray &responses, const char *text)
{
    auto *sb = new StringBuffer(text);
    sb->setSecure(true);
    responses.appendSb(sb);
}

// Does one round: sends the answers and reads one reply. The result is true both for success and
// for a further request; done tells them apart.
bool SshTransport::sshKeyboardInteractive(const ExtPtrArray &responses, SocketParams &sp, LogBase &log,
                                          ExtPtrArray &prompts, bool &done, bool &passwordChangeAsked)
{
    LogContextExitor ctx(log, "sshKeyboardInteractive");
    sp.clearResultFlags();
    prompts.removeAllObjects();
    // Stays true for success and for all failures; only a further request from the server sets it
    // to false.
    done = true;
    if (!sendInfoResponses(responses, sp, log)) {
        log.logError("Error sending keyboard-interactive response");
        return false;
    }
    log.logInfo("Sent keyboard-interactive response.");
    SshReadParams rp;
    if (!readAuthReply(rp, "Error reading keyboard interactive userauth response.", sp, log))
        return false;
    switch (rp.messageType) {
    case 52:
        log.logInfo("keyboard-interactive authentication successful");
        authSucceeded();
        return true;
    case 60:
        // A follow-up request that does not parse is answered with what was read of it.
        parseUserAuthInfoRequest(rp.m_dbReturnPayload, prompts, log, passwordChangeAsked);
        done = false;
        return true;
    case 51: userAuthNonSuccess(rp.m_dbReturnPayload, log); return false;
    default: log.logError("keyboard-interactive authentication failed..."); return false;
    }
}

// The count goes first, then the answers in list order, which has to be the order of the prompts.
// An empty list is valid and sends a count of 0.
bool SshTransport::sendInfoResponses(const ExtPtrArray &responses, SocketParams &sp, LogBase &log)
{
    DataBuffer msg;
    msg.setSecure(true);
    msg.appendChar(61);
    SshMessage::packUint32(static_cast<uint32_t>(responses.getSize()), msg);
    for (int32_t i = 0; i < responses.getSize(); ++i)
        SshMessage::packString(responses.sbTextAt(i), msg);
    return sendMessage("USERAUTH_INFO_RESPONSE", nullptr, msg, sp, log);
}

// Reads one reply and reports it as XML: a success, an error or the server's next request. The
// return value is true for the first and the last, so a caller has to look at the XML to know
// whether the login is complete.
bool SshTransport::getKeyboardAuthResponse(bool nested, XString &xml, SocketParams &sp, LogBase &log)
{
    // The callers startKeyboardAuth and continueKeyboardAuth already hold this lock, as does the
    // nested call below, so it must be one that the same thread can take again.
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "getKeyboardAuthResponse");
    xml.clear();
    SshReadParams rp;
    if (!readAuthReply(rp, "Error reading keyboard auth response.", sp, log)) {
        // When the server disconnected and gave a reason, that reason becomes the error text in
        // place of the general one.
        if (rp.disconnected && !m_disconnectReason.isEmpty()) {
            StringBuffer e("<error>");
            e.append(m_disconnectReason.getString());
            e.append("</error>");
            xml.setFromUtf8(e.getString());
        } else {
            xml.setFromUtf8("<error>Error reading response</error>");
        }
        return false;
    }
    if (rp.messageType == 52) {
        authSucceeded();
        xml.setFromUtf8("<success>USERAUTH success</success>");
        return true;
    }
    if (rp.messageType == 51) {
        userAuthNonSuccess(rp.m_dbReturnPayload, log);
        xml.setFromUtf8("<error>USERAUTH failure</error>");
        return false;
    }
    if (rp.messageType != 60) {
        log.logError("Unknown failure");
        xml.setFromUtf8("<error>Unknown failure</error>");
        return false;
    }
    StringBuffer request;
    uint32_t prompts = 0;
    if (!infoRequestToXml(rp.m_dbReturnPayload, request, prompts, log)) {
        xml.setFromUtf8("<error>Unable to parse info request</error>");
        return false;
    }
    // With nested set, even a request without prompts goes to the caller, as numPrompts="0".
    if (nested || prompts > 0) {
        xml.setFromUtf8(request.getString());
        return true;
    }
    // A request without prompts is answered at once.
    if (!sendInfoResponses(ExtPtrArray(), sp, log)) {
        log.logError("Error sending final 0-count keyboard-interactive response");
        return false;
    }
    log.logInfo("Sent final keyboard-interactive response.");
    // Passing true limits the automatic answer to one. A server that keeps sending empty requests
    // therefore cannot drive this into endless recursion.
    return getKeyboardAuthResponse(true, xml, sp, log);
}

// Opens the exchange and returns the server's first reply. If the XML holds a request, the caller
// goes on with continueKeyboardAuth until it holds a success or an error.
bool SshTransport::startKeyboardAuth(XString &user, XString &xml, SocketParams &sp, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "startKeyboardAuth");
    xml.clear();
    sp.clearResultFlags();
    // The server must have accepted the user authentication service before a request of type 50
    // may be sent.
    if (!requestUserAuthService(sp, log)) {
        xml.setFromUtf8("<error>USERAUTH Service failure</error>");
        return false;
    }
    DataBuffer msg;
    msg.appendChar(50);
    SshMessage::packString(user.getUtf8(), msg);
    SshMessage::packString("ssh-connection", msg);
    SshMessage::packString("keyboard-interactive", msg);
    SshMessage::packString("", msg);
    SshMessage::packString("", msg);
    if (!sendMessage("USERAUTH_REQUEST (keyboard-interactive)", nullptr, msg, sp, log)) {
        log.logError("Error sending keyboard-interactive");
        xml.setFromUtf8("<error>Error sending request</error>");
        return false;
    }
    log.logInfo("Sent keyboard-interactive request");
    return getKeyboardAuthResponse(false, xml, sp, log);
}

// Sends the caller's answers for the last request and returns the next reply in the same form as
// startKeyboardAuth.
bool SshTransport::continueKeyboardAuth(XString &responses, XString &xml, SocketParams &sp, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "continueKeyboardAuth");
    xml.clear();
    sp.clearResultFlags();
    ExtPtrArray answers;
    // addResponse allocates each string, and this makes the list free them on every way out.
    answers.setOwnsItems(true);
    const StringBuffer text(responses.getUtf8());
    // Text containing "<response" is read as XML; anything else is sent unchanged as one answer,
    // so a plain password needs no markup.
    if (text.containsSubstring("<response")) {
        ClsXml *doc = ClsXml::create();
        if (!doc)
            return false;
        bool ok = doc->loadXml(text, true, log);
        if (!ok)
            log.logDataSb("badResponseXml", text);
        const int32_t n = ok ? doc->getNumChildren() : 0;
        // The child count sets how many answers are expected, and they must be numbered without
        // gaps. With response1 and response3 the count is 2, response2 is not found, and nothing
        // is sent.
        for (int32_t k = 1; ok && k <= n; ++k) {
            StringBuffer tag("response"), value;
            tag.appendUint32(static_cast<uint32_t>(k));
            ok = doc->getChildContent(tag.getString(), value);
            if (!ok)
                log.logDataSb("invalidResponseXml", text);
            addResponse(answers, value.getString());
        }
        // Released before ok is tested, so the failure path does not leak the document.
        doc->release();
        if (!ok)
            return false;
    } else {
        addResponse(answers, text.getString());
    }
    if (!sendInfoResponses(answers, sp, log)) {
        log.logError("Error sending keyboard-interactive response");
        return false;
    }
    log.logInfo("Sent keyboard-interactive response.");
    return getKeyboardAuthResponse(false, xml, sp, log);
}
