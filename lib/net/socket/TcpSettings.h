// Connection settings of the network API classes: time-outs, socket buffer
// sizes, bandwidth limits, local bind address and IPv6 preference, with the
// SOCKS and HTTP proxy settings as bases.
#pragma once

#include <cstdint>

#include "core/objects/ClsBase.h"
#include "core/strings/StringBuffer.h"
#include "net/socket/HttpProxyClientSettings.h"
#include "net/socket/SocksClientSettings.h"

class _clsTcp : public _clsSocksClient, public _clsHttpProxyClient, public ClsBase {
public:
    // Process-wide buffer defaults that new sockets start from.
    static constexpr int32_t kDefaultSendBufSize = 262144;
    static constexpr int32_t kDefaultRecvBufSize = 4194304;

    _clsTcp() = default;
    ~_clsTcp() override = default;

    virtual void put_SoRcvBuf(int32_t bytes);
    virtual void put_SoSndBuf(int32_t bytes);
    virtual void put_BoolSetting(bool value) { m_boolSetting = value; }
    virtual void setSendThrottle(int32_t bytesPerSec) { m_sendLimit = bytesPerSec; }
    virtual void setRecvThrottle(int32_t bytesPerSec) { m_recvLimit = bytesPerSec; }

    int32_t get_ConnectTimeout() const { return static_cast<int32_t>(static_cast<uint32_t>(m_connectTimeoutMs) / 1000); }
    void put_ConnectTimeout(int32_t seconds) { m_connectTimeoutMs = seconds * 1000; }
    int32_t get_ConnectTimeoutMs() const { return m_connectTimeoutMs; }
    void put_ConnectTimeoutMs(int32_t ms) { m_connectTimeoutMs = ms; }
    int32_t get_SoSndBuf() const { return m_sendBufSize; }
    int32_t get_SoRcvBuf() const { return m_recvBufSize; }
    bool sendBufIsDefault() const { return m_sendBufDefault; }
    bool recvBufIsDefault() const { return m_recvBufDefault; }
    int32_t getSendThrottle() const { return m_sendLimit; }
    int32_t getRecvThrottle() const { return m_recvLimit; }
    bool get_PreferIpv6() const { return m_preferIpv6; }
    void put_PreferIpv6(bool v) { m_preferIpv6 = v; }
    void get_ClientIpAddress(XString &out) { out.setFromUtf8(m_clientIpAddress.getString()); }
    // Trimmed, without the first "http://" and "https://" and without '/'.
    void put_ClientIpAddress(XString &v);
    const StringBuffer &clientIpAddress() const { return m_clientIpAddress; }
    bool get_BoolSetting() const { return m_boolSetting; }
    int32_t get_ConnectFailReason() const { return m_connectFailReason; }
    void setConnectFailReason(int32_t reason) { m_connectFailReason = reason; }
    // The host-key check of SSH tunnels: known-hosts file, expected
    // fingerprint and policy, as the transport's properties of these names take them.
    StringBuffer &sshKnownHostsFile() { return m_sshKnownHostsFile; }
    StringBuffer &sshExpectedHostKey() { return m_sshExpectedHostKey; }
    StringBuffer &sshHostKeyPolicy() { return m_sshHostKeyPolicy; }

private:
    int32_t m_sendBufSize = kDefaultSendBufSize;
    bool m_sendBufDefault = false;
    int32_t m_recvBufSize = kDefaultRecvBufSize;
    bool m_recvBufDefault = false;
    bool m_boolSetting = false;
    StringBuffer m_clientIpAddress;
    int32_t m_connectTimeoutMs = 30000;
    bool m_preferIpv6 = false;
    int32_t m_sendLimit = 0;
    int32_t m_recvLimit = 0;
    int32_t m_connectFailReason = 0;
    StringBuffer m_sshKnownHostsFile;
    StringBuffer m_sshExpectedHostKey;
    StringBuffer m_sshHostKeyPolicy;
};
