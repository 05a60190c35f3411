// User authentication (RFC 4252): password with its keyboard-interactive
// fallback and password change, and public key (RSA, DSA) with an optional
// password after it. Nothing here runs before the host key has passed: a
// transport exists only after a set-up whose host-key check succeeded.
#include <algorithm>

#include "core/log/LogBase.h"
#include "core/containers/ExtPtrArray.h"
#include "core/strings/XString.h"
#include "crypto/dsa/DsaKey.h"
#include "crypto/dsa/ZdDsa.h"
#include "crypto/hash/HashRegistry.h"
#include "crypto/rsa/Pkcs1.h"
#include "crypto/rsa/Rsa2.h"
#include "crypto/rsa/RsaKey.h"
#include "net/socket/SocketParams.h"
#include "net/ssh/SshMessage.h"
#include "net/ssh/SshTransport.h"
#include "pki/keys/ZdPublicKey.h"

namespace {

// The method names of a USERAUTH_FAILURE, owned by the list.
struct MethodList {
    // Elements are read back with a cast to XString, so nothing of another type may be put in this
    // list.
    ExtPtrArray names;
    MethodList() { names.setOwnsItems(true); }
};

bool hasMethod(const MethodList &methods, const char *name)
{
    // Compares whole names, so "password" is not found in a list that holds just
    // "keyboard-interactive". An empty list gives false.
    for (int32_t i = 0; i < methods.names.getSize(); ++i)
        if (static_cast<XString *>(methods.names.elementAt(i))->equalsUtf8(name))
            return true;
    return false;
}

void packRequestHead(XString &user, const char *method, DataBuffer &msg)
{
    // Message 50 is USERAUTH_REQUEST. The user, the service to start after the login and the
    // method name follow in this fixed order; the caller appends the fields that belong to its
    // method.
    msg.appendChar(50);
    SshMessage::packString(user.getUtf8(), msg);
    SshMessage::packString("ssh-connection", msg);
    SshMessage::packString(method, msg);
}

// A publickey request up to the key blob; signing marks the one that carries the signature.
void packPublicKeyRequest(XString &user, bool signing, const char *alg, const DataBuffer &blob, DataBuffer &msg)
{
    // The check and the signed request share this layout, so they differ in the flag alone. With
    // false the server is asked whether it would take the key; with true a signature must follow
    // the blob.
    packRequestHead(user, "publickey", msg);
    SshMessage::packBool(signing, msg);
    SshMessage::packString(alg, msg);
    SshMessage::packDb(blob, msg);
}

// RFC 8332: the rsa-sha2 names sign with their own hash; "ssh-rsa" and "ssh-dss" with SHA-1.
bool signUserKey(_zdPublicKey &key, const std::string &alg, const DataBuffer &data, DataBuffer &sig, LogBase &log)
{
    // A name that is neither of the two rsa-sha2 names falls through to SHA-1, so a new algorithm
    // needs its own case here. For example, "rsa-sha2-256" fails the first test, passes the second
    // and gets SHA-256.
    const int hashId = alg == "rsa-sha2-512" ? kHashSha512 : alg == "rsa-sha2-256" ? kHashSha256 : kHashSha1;
    DataBuffer digest;
    _zdHash::doHash(data.getData(), data.getSize(), hashId, digest);
    if (key.isDsa()) {
        dsa_key dsa;
        return key.copyDsaKeyTo(dsa) && _zdDsa::sshDssSign(digest.getData(), digest.getSize(), dsa, sig, log);
    }
    rsa_key rsa;
    // The digest is signed, not the data, and hashId is passed again because PKCS #1 v1.5 padding
    // encodes which hash made the digest. A key that cannot be copied out ends the expression as
    // false before any signing.
    return key.copyRsaKeyTo(rsa) &&
           Rsa2::padAndSignHash(digest.getData(), digest.getSize(), kRsaPadPkcs15, hashId, rsa, 1, false, sig, log);
}

std::string joined(const MethodList &methods)
{
    std::string s;
    // The comma is added once s has text, so "publickey" and "password" become
    // "publickey,password" with none in front.
    for (int32_t i = 0; i < methods.names.getSize(); ++i)
        s += (s.empty() ? "" : ",") + std::string(static_cast<XString *>(methods.names.elementAt(i))->getUtf8());
    return s;
}

} // namespace

// Each direction agreed on zlib@openssh.com starts its stream now.
void SshTransport::authSucceeded()
{
    m_authenticated = true;
    if (m_nextOutCompression == kSshCompressZlibOpenssh)
        m_out.setCompression(kSshCompressZlibOpenssh);
    if (m_nextInCompression == kSshCompressZlibOpenssh)
        m_in.setCompression(kSshCompressZlibOpenssh);
}

bool SshTransport::readAuthReply(SshReadParams &rp, const char *error, SocketParams &sp, LogBase &log)
{
    setReadTimeouts(rp);
    // Callers use one rp for several replies, so the payload of the last one is dropped before the
    // next is read. The error text is the caller's, which lets the log name the step that failed.
    rp.m_dbReturnPayload.clearData();
    if (readExpectedMessage(rp, true, sp, log))
        return true;
    log.logError(error);
    return false;
}

bool SshTransport::requestUserAuthService(SocketParams &sp, LogBase &log)
{
    LogContextExitor ctx(log, "requestUserAuthService");
    // Results left by an earlier call on the same sp would otherwise be taken for those of this
    // one.
    sp.clearResultFlags();
    if (!sendServiceRequest("ssh-userauth", sp, log)) {
        log.logError("Failed to send ssh-userauth service request.");
        return false;
    }
    SshReadParams rp;
    if (!readAuthReply(rp, "Error reading service accept.", sp, log))
        return false;
    // Message 6 is SERVICE_ACCEPT. Both login methods go through here before their first
    // USERAUTH_REQUEST, as the server handles those within this service.
    if (rp.messageType == 6) {
        log.logInfo("ssh-userauth service accepted.");
        return true;
    }
    log.logError("Unexpected response to ssh-userauth service request.");
    return false;
}

void SshTransport::userAuthNonSuccess(const DataBuffer &payload, LogBase &log)
{
    LogContextExitor ctx(log, "userAuthNonSuccess");
    MethodList methods;
    bool partial = false;
    // This method just reports: a payload that cannot be parsed is logged and dropped, and the
    // reason code stays the business of the caller.
    if (!parseUserAuthFailure(payload, methods.names, partial, log)) {
        log.logError("Failed to parse failed userauth response.");
        return;
    }
    log.logDataLong("partialSuccess", partial);
    log.logData("authList", joined(methods).c_str());
    traceNumber("TRAN* Partial success: ", partial ? 1 : 0, "\r\n");
    trace("TRAN* ", "Auth list: ", (joined(methods) + "\r\n").c_str());
}

bool SshTransport::parsePasswordChange(const StringBuffer &text, StringBuffer &oldPw, StringBuffer &newPw)
{
    const char *s = text.getString();
    const uint32_t n = text.getSize();
    // The accepted form is |old|new|, and the shortest has five characters: "|a|b|" gives "a" and
    // "b". Text that fails the test is an ordinary password to the caller and not an error.
    if (n <= 4 || s[0] != '|' || s[n - 1] != '|' || std::count(s, s + n, '|') != 3)
        return false;
    std::vector<std::string> parts(1);
    // Both outer bars are left out of the walk. For "|abc|xyz|", n is 9 and i runs from 1 to 7;
    // the bar at 4 opens the second part, which leaves "abc" and "xyz". The old password may be
    // empty, as in "||ab|".
    for (uint32_t i = 1; i + 1 < n; ++i) {
        if (s[i] == '\\' && s[i + 1] == '|' && i + 2 < n) {
            parts.back() += '|';
            ++i;
        } else if (s[i] == '|') {
            parts.emplace_back();
        } else {
            parts.back() += s[i];
        }
    }
    if (parts.size() != 2)
        return false;
    // The outputs are written on success alone. sshAuthenticatePw relies on this, since it fills
    // oldPw with the whole password beforehand and sends that when no change was asked for.
    oldPw.setString(parts[0].c_str());
    newPw.setString(parts[1].c_str());
    return true;
}

// In a change, prompts that ask for the new password get it, all others
// the old one. A server may ask again and again; the rounds are bounded.
bool SshTransport::keyboardInteractiveAuth(XString &user, const StringBuffer &oldPw, const StringBuffer &newPw,
                                           bool change, int &reason, SshReadParams &rp, SocketParams &sp,
                                           LogBase &log, bool &changeAsked)
{
    LogContextExitor ctx(log, "keyboardInteractiveAuth");
    DataBuffer msg;
    packRequestHead(user, "keyboard-interactive", msg);
    // The two empty strings are the language tag and the submethods, which the
    // keyboard-interactive method requires even when the client has no preference.
    SshMessage::packString("", msg);
    SshMessage::packString("", msg);
    if (!sendMessage("USERAUTH_REQUEST (keyboard-interactive)", nullptr, msg, sp, log)) {
        reason = 1;
        log.logError("Error sending keyboard-interactive");
        return false;
    }
    log.logInfo("Sent keyboard-interactive request");
    if (!readAuthReply(rp, "Error reading keyboard-interactive userauth response.", sp, log)) {
        reason = 1;
        return false;
    }
    // The server may accept at once without a single prompt, and then the password is never sent.
    if (rp.messageType == 52) {
        log.logInfo("No password required for this user.");
        authSucceeded();
        return true;
    }
    if (rp.messageType == 51) {
        reason = 5;
        userAuthNonSuccess(rp.m_dbReturnPayload, log);
        return false;
    }
    // The meaning of message 60 depends on the method under way: here it carries the server's
    // prompts, for a password login it asks for a change, and for a public key it says the key is
    // acceptable.
    if (rp.messageType != 60) {
        reason = 4;
        log.logError("Password authentication failed.");
        return false;
    }
    ExtPtrArray prompts;
    prompts.setOwnsItems(true);
    {
        LogContextExitor infoCtx(log, "userAuthInfoRequest");
        bool changeInRequest = false;
        if (!parseUserAuthInfoRequest(rp.m_dbReturnPayload, prompts, log, changeInRequest)) {
            reason = 4;
            log.logError("keyboard-interactive authentication failed (B)");
            return false;
        }
        // Joined with "or", so a mark seen in one request is not lost when a later one has none.
        changeAsked = changeAsked || changeInRequest;
    }
    constexpr int kMaxRounds = 50;
    bool ok = true, done = false;
    // Each round answers the prompts at hand and passes the list on to sshKeyboardInteractive; the
    // next round works on what that call leaves in it, until done is set or ok turns false.
    for (int round = 0; ok && !done; ++round) {
        // Tested before anything is sent, so rounds 0 to 49 are answered and the 51st pass stops
        // with an error.
        if (round == kMaxRounds) {
            log.logError("Too many keyboard-interactive rounds.");
            ok = false;
            break;
        }
        ExtPtrArray responses;
        responses.setOwnsItems(true);
        // One response goes out per prompt and in the same order, since the server matches them by
        // position. A request without prompts gets an empty list of responses.
        for (int32_t i = 0; i < prompts.getSize(); ++i) {
            const StringBuffer &p = *prompts.sbAt(i);
            // During a change, "Retype new password:" gets the new one and "Old password:" the
            // old. A prompt that names both, such as "Old password, not the new password", counts
            // as one for the old.
            const bool wantsNew =
                change && p.containsSubstringNoCase("new password") && !p.containsSubstringNoCase("old password");
            log.logInfo(!change ? "Sending password..." : wantsNew ? "Sending NEW password..." : "Sending OLD password...");
            addResponse(responses, (wantsNew ? newPw : oldPw).getString());
        }
        bool changeMark = false;
        ok = sshKeyboardInteractive(responses, sp, log, prompts, done, changeMark);
        changeAsked = changeAsked || changeMark;
    }
    if (ok && done) {
        log.logInfo("keyboard-interactive authentication successful.");
        return true;
    }
    // An exchange that broke off and one that ran out of rounds both end here with the same reason
    // as a refusal.
    reason = 5;
    log.logError("keyboard-interactive authentication failed (A)");
    return false;
}

bool SshTransport::sshAuthenticatePw(XString &user, XString &password, int &reason, SocketParams &sp, LogBase &log,
                                     bool &passwordChangeAsked)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "sshAuthenticatePw");
    // The reason stays 0 on success. Otherwise 1 is a failed service request, send or read, 3 no
    // usable method, 4 a reply that does not fit, 5 a refusal and 7 a wish for a new password.
    reason = 0;
    passwordChangeAsked = false;
    sp.clearResultFlags();
    if (!requestUserAuthService(sp, log)) {
        reason = 1;
        return false;
    }
    DataBuffer msg;
    // The "none" method is a question: the server answers with its list of methods, or with
    // success when the user needs no authentication.
    packRequestHead(user, "none", msg);
    if (!sendMessage("USERAUTH_REQUEST (none)", nullptr, msg, sp, log)) {
        reason = 1;
        log.logError("Error requesting authentication methods");
        return false;
    }
    SshReadParams rp;
    if (!readAuthReply(rp, "Error reading userauth response.", sp, log)) {
        reason = 1;
        sp.logSocketResults("userAuthResponse", log);
        return false;
    }
    if (rp.messageType == 52) {
        log.logInfo("No authentication is necessary...");
        authSucceeded();
        return true;
    }
    MethodList methods;
    bool partial = false;
    // The payload is parsed as a failure message only if the type is 51, since the test for the
    // type comes first and ends the expression.
    if (rp.messageType != 51 || !parseUserAuthFailure(rp.m_dbReturnPayload, methods.names, partial, log)) {
        reason = 4;
        log.logError("Failed while requesting auth methods.");
        return false;
    }
    log.logData("AuthMethods", joined(methods).c_str());
    // oldPw starts as the whole password. Without a change it is sent as it is; with "|abc|xyz|"
    // parsePasswordChange replaces it by "abc" and puts "xyz" in newPw.
    StringBuffer pw(password.getUtf8()), oldPw(pw.getString()), newPw;
    pw.setSecure(true);
    const bool change = pw.beginsWith("|") && pw.endsWith("|") && parsePasswordChange(pw, oldPw, newPw);
    // An empty password leads to keyboard-interactive if the server offers it; if not, the empty
    // password is still tried with the password method.
    const bool keyboard = pw.isEmpty() && hasMethod(methods, "keyboard-interactive");
    if (keyboard)
        log.logInfo("Password is empty. Choosing keyboard-interactive login instead.");
    // With a password that is not empty, the password method wins when both are listed, and
    // keyboard-interactive is the fallback.
    if (keyboard || !hasMethod(methods, "password")) {
        if (!hasMethod(methods, "keyboard-interactive")) {
            log.logError("No valid authentication methods found.");
            reason = 3;
            return false;
        }
        return keyboardInteractiveAuth(user, oldPw, newPw, change, reason, rp, sp, log, passwordChangeAsked);
    }
    LogContextExitor pwCtx(log, "passwordAuth");
    msg.clearData();
    // The buffer is marked secure before the first password is packed into it.
    msg.setSecure(true);
    packRequestHead(user, "password", msg);
    // The flag tells the server how to read the rest: false is followed by one password, true by
    // the old and then the new one.
    SshMessage::packBool(change, msg);
    SshMessage::packSb(oldPw, msg);
    if (change) {
        log.logInfo("Sending old and new passwords to both change the password and authenticate.");
        SshMessage::packSb(newPw, msg);
    }
    if (!sendMessage("USERAUTH_REQUEST (password)", nullptr, msg, sp, log)) {
        reason = 1;
        log.logError("Error sending login/password");
        return false;
    }
    log.logInfo("Sent login/password");
    if (!readAuthReply(rp, "Error reading password userauth response.", sp, log)) {
        reason = 1;
        return false;
    }
    switch (rp.messageType) {
    case 52:
        log.logInfo("Password authentication successful.");
        authSucceeded();
        return true;
    case 51:
        userAuthNonSuccess(rp.m_dbReturnPayload, log);
        log.logError("Authentication failed or partial success. (1)");
        reason = 5;
        return false;
    // Message 60 answers a password request when the password must be changed first. Nothing is
    // retried here; reason 7 leaves it to the caller to come back with a password in the |old|new|
    // form.
    case 60:
        log.logInfo("Password change request.");
        reason = 7;
        return false;
    default:
        reason = 4;
        log.logError("Password authentication failed.");
        return false;
    }
}

// RSA by what the server's "server-sig-algs" lists, strongest first; without
// that list rsa-sha2-256, which servers since 2018 take, then ssh-rsa.
std::vector<std::string> SshTransport::userKeyAlgorithms(_zdPublicKey &key) const
{
    // A DSA key has a single algorithm name, so the server's list is not consulted for it.
    if (key.isDsa())
        return {"ssh-dss"};
    if (!m_hasServerSigAlgs)
        return {"rsa-sha2-256", "ssh-rsa"};
    std::vector<std::string> out;
    // The order is that of this array and not the server's: a list of "ssh-rsa,rsa-sha2-512" gives
    // rsa-sha2-512 first and ssh-rsa second.
    for (const char *name : {"rsa-sha2-512", "rsa-sha2-256", "ssh-rsa"})
        if (nameInList(name, m_serverSigAlgs))
            out.push_back(name);
    // A list without RSA leaves the old name to try.
    if (out.empty())
        out.push_back("ssh-rsa");
    return out;
}

// The key's algorithms in turn until the server takes one; a refusal of the
// last that still lists "publickey" goes on to the signed request with it.
bool SshTransport::chooseUserKeyAlgorithm(XString &user, _zdPublicKey &key, const DataBuffer &blob, std::string &alg,
                                          int &reason, SocketParams &sp, LogBase &log)
{
    // userKeyAlgorithms gives at least one name on each of its paths, so alg is set whenever this
    // method returns true.
    for (const std::string &candidate : userKeyAlgorithms(key)) {
        // Stored before the server is asked, because the caller signs with whatever alg holds at
        // the end: the accepted name or the last one tried.
        alg = candidate;
        log.logData("publicKeyAlgorithm", alg.c_str());
        DataBuffer msg;
        // The request carries no signature, so a refused algorithm costs one exchange and no work
        // with the private key.
        packPublicKeyRequest(user, false, alg.c_str(), blob, msg);
        if (!sendMessage("USERAUTH_REQUEST (publickey)", nullptr, msg, sp, log)) {
            log.logError("Error sending public-key check");
            reason = 1;
            return false;
        }
        SshReadParams rp;
        if (!readAuthReply(rp, "Error reading public key auth response.", sp, log)) {
            reason = 1;
            return false;
        }
        if (rp.messageType == 60)
            return true;
        if (rp.messageType != 51) {
            log.logError("Unable to proceed with publickey authentication.");
            reason = 4;
            return false;
        }
        MethodList methods;
        bool partial = false;
        // If "publickey" is still listed, the refusal may concern the algorithm alone and the next
        // candidate is tried. Once it is gone, no other name for this key can help.
        if (!parseUserAuthFailure(rp.m_dbReturnPayload, methods.names, partial, log) ||
            !hasMethod(methods, "publickey")) {
            log.logError("Authentication failed or partial success. (3)");
            reason = 3;
            return false;
        }
    }
    return true;
}

bool SshTransport::sshAuthenticatePk(XString &user, const char *password, _zdPublicKey &key, int &reason,
                                     SocketParams &sp, LogBase &log)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(log, "sshAuthenticatePk");
    reason = 0;
    sp.clearResultFlags();
    if (!requestUserAuthService(sp, log)) {
        reason = 1;
        return false;
    }
    DataBuffer blob;
    // Reason 2 marks trouble with the key itself, here and for the blob and the signature below,
    // as opposed to a failed exchange.
    if (!key.isDsa() && !key.isRsa()) {
        log.logError("Must be a DSA or RSA key.");
        reason = 2;
        return false;
    }
    log.logInfo(key.isDsa() ? "Using a DSA key." : "Using an RSA key.");
    if (!SshMessage::keyToPublicKeyBlob(key, blob, log)) {
        log.logError("Failed to get public key blob.");
        reason = 2;
        return false;
    }
    std::string alg;
    if (!chooseUserKeyAlgorithm(user, key, blob, alg, reason, sp, log))
        return false;
    // The signed data: session id, then the request with TRUE and the key.
    DataBuffer request, signedData, sig;
    packPublicKeyRequest(user, true, alg.c_str(), blob, request);
    // The session id ties the signature to this connection, so it cannot be used in another. It is
    // packed with its length, whereas the request follows as bare bytes.
    SshMessage::packDb(m_sessionId, signedData);
    // Copied before the signature is added to request. The server rebuilds these bytes from the
    // message it receives, so the part already in request must not change any more.
    signedData.appendDb(request);
    if (!signUserKey(key, alg, signedData, sig, log)) {
        log.logError(key.isDsa() ? "Failed to create DSA signature." : "Failed to create RSA signature.");
        reason = 2;
        return false;
    }
    DataBuffer sigBlob;
    // The signature is a string inside a string: the algorithm name and the raw signature are
    // packed into sigBlob, which is then packed as one field. The name must be the one in the
    // request.
    SshMessage::packString(alg.c_str(), sigBlob);
    SshMessage::packDb(sig, sigBlob);
    SshMessage::packDb(sigBlob, request);
    if (!sendMessage("USERAUTH_REQUEST (public_key)", nullptr, request, sp, log)) {
        log.logError("Error sending public-key with signature");
        reason = 1;
        return false;
    }
    log.logInfo("Sent public-key request with signature.");
    SshReadParams rp;
    MethodList methods;
    bool partial = false;
    // A further SERVICE_ACCEPT at this point is no answer to the request, so it is read past until
    // another message comes.
    do {
        if (!readAuthReply(rp, "Error reading final public key auth response.", sp, log)) {
            reason = 1;
            return false;
        }
    } while (rp.messageType == 6);
    if (rp.messageType == 52) {
        log.logInfo("Public-key authentication succeeded.");
        authSucceeded();
        return true;
    }
    if (rp.messageType != 51) {
        reason = 4;
        log.logError("Publickey authentication failed.");
        return false;
    }
    // Parsed here for the decision about the password below; userAuthNonSuccess parses the payload
    // again for the log and keeps nothing.
    if (!parseUserAuthFailure(rp.m_dbReturnPayload, methods.names, partial, log)) {
        reason = 4;
        log.logError("Failed to parse user auth failure message.");
        return false;
    }
    userAuthNonSuccess(rp.m_dbReturnPayload, log);
    // A server that wants key and password refuses the key alone but lists "password". The step
    // needs a password from the caller, and null means there is none to offer.
    if (!password || !hasMethod(methods, "password")) {
        reason = 5;
        log.logError("Public key authentication failed.");
        return false;
    }
    log.logInfo("Continuing to authenticate with the password...");
    DataBuffer msg;
    msg.setSecure(true);
    packRequestHead(user, "password", msg);
    // The password goes out unchanged with the flag false: the |old|new| form is not interpreted
    // on this path.
    SshMessage::packBool(false, msg);
    SshMessage::packString(password, msg);
    if (!sendMessage("USERAUTH_REQUEST (password)", nullptr, msg, sp, log)) {
        reason = 1;
        log.logError("Error sending login/password");
        return false;
    }
    if (!readAuthReply(rp, "Error reading PWPK user auth response.", sp, log)) {
        reason = 1;
        return false;
    }
    if (rp.messageType == 52) {
        log.logInfo("Password authentication successful..");
        authSucceeded();
        return true;
    }
    // Anything but a plain refusal gives 4, including message 60, with which the server asks for a
    // new password.
    reason = rp.messageType == 51 ? 5 : 4;
    if (rp.messageType == 51)
        userAuthNonSuccess(rp.m_dbReturnPayload, log);
    log.logError("Password authentication failed.");
    return false;
}
