// The client side of the security package interface: the package list,
// one credentials handle and one context handle, driven one token at a time.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "platform/sspi/SspiTypes.h"

class SspiPackageExchange;

class MsSspi {
public:
    // The platform's security interface, with the library's own NTLM package registered.
    MsSspi();
    // A given function table (null: no packages).
    explicit MsSspi(const win32::SecurityFunctionTableA *table);
    virtual ~MsSspi();
    MsSspi(const MsSspi &) = delete;
    MsSspi &operator=(const MsSspi &) = delete;

    // host names the service "HTTP@host" that Kerberos needs (null or empty: none).
    bool sspiBegin(const char *packageName, XString &domain, XString &user, XString &password, const char *host,
                   DataBuffer &token, LogBase &log);
    bool sspiNext(const DataBuffer &tokenIn, DataBuffer &tokenOut, bool &finished, bool &authenticated, LogBase &log);
    bool authenticate(int32_t packageIndex, XString &domain, XString &user, XString &password, const char *host,
                      void *value1, void *value2, LogBase &log);
    // The first package of that name, ignoring case; -1 when none.
    int32_t getPackageIndex(const char *name) const;
    int32_t getNumPackages() const { return m_packageCount; }
    void getPackageName(XString &out, int32_t index) const;
    void getPackageComment(XString &out, int32_t index) const;
    void setExchange(SspiPackageExchange *exchange) { m_exchange = exchange; }
    void logPackages(LogBase &log) const;

    const win32::SecPkgInfoA *findPackage(const char *name) const;
    bool prepareOutboundPackage(int32_t packageIndex, DataBuffer &tokenOut, const DataBuffer &tokenIn, bool &finished,
                                bool &authenticated, LogBase &log);
    bool acquireCredentials(int32_t packageIndex, XString &domain, XString &user, XString &password, LogBase &log,
                            bool verbose);

private:
    void enumerate();
    void setTarget(const char *host);
    bool judge(win32::SECURITY_STATUS status, bool &finished, bool &authenticated, LogBase &log);

    win32::SecPkgInfoA *m_packages = nullptr;
    int32_t m_packageCount = 0;
    int32_t m_selected = -1;
    win32::SEC_WINNT_AUTH_IDENTITY_A m_identity{};
    win32::CredHandle m_credentials{};
    bool m_credentialsValid = false;
    win32::CtxtHandle m_context{};
    bool m_contextValid = false;
    SspiPackageExchange *m_exchange = nullptr;
    uint32_t m_contextFlags = win32::ISC_REQ_REPLAY_DETECT;
    const win32::SecurityFunctionTableA *m_table = nullptr;
    StringBuffer m_target;
};
