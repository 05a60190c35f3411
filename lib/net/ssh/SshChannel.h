// One channel of the connection protocol, the transport's registry of its
// channels with counted check-outs, and the process-wide channel numbers.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/buffers/DataBuffer.h"
#include "core/objects/ZandrelCritSec.h"
#include "core/strings/StringBuffer.h"

class LogBase;

// What each side has said of a channel's end (EOF, CLOSE, the exit) and whether
// the connection dropped; a channel and its snapshot carry the same flags.
struct SshChannelEndFlags {
    bool receivedEof = false;
    bool receivedClose = false;
    bool sentEof = false;
    bool sentClose = false;
    bool disconnected = false;
    bool receivedExitStatus = false;
    bool receivedExitSignal = false;
};

class SshChannel : public SshChannelEndFlags {
public:
    static constexpr uint32_t kDefaultWindow = 0x200000;
    static constexpr uint32_t kAdjustThreshold = 0x20000;

    SshChannel() = default;
    virtual ~SshChannel();
    static SshChannel *createNew();
    // The next client channel number, shared by every transport of the process.
    static std::atomic<int32_t> nextClientChannelNum;
    void sshChannelInfo(LogBase &log) const;
    bool isChannelDone() const;
    // A wrong tag goes to the corrupt-object hook.
    bool assertValid() const;

    uint32_t checkoutCount = 0;
    bool deleteWhenReturned = false;
    bool markedForRelease = false;
    uint32_t channelKind = 0;
    StringBuffer channelType;
    int32_t clientChannelNum = 0;
    uint32_t clientInitialWindowSize = kDefaultWindow;
    uint32_t clientMaxPacketSize = 0x8000;
    uint32_t serverChannelNum = 0;
    uint32_t serverInitialWindowSize = 0;
    uint32_t serverMaxPacketSize = 0;
    uint32_t clientWinSize = kDefaultWindow;
    uint32_t serverWinSize = 0;
    DataBuffer dataPickup;
    DataBuffer exDataPickup;
    uint32_t exitStatus = 0;
    StringBuffer exitSignalName;
    bool coreDumped = false;
    StringBuffer exitErrorMessage;
    StringBuffer x11OriginatorAddress;
    uint32_t x11OriginatorPort = 0;
    StringBuffer directTcpHost;
    uint32_t directTcpPort = 0;

private:
    static constexpr uint32_t kTag = 0xA611CBBC;
    uint32_t m_tag = kTag;
};

// A value snapshot of a channel's numbers, sizes and flags.
class SshChannelInfo : public SshChannelEndFlags {
public:
    virtual ~SshChannelInfo() = default;
    void setFromChannel(const SshChannel &channel);

    uint32_t clientChannelNum = 0;
    uint32_t clientMaxPacketSize = 0x8000;
    uint32_t serverChannelNum = 0;
    uint32_t serverMaxPacketSize = 0;
    uint32_t serverInitialWindowSize = 0;
    uint32_t clientWinSize = SshChannel::kDefaultWindow;
    uint32_t serverWinSize = 0;
};

class ChannelPool : public ZandrelCritSec {
public:
    ChannelPool() = default;
    ~ChannelPool() override;
    ChannelPool(const ChannelPool &) = delete;
    ChannelPool &operator=(const ChannelPool &) = delete;

    void insertOpenChannel(SshChannel *channel);
    // Open list first, then the closed list; a found channel is counted.
    SshChannel *checkoutChannel(int32_t n);
    SshChannel *checkoutOpenChannel(int32_t n);
    // As checkoutChannel, but a channel the first holding list marks
    // disconnected gives null and is not counted.
    SshChannel *checkoutConnectedChannel(int32_t n);
    SshChannel *checkoutOpenChannelByIndex(uint32_t i);
    void returnSshChannel(SshChannel *channel);
    bool releaseChannel(int32_t n);
    // Moves channels the peer closed to the closed list and deletes the
    // finished ones nobody holds.
    void checkMoveClosed();
    uint32_t numOpenChannels();
    bool getOpenChannelInfo(int32_t n, SshChannelInfo &info);
    // The first channel, closed list then open list, that received CLOSE and
    // whose number is in nums.
    bool findClosedChannelNum(const std::vector<int32_t> &nums, int32_t &found);
    // Hands every channel, marked disconnected, to dest; the pool keeps none.
    void moveAllToDisconnected(std::vector<SshChannel *> &dest);
    void logChannels(LogBase &log);
    void toXml(StringBuffer &out);

private:
    static SshChannel *findChannelInList(const std::vector<SshChannel *> &list, int32_t n);
    static void logChannelList(const char *name, const std::vector<SshChannel *> &list, LogBase &log);
    static void channelListToXml(const char *name, const std::vector<SshChannel *> &list, StringBuffer &out);
    bool removeClosedChannel(int32_t n);

    std::vector<SshChannel *> m_open;
    std::vector<SshChannel *> m_closed;
};

// Gives a checked-out channel back on every return path.
class SshChannelReturn {
public:
    SshChannelReturn(ChannelPool &pool, SshChannel *channel) : m_pool(pool), m_channel(channel) {}
    virtual ~SshChannelReturn() { m_pool.returnSshChannel(m_channel); }
    SshChannelReturn(const SshChannelReturn &) = delete;
    SshChannelReturn &operator=(const SshChannelReturn &) = delete;

private:
    ChannelPool &m_pool;
    SshChannel *m_channel;
};
