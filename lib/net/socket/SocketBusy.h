// Which socket operations the calling thread itself is inside, so that a
// close started from within a send or receive does not wait for itself.
#pragma once

#include <atomic>

class ZandrelSocket;

namespace SocketBusy {

enum Direction { Send, Receive };

// Sets the socket's flag for a scope; refuses (won() false) when another thread holds it.
class Scope {
public:
    Scope(const ZandrelSocket &sock, std::atomic<bool> &flag, Direction dir);
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;
    bool won() const { return m_won; }

private:
    std::atomic<bool> &m_flag;
    Direction m_dir;
    const ZandrelSocket *m_saved;
    bool m_won;
};

// True while a send or receive of another thread is running on the socket.
bool othersBusy(const ZandrelSocket &sock, const std::atomic<bool> &sending, const std::atomic<bool> &receiving);

} // namespace SocketBusy
