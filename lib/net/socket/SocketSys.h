// The system-call edge of the socket layer: Winsock error codes made from
// errno and the resolver's EAI codes at the call, the calling thread's last
// socket error, waits with poll(), and the one millisecond clock every wait
// and rate computation reads (replaceable by tests).
#pragma once

#include <cstdint>

namespace SocketSys {

constexpr int32_t kWouldBlock = 10035;
// ECONNRESET and EPIPE: the peer reset or closed the connection.
constexpr int32_t kConnectionReset = 10054;
constexpr int32_t kInvalidSocket = -1;
// The library's address-family and lookup-flag numbers.
constexpr int32_t kFamilyIpv4 = 2;
constexpr int32_t kFamilyIpv6 = 23;
constexpr int32_t kAiNumericHost = 4;
constexpr int32_t kAiNumericServ = 8;

int32_t fromErrno(int err);
int32_t fromEai(int eai, int err);
// The last socket error of this thread (WSAGetLastError).
int32_t lastError();
void setLastError(int32_t code);
// Records errno of the call that just failed as the thread's last error.
int32_t captureErrno();

int systemFamily(int32_t libFamily);
int32_t libraryFamily(int systemFamily);

// poll() on one descriptor for reading or writing: < 0 error (last error set),
// 0 nothing within ms, > 0 ready. revents receives what poll reported.
int pollOne(int fd, bool forWrite, int ms, short *revents = nullptr);

// The 32-bit millisecond tick; tests may install their own source (null restores the system's).
uint32_t tickCount();
void setTickSource(uint32_t (*source)());

} // namespace SocketSys
