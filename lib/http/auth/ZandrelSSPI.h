// The HTTP engine's handle on the security packages: it makes its MsSspi on
// first use and forwards every call to it. One request loop owns one, so a
// security context never outlives the loop.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"

class MsSspi;
class SspiPackageExchange;

class ZandrelSSPI {
public:
    ZandrelSSPI() = default;
    // Takes over an MsSspi made by the caller (one over another function table).
    explicit ZandrelSSPI(MsSspi *sspi) : m_sspi(sspi) {}
    virtual ~ZandrelSSPI();
    ZandrelSSPI(const ZandrelSSPI &) = delete;
    ZandrelSSPI &operator=(const ZandrelSSPI &) = delete;

    // The first token of the package ("NTLM", "Negotiate" or "Kerberos") for
    // the service on host, with explicit credentials or, for an empty user or
    // "default"/"default", the logged-on user's.
    bool sspiBegin(const char *packageName, XString &domain, XString &user, XString &password, const char *host,
                   DataBuffer &token, LogBase &log);
    // The next token from the server's; finished tells the engine to stop answering.
    bool sspiNext(const DataBuffer &tokenIn, DataBuffer &tokenOut, bool &finished, bool &authenticated, LogBase &log);
    bool authenticate(int32_t packageIndex, XString &domain, XString &user, XString &password, const char *host,
                      void *value1, void *value2, LogBase &log);
    int32_t getPackageIndex(const char *name);
    int32_t getNumPackages();
    void getPackageName(XString &out, int32_t index);
    void getPackageComment(XString &out, int32_t index);
    void setExchange(SspiPackageExchange *exchange);
    void logPackages(LogBase &log);

private:
    bool ensure();
    bool ensureLogged(LogBase &log);

    MsSspi *m_sspi = nullptr;
};
