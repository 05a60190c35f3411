// Channel records and the channel pool.
#include "net/ssh/SshChannel.h"

#include <new>

std::atomic<int32_t> SshChannel::s_nextClientChannelNum{100};

SshChannel::~SshChannel()
{
    clientChannelNum = -1;
    dataPickup.secureClear();
    exDataPickup.secureClear();
}

SshChannel *SshChannel::createNew() { return new (std::nothrow) SshChannel(); }

int32_t SshChannel::takeClientChannelNum() { return s_nextClientChannelNum.fetch_add(1); }

ChannelPool::~ChannelPool()
{
    CritSecExitor lock(this);
    for (SshChannel *c : m_open)
        delete c;
    for (SshChannel *c : m_closed)
        delete c;
}

void ChannelPool::insertOpenChannel(SshChannel *channel)
{
    CritSecExitor lock(this);
    if (channel)
        m_open.push_back(channel);
}

SshChannel *ChannelPool::findChannelInList(const std::vector<SshChannel *> &list, int32_t n)
{
    if (n == -1)
        return nullptr;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (*it && (*it)->clientChannelNum == n)
            return *it;
    return nullptr;
}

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

void ChannelPool::returnSshChannel(SshChannel *channel)
{
    CritSecExitor lock(this);
    if (channel && channel->checkoutCount > 0)
        --channel->checkoutCount;
}

bool ChannelPool::removeClosedChannel(int32_t n)
{
    if (n == -1 || m_closed.empty())
        return false;
    bool found = false;
    for (size_t i = m_closed.size(); i-- > 0;) {
        SshChannel *c = m_closed[i];
        if (c->clientChannelNum == n) {
            found = true;
            if (c->checkoutCount == 0) {
                delete c;
                m_closed.erase(m_closed.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                c->deleteWhenReturned = true;
            }
        } else if (c->deleteWhenReturned && c->checkoutCount == 0) {
            delete c;
            m_closed.erase(m_closed.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return found;
}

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
    return removeClosedChannel(n) || marked;
}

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
