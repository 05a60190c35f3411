#include "net/socket/SocketBusy.h"

namespace SocketBusy {

namespace {
thread_local const ZandrelSocket *t_inside[2] = {nullptr, nullptr};
} // namespace

Scope::Scope(const ZandrelSocket &sock, std::atomic<bool> &flag, Direction dir)
    : m_flag(flag), m_dir(dir), m_saved(t_inside[dir]), m_won(!flag.exchange(true))
{
    if (m_won)
        t_inside[dir] = &sock;
}

Scope::~Scope()
{
    if (!m_won)
        return;
    t_inside[m_dir] = m_saved;
    m_flag.store(false);
}

bool othersBusy(const ZandrelSocket &sock, const std::atomic<bool> &sending, const std::atomic<bool> &receiving)
{
    return (sending.load() && t_inside[Send] != &sock) ||
           (receiving.load() && t_inside[Receive] != &sock);
}

} // namespace SocketBusy
