// Channel records and the channel pool.
#include "net/ssh/SshChannel.h"

#include <cstdio>
#include <new>

#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"

// Owns the channels of a connection and tracks who is using them. The pool keeps an open and a
// closed list under its own lock; a checkout raises a channel's count, and the holder gives it
// back through returnSshChannel or an SshChannelReturn. checkMoveClosed moves channels whose peer
// sent CLOSE out of the open list and deletes finished ones once their count is zero. Returning a
// channel only lowers the count, so deletion waits for a later pass over the lists. Number -1
// stands for no channel in the lookups.
std::atomic<int32_t> SshChannel::nextClientChannelNum{100};

// Zeroing the tag makes assertValid refuse the object from here on, and both pickup buffers are
// cleared because they may still hold received data.
SshChannel::~SshChannel()
{
    m_tag = 0;
    clientChannelNum = -1;
    serverChannelNum = static_cast<uint32_t>(-1);
    dataPickup.secureClear();
    exDataPickup.secureClear();
}

// Gives null when memory runs out. The new channel has client number 0 and belongs to the caller
// until a pool takes it.
SshChannel *SshChannel::createNew() { return new (std::nothrow) SshChannel(); }


void SshChannel::sshChannelInfo(LogBase &log) const
{
    LogContextExitor ctx(log, "sshChannelInfo");
    log.logDataLong("clientChannelNum", clientChannelNum);
    log.logDataUint32("serverChannelNum", serverChannelNum);
    log.logDataSb("channelType", channelType);
    log.logDataUint32("clientWinSize", clientWinSize);
    log.logDataUint32("serverWinSize", serverWinSize);
    log.logDataUint32("dataPickupSize", dataPickup.getSize());
    log.logDataUint32("exDataPickupSize", exDataPickup.getSize());
    const struct {
        const char *tag;
        bool value;
    } flags[] = {{"receivedEof", receivedEof},       {"receivedClose", receivedClose},
                 {"sentClose", sentClose},           {"disconnected", disconnected},
                 {"receivedExitStatus", receivedExitStatus}, {"receivedExitSignal", receivedExitSignal}};
    for (const auto &f : flags)
        log.logDataLong(f.tag, f.value ? 1 : 0);
    // Logged only once received, since the default of 0 would read like a reported exit status.
    if (receivedExitStatus)
        log.logDataUint32("m_exitStatus", exitStatus);
}

// One sign from the peer or a dropped connection is enough; having sent our own EOF or CLOSE does
// not count.
bool SshChannel::isChannelDone() const
{
    return receivedClose || receivedEof || receivedExitSignal || receivedExitStatus || disconnected;
}

bool SshChannel::assertValid() const
{
    if (m_tag == kTag)
        return true;
    Psdk::corruptObjectHook(0);
    return false;
}

void SshChannelInfo::setFromChannel(const SshChannel &c)
{
    clientChannelNum = static_cast<uint32_t>(c.clientChannelNum);
    clientMaxPacketSize = c.clientMaxPacketSize;
    serverChannelNum = c.serverChannelNum;
    serverMaxPacketSize = c.serverMaxPacketSize;
    serverInitialWindowSize = c.serverInitialWindowSize;
    clientWinSize = c.clientWinSize;
    serverWinSize = c.serverWinSize;
    // Copies the shared flag base in one assignment, so a flag added to SshChannelEndFlags reaches
    // the snapshot without a change here.
    static_cast<SshChannelEndFlags &>(*this) = c;
}

// Deletes channels whatever their checkout count, so no holder may use or return one after the
// pool is gone.
ChannelPool::~ChannelPool()
{
    CritSecExitor lock(this);
    for (SshChannel *c : m_open)
        delete c;
    for (SshChannel *c : m_closed)
        delete c;
}

// The pool owns the channel from here on. Inserting does not count as a checkout.
void ChannelPool::insertOpenChannel(SshChannel *channel)
{
    CritSecExitor lock(this);
    if (channel)
        m_open.push_back(channel);
}

// Searches from the newest entry back, so if two channels shared a number the later one would win.
// The callers hold the lock. A bad tag is reported to the hook but does not end the search.
SshChannel *ChannelPool::findChannelInList(const std::vector<SshChannel *> &list, int32_t n)
{
    if (n == -1)
        return nullptr;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (!*it)
            continue;
        (*it)->assertValid();
        if ((*it)->clientChannelNum == n)
            return *it;
    }
    return nullptr;
}

// A non-null result must be given back once, or its count never returns to zero and the list
// passes keep the channel.
SshChannel *ChannelPool::checkoutChannel(int32_t n)
{
    CritSecExitor lock(this);
    SshChannel *c = findChannelInList(m_open, n);
    if (!c)
        c = findChannelInList(m_closed, n);
    if (c)
        ++c->checkoutCount;
    return c;
}

SshChannel *ChannelPool::checkoutOpenChannel(int32_t n)
{
    CritSecExitor lock(this);
    SshChannel *c = findChannelInList(m_open, n);
    if (c)
        ++c->checkoutCount;
    return c;
}

SshChannel *ChannelPool::checkoutConnectedChannel(int32_t n)
{
    CritSecExitor lock(this);
    SshChannel *c = findChannelInList(m_open, n);
    if (!c)
        c = findChannelInList(m_closed, n);
    // Tested before counting, so a null result leaves nothing to return.
    if (!c || c->disconnected)
        return nullptr;
    ++c->checkoutCount;
    return c;
}

// Indexes shift when checkMoveClosed erases entries, so an index names a channel only until the
// lists change. Past the end the result is null.
SshChannel *ChannelPool::checkoutOpenChannelByIndex(uint32_t i)
{
    CritSecExitor lock(this);
    SshChannel *c = i < m_open.size() ? m_open[i] : nullptr;
    if (c)
        ++c->checkoutCount;
    return c;
}

void ChannelPool::returnSshChannel(SshChannel *channel)
{
    CritSecExitor lock(this);
    // The test for zero keeps the unsigned count from wrapping to 4294967295, which would block
    // deletion.
    if (channel && channel->checkoutCount > 0)
        --channel->checkoutCount;
}

// Expects the caller to hold the lock, as releaseChannel does. Besides channel n it sweeps out
// others that were marked for deletion and have since been returned.
bool ChannelPool::removeClosedChannel(int32_t n)
{
    if (n == -1 || m_closed.empty())
        return false;
    bool found = false;
    // Walking backwards lets an erase at i shift only entries already visited.
    for (size_t i = m_closed.size(); i-- > 0;) {
        SshChannel *c = m_closed[i];
        if (c->clientChannelNum == n) {
            found = true;
            if (c->checkoutCount == 0) {
                delete c;
                m_closed.erase(m_closed.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                // Still held, so it is only marked; a later pass deletes it after the holder
                // returns it.
                c->deleteWhenReturned = true;
            }
        } else if (c->deleteWhenReturned && c->checkoutCount == 0) {
            delete c;
            m_closed.erase(m_closed.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return found;
}

// An open channel is only marked and stays usable until the peer's CLOSE lets checkMoveClosed take
// it. The result tells whether either list had the number.
bool ChannelPool::releaseChannel(int32_t n)
{
    CritSecExitor lock(this);
    if (n == -1)
        return false;
    bool marked = false;
    for (SshChannel *c : m_open) {
        if (c->clientChannelNum == n) {
            c->markedForRelease = true;
            marked = true;
        }
    }
    // removeClosedChannel stands first because || would skip it if marked were already true.
    return removeClosedChannel(n) || marked;
}

// Works in two passes, and the second also sees channels the first has just moved. A channel with
// both CLOSE flags set and a count of 1 goes to the closed list and gets deleteWhenReturned; the
// first call after its return deletes it.
void ChannelPool::checkMoveClosed()
{
    CritSecExitor lock(this);
    for (size_t i = m_open.size(); i-- > 0;) {
        SshChannel *c = m_open[i];
        if (c && !c->receivedClose)
            continue;
        m_open.erase(m_open.begin() + static_cast<std::ptrdiff_t>(i));
        if (!c)
            continue;
        // With no release and no CLOSE sent, the channel moves to the closed list instead, where
        // checkoutChannel can still find it by number.
        if (c->checkoutCount == 0 && (c->markedForRelease || c->sentClose))
            delete c;
        else
            m_closed.push_back(c);
    }
    for (size_t i = m_closed.size(); i-- > 0;) {
        SshChannel *c = m_closed[i];
        if (!c || (c->receivedClose && c->sentClose && c->checkoutCount == 0)) {
            delete c;
            m_closed.erase(m_closed.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (c->receivedClose && c->sentClose) {
            c->deleteWhenReturned = true;
        }
    }
}

uint32_t ChannelPool::numOpenChannels()
{
    CritSecExitor lock(this);
    return static_cast<uint32_t>(m_open.size());
}

// Takes the lock again inside checkoutOpenChannel and returnSshChannel, so the lock must allow
// re-entry by its own thread. When the channel is not open, info is left untouched.
bool ChannelPool::getOpenChannelInfo(int32_t n, SshChannelInfo &info)
{
    CritSecExitor lock(this);
    SshChannel *c = checkoutOpenChannel(n);
    if (!c)
        return false;
    info.setFromChannel(*c);
    returnSshChannel(c);
    return true;
}

// List order decides, not the order of nums: with 100 before 101 in the closed list, nums {101,
// 100} gives 100. The channel is not checked out, and found is unchanged on false.
bool ChannelPool::findClosedChannelNum(const std::vector<int32_t> &nums, int32_t &found)
{
    for (const std::vector<SshChannel *> *list : {&m_closed, &m_open}) {
        for (const SshChannel *c : *list) {
            if (!c || !c->receivedClose)
                continue;
            for (int32_t n : nums) {
                if (n == c->clientChannelNum) {
                    found = n;
                    return true;
                }
            }
        }
    }
    return false;
}

// Ownership passes to dest, which receives the open channels first, each list newest first.
// Checkout counts are kept, so holders can still return their channels while these objects live.
void ChannelPool::moveAllToDisconnected(std::vector<SshChannel *> &dest)
{
    CritSecExitor lock(this);
    for (std::vector<SshChannel *> *list : {&m_open, &m_closed}) {
        for (auto it = list->rbegin(); it != list->rend(); ++it) {
            if (!*it)
                continue;
            (*it)->disconnected = true;
            dest.push_back(*it);
        }
        list->clear();
    }
}

void ChannelPool::logChannelList(const char *name, const std::vector<SshChannel *> &list, LogBase &log)
{
    LogContextExitor ctx(log, name);
    log.logDataUint32("numChannels", static_cast<uint32_t>(list.size()));
    for (const SshChannel *c : list) {
        if (!c)
            continue;
        char line[120];
        // Fits the buffer: with a number of 11 characters and one-digit flags the line is 71
        // characters long.
        std::snprintf(line, sizeof line, "%d, eof=%d, closed=%d, sentClose=%d, discon=%d, markedForRelease=%d",
                      c->clientChannelNum, c->receivedEof, c->receivedClose, c->sentClose, c->disconnected,
                      c->markedForRelease);
        log.logData("SshChannel", line);
    }
}

// One lock spans both lists, so a channel being moved is not logged twice or missed.
void ChannelPool::logChannels(LogBase &log)
{
    CritSecExitor lock(this);
    logChannelList("openChannels", m_open, log);
    logChannelList("closedChannels", m_closed, log);
}

// The name is written unescaped as the element name, so it must already be valid XML; toXml passes
// fixed words.
void ChannelPool::channelListToXml(const char *name, const std::vector<SshChannel *> &list, StringBuffer &out)
{
    char piece[200];
    // The tag is left open here, because an empty list ends it with " />" and needs no closing
    // element.
    std::snprintf(piece, sizeof piece, "<%s count=\"%u\"", name, static_cast<unsigned>(list.size()));
    out.append(piece);
    if (list.empty()) {
        out.append(" />");
        return;
    }
    out.append(">");
    for (const SshChannel *c : list) {
        if (!c)
            continue;
        std::snprintf(piece, sizeof piece,
                      "<channel num=\"%d\" receivedEof=\"%d\" receivedClose=\"%d\" sentEof=\"%d\" sentClose=\"%d\" "
                      "receivedExitStatus=\"%d\" exitStatus=\"%u\"",
                      c->clientChannelNum, c->receivedEof, c->receivedClose, c->sentEof, c->sentClose,
                      c->receivedExitStatus, c->exitStatus);
        out.append(piece);
        char sizes[120];
        const int sizesLen = std::snprintf(sizes, sizeof sizes,
                                           " svrChannelNum=\"%u\" clientMaxPacketSize=\"%u\" serverMaxPacketSize=\"%u\" "
                                           "clientWinSize=\"%u\" serverWinSize=\"%u\"",
                                           c->serverChannelNum, c->clientMaxPacketSize, c->serverMaxPacketSize,
                                           c->clientWinSize, c->serverWinSize);
        // An overlong type is cut so that this piece stays within 199 bytes;
        // it is cut before escaping so that the element stays well formed.
        const uint32_t room = 199 - static_cast<uint32_t>(sizesLen) - 15;
        StringBuffer type;
        type.appendN(c->channelType.getString(),
                     c->channelType.getSize() < room ? c->channelType.getSize() : room);
        type.encodeXmlEntities();
        out.append(" channelType=\"");
        out.appendSb(type);
        out.append("\"");
        out.append(sizes);
        // The pickup attributes appear only when data is waiting, so a reader must take a missing
        // one as zero.
        if (!c->dataPickup.isEmpty()) {
            std::snprintf(piece, sizeof piece, " dataPickupSz=\"%u\"", c->dataPickup.getSize());
            out.append(piece);
        }
        if (!c->exDataPickup.isEmpty()) {
            std::snprintf(piece, sizeof piece, " exDataPickupSz=\"%u\"", c->exDataPickup.getSize());
            out.append(piece);
        }
        out.append(" />");
    }
    out.append("</");
    out.append(name);
    out.append(">");
}

// Appends two sibling elements with no common root, so a caller wanting a whole document has to
// wrap them.
void ChannelPool::toXml(StringBuffer &out)
{
    CritSecExitor lock(this);
    channelListToXml("openChannels", m_open, out);
    channelListToXml("closedChannels", m_closed, out);
}
