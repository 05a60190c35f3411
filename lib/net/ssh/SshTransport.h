// The client end of one SSH-2 connection: the TCP connection, the
// identification lines, the key exchange and its results, the packet
// protection of both directions and the message trace. Created only by
// createNewSshTransport; the last release destroys it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/objects/RefCountedObject.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/TsStringBuffer.h"
#include "core/strings/XString.h"
#include "crypto/bignum/ZandrelBignum.h"
#include "crypto/dh/ZandrelDh.h"
#include "crypto/ec/ZdEccKey.h"
#include "crypto/rng/PrngFortuna.h"
#include "net/socket/TlsEndpoint.h"
#include "net/ssh/SshChannel.h"
#include "net/ssh/SshHostKeyPolicy.h"
#include "net/ssh/SshPacketOpener.h"
#include "net/ssh/SshPacketSealer.h"
#include "net/ssh/SshReadParams.h"

class LogBase;
class ExtPtrArray;
class ProgressMonitor;
class SocketParams;
class ZandrelFdSet;
class ZandrelSocket;
class _clsTcp;
class _zdPublicKey;

// Key-exchange codes.
enum : uint32_t {
    kSshKexGroup1 = 1,
    kSshKexGroup14 = 14,
    kSshKexGexSha1 = 160,
    kSshKexGexSha256 = 256,
    kSshKexEcdhP256 = 1256,
    kSshKexEcdhP384 = 1384,
    kSshKexEcdhP521 = 1521,
    kSshKexCurve25519 = 25519,
};

// Host-key algorithm codes.
enum : uint32_t {
    kSshHostKeyRsa = 1,
    kSshHostKeyDss = 2,
    kSshHostKeyEcdsaP256 = 3,
    kSshHostKeyEd25519 = 4,
    kSshHostKeyRsaSha256 = 5,
    kSshHostKeyRsaSha512 = 6,
};

// Kex hash codes.
enum : uint32_t { kSshKexHashSha1 = 1, kSshKexHashSha256 = 2, kSshKexHashSha384 = 3, kSshKexHashSha512 = 4 };

class SshTransport : public RefCountedObject {
public:
    // The identification line may be 255 bytes with its CR LF; what comes before it at most 64 KiB.
    static constexpr uint32_t kMaxVersionLine = 255;
    static constexpr uint32_t kMaxPreVersionBytes = 64 * 1024;

    static SshTransport *createNewSshTransport();
    ~SshTransport() override;
    SshTransport(const SshTransport &) = delete;
    SshTransport &operator=(const SshTransport &) = delete;

    // ----- set-up (SshTransportConnect.cpp) -----
    bool sshConnectAndSetup(_clsTcp &settings, SocketParams &sp, LogBase &log);
    bool sshConnect(_clsTcp &settings, SocketParams &sp, LogBase &log);
    bool sshSetupConnection(_clsTcp &settings, SocketParams &sp, LogBase &log);
    bool readServerVersion(SocketParams &sp, LogBase &log);

    // This transport runs through a channel of the other one (SSH over SSH).
    bool useSshTunnel(SshTransport *other);
    // A "direct-tcpip" channel of the other transport to host:port; channelInfo receives its snapshot.
    bool openTunnelChannel(StringBuffer &host, uint32_t port, SshChannelInfo &channelInfo, SocketParams &sp,
                           LogBase &log);

    // ----- packets (SshTransportPackets.cpp) -----
    bool sendPacket(const char *name, const char *text, const DataBuffer &payload, uint32_t &totalSize,
                    SocketParams &sp, LogBase &log);
    bool sendMessage(const char *name, const char *text, const DataBuffer &payload, SocketParams &sp, LogBase &log);
    // timeoutMs 0 means idleTimeoutMs. A packet that fails its checks ends
    // the connection with the DISCONNECT it calls for.
    bool readSshPacket(DataBuffer &payload, bool firstReadFlag, uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    bool readFirstBlock(uint32_t count, unsigned char *bytes, bool firstReadFlag, uint32_t timeoutMs,
                        SocketParams &sp, LogBase &log);
    // Sends DISCONNECT with the reason and ends the connection.
    void sendDisconnect(uint32_t reason, const char *description, SocketParams &sp, LogBase &log);
    bool sendIgnore(const DataBuffer &data, SocketParams &sp, LogBase &log);
    bool sendServiceRequest(const char *name, SocketParams &sp, LogBase &log);
    // CHANNEL_SUCCESS or CHANNEL_FAILURE to the channel's server number.
    bool sendChannelReply(bool success, SshChannel &c, SocketParams &sp, LogBase &log);

    // ----- key exchange (SshKexInit.cpp, SshKeyExchange.cpp, SshKeyDerivation.cpp) -----
    bool build_kexInit(DataBuffer &out, LogBase &log);
    bool sendKexInit(SocketParams &sp, LogBase &log);
    bool processServerKexInit(const DataBuffer &payload, LogBase &log);
    static bool nameInList(const char *name, const std::vector<std::string> &list);
    void computeDhSizes(uint32_t &numBits, uint32_t &pbits) const;
    // The client value through the server's reply, H, the host-key check and the key derivation.
    bool runKeyExchange(SocketParams &sp, LogBase &log);
    bool computeExchangeHash(uint32_t replyType, uint32_t pbits, LogBase &log);
    // IV, key and MAC-key lengths of a cipher and MAC (the same for both directions).
    static bool getKeySizes(uint32_t cipherId, uint32_t macId, uint32_t &ivLength, uint32_t &keyLength,
                            uint32_t &macKeyLength);
    bool deriveKey(uint32_t length, char letter, DataBuffer &key, LogBase &log);
    bool deriveAllKeys(LogBase &log);
    bool installNewKeys(LogBase &log);
    // NEWKEYS both ways and the new keys in force.
    bool exchangeNewKeys(SocketParams &sp, LogBase &log);

    // ----- reading and dispatch (SshMessageReading.cpp) -----
    void setReadTimeouts(SshReadParams &rp) const;
    bool checkTotalTimeout(SshReadParams &rp, SocketParams &sp);
    // Reads until a message the caller must see; re-keys, IGNORE, DEBUG,
    // banners, global requests and channel messages are handled on the way.
    bool sshReadMessage(SshReadParams &rp, SocketParams &sp, LogBase &log);
    bool readExpectedMessage(SshReadParams &rp, bool skipWindowAdjust, SocketParams &sp, LogBase &log);
    // One channel message (91..100) applied to its channel (SshChannelMessages.cpp).
    bool processChannelMsg(uint32_t type, int32_t channelNum, DataBuffer &payload, SshReadParams &rp,
                           SocketParams &sp, LogBase &log);
    // Received data counted against our window; false only when a needed WINDOW_ADJUST was not sent.
    bool consumeClientWindow(SshChannel &c, uint32_t byteCount, SocketParams &sp, LogBase &log);
    // A key exchange the client starts; channel messages that arrive meanwhile are filed (SshRekey.cpp).
    bool reKey(SocketParams &sp, LogBase &log);
    // The re-key steps, run by the read that meets the server's KEXINIT,
    // KEX_DH_GEX_GROUP, reply and NEWKEYS; a message out of its turn fails the exchange.
    bool rekeyStart(const DataBuffer &payload, SshReadParams &rp, SocketParams &sp, LogBase &log);
    bool rekeyKexDhGexGroup(const DataBuffer &payload, SshReadParams &rp, SocketParams &sp, LogBase &log);
    bool rekeyKexDhReply(const DataBuffer &payload, SshReadParams &rp, SocketParams &sp, LogBase &log);
    bool rekeyNewKeys(const DataBuffer &payload, SshReadParams &rp, SocketParams &sp, LogBase &log);

    // ----- channels (SshChannelOpen.cpp, SshChannelData.cpp) -----
    // The client number of a channel about to be opened: the process-wide
    // counter, except that a Globalscape server's kind-1 channel takes 0
    // while no channel 0 is in the pool.
    void numberNewChannel(SshChannel &channel);
    // Takes ownership of the prepared channel: in the pool on success, deleted on failure.
    bool sshTransportOpenChannel(SshChannel *channel, uint32_t &failReason, StringBuffer &failDescription,
                                 SshReadParams &rp, SocketParams &sp, LogBase &log);
    // CHANNEL_OPEN for the channel; the originator address and port are those
    // a "direct-tcpip" open carries.
    static void buildChannelOpen(const SshChannel &channel, const StringBuffer &originatorIp,
                                 uint32_t originatorPort, DataBuffer &msg);
    // A "direct-tcpip" channel to host:port; its client number, or -1.
    int32_t openDirectTcpChannel(const char *host, uint32_t port, uint32_t maxPacketSize, uint32_t &failReason,
                                 SshReadParams &rp, SocketParams &sp, LogBase &log);
    // A "session" channel; its client number, or -1.
    int32_t openSessionChannel(SshReadParams &rp, SocketParams &sp, LogBase &log);
    // Requests on open channel n (SshChannelRequests.cpp); true only on SUCCESS.
    bool sendReqEnv(int32_t n, XString &name, XString &value, SshReadParams &rp, SocketParams &sp, LogBase &log,
                    bool &disconnected);
    bool sendReqPty(int32_t n, XString &term, uint32_t widthChars, uint32_t heightRows, uint32_t widthPixels,
                    uint32_t heightPixels, const std::vector<std::string> &modeNames,
                    const std::vector<uint32_t> &modeValues, SshReadParams &rp, SocketParams &sp, LogBase &log,
                    bool &disconnected);
    bool sendReqX11Forwarding(int32_t n, bool singleConnection, XString &protocol, XString &cookie, uint32_t screen,
                              SshReadParams &rp, SocketParams &sp, LogBase &log, bool &disconnected);
    bool sendReqShell(int32_t n, SshReadParams &rp, SocketParams &sp, LogBase &log, bool &disconnected);
    bool sendReqExec(int32_t n, const DataBuffer &command, SshReadParams &rp, SocketParams &sp, LogBase &log,
                     bool &disconnected);
    bool sendReqSubsystem(int32_t n, XString &name, SshReadParams &rp, SocketParams &sp, LogBase &log,
                          bool &disconnected);
    // Sent without waiting, to the server's channel number.
    bool sendReqSignal(uint32_t recipient, XString &signal, SocketParams &sp, LogBase &log);
    bool sendReqWindowChange(uint32_t recipient, uint32_t widthChars, uint32_t heightRows, uint32_t widthPixels,
                             uint32_t heightPixels, SocketParams &sp, LogBase &log);
    static bool isTerminalModeName(const char *name);
    // Opcode and uint32 value of each known mode name, then the end byte 0.
    static void encodeTerminalModes(const std::vector<std::string> &names, const std::vector<uint32_t> &values,
                                    DataBuffer &out);
    // The exit status of channel n once received; false before.
    bool channelExitStatus(int32_t n, uint32_t &status);
    // Sends the bytes in as many CHANNEL_DATA packets as the peer's window and
    // maximum packet size call for; maxPerPacket is raised to 1,024 at least.
    bool channelSendData2(int32_t n, const unsigned char *bytes, uint32_t count, uint32_t maxPerPacket,
                          SshReadParams &rp, SocketParams &sp, LogBase &log);
    // All bytes as one CHANNEL_DATA packet, without window or size checks.
    bool sendChannelData(int32_t n, const unsigned char *bytes, uint32_t count, SshReadParams &rp, SocketParams &sp,
                         LogBase &log);
    // Data of channel n into rp.dataOut (and extended data into rp.extDataOut):
    // what is waiting, else what the next messages bring; or an EOF, CLOSE or exit status.
    bool readChannelData(int32_t n, SshReadParams &rp, SocketParams &sp, LogBase &log);
    // True once channel n has data, EOF or CLOSE waiting; 0 only looks at what has arrived.
    bool channelDataWaiting(int32_t n, uint32_t maxWaitMs, SocketParams &sp, LogBase &log);
    // One message of any channel: 1 when one was read (channelNum its channel,
    // -1 for another message), -1 on a failure other than a time-out, else 0.
    int waitForChannelData(SshReadParams &rp, int32_t &channelNum, SocketParams &sp, LogBase &log);
    // Reads and drops channel n's traffic until its CLOSE.
    bool readChannelToClose(int32_t n, SshReadParams &rp, SocketParams &sp, LogBase &log, bool &disconnected);
    bool channelSendEof(int32_t n, SocketParams &sp, LogBase &log);
    bool channelSendClose(int32_t n, SocketParams &sp, LogBase &log);
    bool closeChannel(int32_t n, bool &disconnected, SshReadParams &rp, SocketParams &sp, LogBase &log);
    // DISCONNECT by application; the connection stays for the caller to close.
    bool sendDisconnect(SocketParams &sp, LogBase &log);
    // The keep-alive IGNORE when due, then whether bytes can be read at once.
    bool checkIncomingData(SocketParams &sp, LogBase &log);
    bool pollSocketData(SocketParams &sp, LogBase &log);
    // Closes the TCP connection: with the idle time-out as the wait, or at once (within 500 ms).
    bool terminateEndpoint(SocketParams &sp, LogBase &log);
    void forceSocketClose(LogBase &log);
    ChannelPool &channels() { return m_channels; }

    // ----- user authentication (SshUserAuth.cpp) -----
    // Reason codes: 1 transport, 2 key unusable, 3 no usable method, 4
    // unexpected reply, 5 refused, 7 password change asked for.
    bool sshAuthenticatePw(XString &user, XString &password, int &reason, SocketParams &sp, LogBase &log,
                           bool &passwordChangeAsked);
    bool sshAuthenticatePk(XString &user, const char *password, _zdPublicKey &key, int &reason, SocketParams &sp,
                           LogBase &log);
    static bool parsePasswordChange(const StringBuffer &text, StringBuffer &oldPw, StringBuffer &newPw);
    // The caller-driven keyboard-interactive exchange (SshKeyboardAuth.cpp): xml
    // receives an <infoRequest> to answer, <success>...</success> or <error>...</error>.
    bool startKeyboardAuth(XString &user, XString &xml, SocketParams &sp, LogBase &log);
    // One plain text answer, or an XML text whose root holds response1, response2, ...
    bool continueKeyboardAuth(XString &responses, XString &xml, SocketParams &sp, LogBase &log);
    static bool infoRequestToXml(const DataBuffer &payload, StringBuffer &xml, uint32_t &numPrompts, LogBase &log);
    // One keyboard-interactive round: the responses sent, the reply read;
    // prompts receives the next request's prompts (done false), or done is set.
    bool sshKeyboardInteractive(const ExtPtrArray &responses, SocketParams &sp, LogBase &log, ExtPtrArray &prompts,
                                bool &done, bool &passwordChangeAsked);

    // ----- message parsers (SshMessageParsers.cpp) -----
    // Each reads from offset 0, checks the type byte and logs the step that failed.
    static bool isSshChannelMessage(uint32_t type);
    // The first byte; 999999 for an empty payload.
    static uint32_t sshMessageType(const DataBuffer &payload);
    static bool parseBanner(const DataBuffer &payload, XString &message, XString &language, LogBase &log);
    static bool parseGlobalRequest(const DataBuffer &payload, XString &name, bool &wantReply, LogBase &log);
    // Prompts as new StringBuffer items; passwordChange when an expired or new password is asked for.
    static bool parseUserAuthInfoRequest(const DataBuffer &payload, ExtPtrArray &prompts, LogBase &log,
                                         bool &passwordChange);
    // The methods that can continue, as new XString items.
    static bool parseUserAuthFailure(const DataBuffer &payload, ExtPtrArray &methods, bool &partialSuccess,
                                     LogBase &log);
    // The recipient channel of a channel message (91..100), else -1.
    static int32_t getChannelNumber(const DataBuffer &payload);
    // The data appended to dest (length: the bytes this message brought), or with lengthOnly its length field alone.
    static bool parseChannelData(const DataBuffer &payload, int32_t &channelNum, uint32_t &length, bool lengthOnly,
                                 DataBuffer &dest, LogBase &log);
    static bool parseExtendedData(const DataBuffer &payload, int32_t &channelNum, uint32_t &dataType,
                                  uint32_t &length, bool lengthOnly, DataBuffer &dest, LogBase &log);
    static bool parseChannelDataLength(const DataBuffer &payload, int32_t &channelNum, uint32_t &length,
                                       LogBase &log);
    static bool parseChannelRequest(const DataBuffer &payload, int32_t &channelNum, StringBuffer &requestType,
                                    bool &wantReply);
    static bool parseExitStatus(const DataBuffer &payload, int32_t &channelNum, StringBuffer &requestType,
                                uint32_t &exitStatus);
    // Signal name, core-dumped flag and error message into the channel.
    static bool parseExitSignal(const DataBuffer &payload, SshChannel &channel, LogBase &log);
    static bool parseDisconnect(const DataBuffer &payload, uint32_t &reasonCode, StringBuffer &description,
                                LogBase &log);
    // EXT_INFO (RFC 8308): the names of "server-sig-algs", when the message has it.
    static bool parseExtInfo(const DataBuffer &payload, bool &hasSigAlgs, std::vector<std::string> &sigAlgs,
                             LogBase &log);
    static bool parseChannelOpenFailure(const DataBuffer &payload, uint32_t &reasonCode, StringBuffer &description,
                                        LogBase &log);
    // Server channel, initial window and maximum packet size into the channel.
    static bool parseChannelOpenConfirmation(const DataBuffer &payload, SshChannel &channel, LogBase &log);

    // ----- host key (SshHostKeyVerify.cpp) -----
    bool verifyHostKey(LogBase &log);

    // ----- properties and trace (SshTransport.cpp) -----
    bool getStringProp(const char *name, StringBuffer &out);
    bool setStringProp(const char *name, const char *value);
    // Case is ignored for the server version only.
    bool stringPropContains(const char *name, const char *text);
    bool isWinSshdServer();
    bool isWeOnlyDoServer();
    void trace(const char *prefix, const char *name, const char *text);
    void traceNumber(const char *text, uint32_t number, const char *text2);
    static void sshMsgTypeName(uint32_t type, StringBuffer &out);
    bool ensurePrngSeeded(LogBase &log);
    void getIncomingAlgorithms(StringBuffer &cipher, StringBuffer &mac, StringBuffer &compression);

    // ----- the TCP connection (SshTransportSocket.cpp) -----
    bool getPeerName(StringBuffer &ip, int32_t &port);
    bool getSockName(StringBuffer &ip, int32_t &port, LogBase &log);
    // The address text the socket connected to; empty without a socket.
    void getRemoteIpAddress(StringBuffer &out);
    bool isConnected(LogBase &log);
    bool isSocketInvalid();
    bool socketExists(LogBase &log);
    // Made when missing.
    ZandrelSocket *getSocket();
    int getSocketHandle();
    bool addToFdSet(ZandrelFdSet &set, int32_t id);
    bool isSetInFdSet(ZandrelFdSet &set);
    bool waitReadableSocket(uint32_t timeoutMs, SocketParams &sp, LogBase &log);
    bool waitWriteableSocket(uint32_t timeoutMs, bool poll, bool forConnect, SocketParams &sp, LogBase &log);
    void setTcpNoDelay(bool on, LogBase &log);
    bool setKeepAlive(bool on, LogBase &log);
    void setRecvBufSize(uint32_t bytes, LogBase &log);
    void setSendBufSize(uint32_t bytes, LogBase &log);
    void setRecvThrottle(int32_t bytesPerSec);
    void setSendThrottle(int32_t bytesPerSec);
    void logSocketOptions(LogBase &log);
    void setPerfEvents(bool on);
    void resetPerfMon(bool receiving, LogBase &log);
    void beginPerfChunk(bool receiving, LogBase &log);
    void endPerfChunk(bool receiving, ProgressMonitor *pm, LogBase &log);
    void forcePerfUpdate(bool receiving, ProgressMonitor *pm, LogBase &log);

    // ----- settings -----
    void setHostname(const char *host) { m_hostname.setString(host); }
    void setPort(uint32_t port) { m_port = port; }
    void setIdleTimeoutMs(uint32_t ms) { m_idleTimeoutMs = ms; }
    void setKeepMessageTrace(bool on) { m_keepMessageTrace = on; }
    bool keepsMessageTrace() const { return m_keepMessageTrace; }
    void setKeepAliveIntervalMs(uint32_t ms) { m_keepAliveIntervalMs = ms; }
    void setReadTimeoutMs(uint32_t ms) { m_readTimeoutMs = ms; }
    // Offer zlib before "none", so that a server that has it compresses.
    void setCompressionPreferred(bool on) { m_compressionPreferred = on; }
    SshHostKeyPolicy &hostKeyPolicy() { return m_hostKeyPolicy; }

    // ----- what the exchange found -----
    const StringBuffer &serverVersion() const { return m_serverVersion; }
    const DataBuffer &sessionId() const { return m_sessionId; }
    const DataBuffer &hostKeyBlob() const { return m_hostKey; }
    uint32_t kexAlgorithm() const { return m_kexAlgorithm; }
    uint32_t hostKeyAlgorithm() const { return m_hostKeyAlgorithm; }
    // The server offered the strict key exchange in its first KEXINIT, and we keep to it.
    bool strictKex() const { return m_strictKex; }
    // EXT_INFO arrived with "server-sig-algs".
    bool hasServerSigAlgs() const { return m_hasServerSigAlgs; }
    const SshPacketSealer &outgoing() const { return m_out; }
    const SshPacketOpener &incoming() const { return m_in; }
    bool decompressPayload(const unsigned char *bytes, uint32_t count, DataBuffer &payload, LogBase &log)
    {
        CritSecExitor lock(this);
        return m_in.decompressPayload(bytes, count, payload, log);
    }
    bool decompressPacketPayload(const DataBuffer &packetBody, DataBuffer &payload, LogBase &log)
    {
        CritSecExitor lock(this);
        return m_in.decompressPacketPayload(packetBody, payload, log);
    }
    bool decryptPacketRemainder(const DataBuffer &received, DataBuffer &out, LogBase &log)
    {
        CritSecExitor lock(this);
        return m_in.decryptPacketRemainder(received, out, log);
    }
    bool oldStyleGexRequest() const { return m_oldStyleGexRequest; }
    void getMessageTrace(StringBuffer &out);
    TlsEndpoint &endpoint() { return m_endpoint; }

private:
    SshTransport();

    // SshTransportConnect.cpp
    bool connectRoad(_clsTcp &settings, ZandrelSocket &sock, SocketParams &sp, LogBase &log);
    bool readVersionLine(DataBuffer &line, uint32_t &skipped, SocketParams &sp, LogBase &log);
    bool checkServerVersion(LogBase &log);
    // Reads until a packet that is not empty, IGNORE or DEBUG.
    bool readSkippingIgnore(DataBuffer &payload, const char *tag, const char *error, SocketParams &sp,
                            LogBase &log);
    // Ends a failed exchange: DISCONNECT with the reason, the connection closed.
    bool failExchange(uint32_t reason, const char *description, SocketParams &sp, LogBase &log);

    // SshMessageReading.cpp
    bool handleTransportMessage(uint32_t type, const DataBuffer &payload, SocketParams &sp, LogBase &log);
    bool receiveDisconnect(const DataBuffer &payload, SshReadParams &rp, SocketParams &sp, LogBase &log);
    // Sends what waited while our KEXINIT stood without our NEWKEYS.
    bool flushHeldBack(SocketParams &sp, LogBase &log);

    // SshChannelMessages.cpp
    bool receiveChannelData(SshChannel &c, int32_t channelNum, DataBuffer &payload, bool extended,
                            SshReadParams &rp, SocketParams &sp, LogBase &log);
    bool handleChannelRequest(SshChannel &c, int32_t channelNum, const DataBuffer &payload, SshReadParams &rp,
                              SocketParams &sp, LogBase &log);
    // "TRAN< " head, the pair channel=channelNum, the items and CR LF.
    void traceChannelMessage(const char *head, int32_t channelNum, const StringBuffer &items);

    // SshChannelData.cpp
    bool sendWindowAdjust(SshChannel &c, SocketParams &sp, LogBase &log);
    bool checkSendIgnore(SocketParams &sp, LogBase &log);
    bool lookForIncomingMessages(SshReadParams &rp, SocketParams &sp, LogBase &log);
    bool readUntilRcvWindowAdjust(SshChannel &c, SshReadParams &rp, SocketParams &sp, LogBase &log);
    SshChannel *checkoutSendChannel(int32_t n, LogBase &log);
    bool sendDataPacket(SshChannel &c, const unsigned char *bytes, uint32_t chunk, uint32_t total,
                        uint32_t &packetSize, SocketParams &sp, LogBase &log);
    bool sendEofOrClose(int32_t n, bool close, bool missingResult, SocketParams &sp, LogBase &log);
    bool sendChannelMessage(unsigned char type, SshChannel &c, const char *name, SocketParams &sp, LogBase &log);

    // SshUserAuth.cpp
    bool requestUserAuthService(SocketParams &sp, LogBase &log);
    bool readAuthReply(SshReadParams &rp, const char *error, SocketParams &sp, LogBase &log);
    void userAuthNonSuccess(const DataBuffer &payload, LogBase &log);
    bool keyboardInteractiveAuth(XString &user, const StringBuffer &oldPw, const StringBuffer &newPw, bool change,
                                 int &reason, SshReadParams &rp, SocketParams &sp, LogBase &log, bool &changeAsked);
    void authSucceeded();
    // The signature algorithms to try for the key, best first.
    std::vector<std::string> userKeyAlgorithms(_zdPublicKey &key) const;
    bool chooseUserKeyAlgorithm(XString &user, _zdPublicKey &key, const DataBuffer &blob, std::string &alg,
                                int &reason, SocketParams &sp, LogBase &log);
    bool getKeyboardAuthResponse(bool nested, XString &xml, SocketParams &sp, LogBase &log);
    bool sendInfoResponses(const ExtPtrArray &responses, SocketParams &sp, LogBase &log);
    // A secret answer appended as a new StringBuffer.
    static void addResponse(ExtPtrArray &responses, const char *text);

    // SshKexInit.cpp
    bool chooseCipher(uint32_t &id, const std::vector<std::string> &server, LogBase &log);
    bool chooseMac(uint32_t &id, const std::vector<std::string> &server, LogBase &log);
    bool chooseCompression(uint32_t &id, const std::vector<std::string> &server, LogBase &log);
    bool chooseKexAlgorithm(const std::vector<std::string> &server, LogBase &log);
    bool choose_hostkey_algorithm(const std::vector<std::string> &server, LogBase &log);

    // SshKeyExchange.cpp
    bool sendDhInit(uint32_t type, uint32_t numBits, const char *name, SocketParams &sp, LogBase &log);
    bool sendEcDhInit(SocketParams &sp, LogBase &log);
    bool sendCurve25519Init(SocketParams &sp, LogBase &log);
    bool requestGexGroup(uint32_t pbits, SocketParams &sp, LogBase &log);
    // The method's first message (after the group request for group exchange); sizes and reply type noted.
    bool startKexMethod(SocketParams &sp, LogBase &log);
    bool acceptGexGroup(const DataBuffer &group, uint32_t numBits, SocketParams &sp, LogBase &log);
    bool acceptKexReply(const DataBuffer &reply, SocketParams &sp, LogBase &log);
    bool readKexMessage(uint32_t expected, DataBuffer &msg, const char *tag, const char *error,
                        const char *unexpected, SocketParams &sp, LogBase &log);
    bool sendNewKeys(const char *info, SocketParams &sp, LogBase &log);
    // The server's NEWKEYS: the new keys installed (a failure closes the connection), held messages sent.
    bool newKeysInForce(SocketParams &sp, LogBase &log);
    // SshRekey.cpp
    bool dispatchRekey(uint32_t type, const DataBuffer &payload, bool &endsRead, SshReadParams &rp, SocketParams &sp,
                       LogBase &log);
    bool rekeyOutOfTurn(const char *error, SocketParams &sp, LogBase &log);
    bool parseKexReply(const DataBuffer &reply, LogBase &log);
    // The shared secret as the mpint that H and the key derivation take.
    void packSharedSecret(DataBuffer &out) const;
    void hashOf(const DataBuffer &data, DataBuffer &out) const;

    // The message trace
    _tsStringBuffer m_messageTrace;
    bool m_keepMessageTrace = false;

    // Server quirks and offered lists
    bool m_oldStyleGexRequest = true;
    bool m_isRekey = false;
    bool m_preferRsaHostKeyAlgorithm = false;
    bool m_fsecureHmacBug = false;
    bool m_compressionAllowed = true;
    bool m_compressionPreferred = false;
    bool m_ctrCiphersFirst = true;
    std::vector<std::string> m_kexAlgorithms;
    std::vector<std::string> m_cipherAlgorithms;
    std::vector<std::string> m_hostKeyAlgorithms;
    std::vector<std::string> m_compressionAlgorithms;

    // The connection
    TlsEndpoint m_endpoint;
    ChannelPool m_channels;
    uint32_t m_packetsSinceWindowCheck = 0;
    uint32_t m_lastSendTick = 0;
    uint32_t m_keepAliveIntervalMs = 0;
    uint32_t m_readTimeoutMs = 30000;
    // From our KEXINIT to our NEWKEYS only transport and key-exchange messages go out.
    bool m_holdBack = false;
    // Our NEWKEYS is out and the server's awaited: nothing at all goes out.
    bool m_newKeysSent = false;
    // 0 while a re-key the client started runs: its KEXINIT is out already.
    bool m_kexInitToSend = true;
    // A re-key's group request awaits its group.
    bool m_gexRequestPending = false;
    enum class RekeyStep { None, GexGroup, Reply, NewKeys };
    RekeyStep m_rekeyStep = RekeyStep::None;
    // Sizes and reply type of the running key exchange.
    uint32_t m_kexNumBits = 0, m_kexPbits = 0, m_kexReplyType = 31;
    std::vector<DataBuffer *> m_heldBack;
    uint32_t m_port = 22;
    StringBuffer m_hostname;
    uint32_t m_idleTimeoutMs = 30000;

    // The packet layer of both directions
    SshPacketSealer m_out;
    SshPacketOpener m_in;
    DataBuffer m_wire;
    DataBuffer m_remainder;
    // Data packets of a send, and the bytes a close reads and drops.
    DataBuffer m_channelScratch;

    // Identification and KEXINITs
    StringBuffer m_serverVersion;
    StringBuffer m_clientVersion;
    DataBuffer m_clientKexInit;
    DataBuffer m_serverKexInit;
    XString m_authBanner;
    XString m_forcedCipherList;

    // The key exchange
    DataBuffer m_hostKey;
    DataBuffer m_sigH;
    ZandrelBignum m_dhServerValue;
    StringBuffer m_hostKeyFingerprint;
    DataBuffer m_exchangeHash;
    DataBuffer m_sessionId;
    // zlib@openssh.com runs from USERAUTH_SUCCESS on.
    bool m_authenticated = false;
    // kex-strict (OpenSSH): sequence numbers restart at every NEWKEYS and the
    // first exchange admits nothing but its own messages.
    bool m_strictKex = false;
    bool m_hasServerSigAlgs = false;
    std::vector<std::string> m_serverSigAlgs;
    uint32_t m_kexAlgorithm = kSshKexGroup1;
    uint32_t m_kexHash = kSshKexHashSha1;
    uint32_t m_hostKeyAlgorithm = kSshHostKeyRsa;
    uint32_t m_nextInCipher = 0, m_nextOutCipher = 0, m_nextInMac = 0, m_nextOutMac = 0;
    uint32_t m_nextInCompression = 0, m_nextOutCompression = 0;
    DataBuffer m_keyA, m_keyB, m_keyC, m_keyD, m_keyE, m_keyF;
    ZandrelDh m_dh;
    unsigned char m_x25519Private[32] = {};
    unsigned char m_x25519Public[32] = {};
    unsigned char m_x25519ServerPublic[32] = {};
    unsigned char m_x25519Secret[32] = {};
    _zdEccKey m_ecdhKey;
    DataBuffer m_ecdhClientPublic;
    DataBuffer m_ecdhServerPublic;
    DataBuffer m_ecdhSecret;
    _zdPrngFortuna m_prng;
    SshHostKeyPolicy m_hostKeyPolicy;

    StringBuffer m_disconnectReason;
};
