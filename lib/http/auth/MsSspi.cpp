#include "http/auth/MsSspi.h"

#include <cstring>
#include <new>
#include <strings.h>

#include "http/auth/NtlmSspiPackage.h"
#include "http/auth/SspiPackageExchange.h"
#include "platform/sspi/SecurityInterface.h"

using namespace win32;

namespace {

const char *credentialStatusName(SECURITY_STATUS status)
{
    switch (status) {
    case SEC_E_UNKNOWN_CREDENTIALS: return "SEC_E_UNKNOWN_CREDENTIALS";
    case SEC_E_NO_CREDENTIALS: return "SEC_E_NO_CREDENTIALS";
    case SEC_E_NOT_OWNER: return "SEC_E_NOT_OWNER";
    case SEC_E_INSUFFICIENT_MEMORY: return "SEC_E_INSUFFICIENT_MEMORY";
    case SEC_E_INTERNAL_ERROR: return "SEC_E_INTERNAL_ERROR";
    case SEC_E_SECPKG_NOT_FOUND: return "SEC_E_SECPKG_NOT_FOUND";
    default: return nullptr;
    }
}

// The failures whose name the log states before the general failure lines.
const char *namedFailure(SECURITY_STATUS status)
{
    switch (status) {
    case SEC_E_INVALID_HANDLE: return "ZandrelSSPI.prepareOutboundPackage: SEC_E_INVALID_HANDLE";
    case SEC_E_TARGET_UNKNOWN: return "ZandrelSSPI.prepareOutboundPackage: SEC_E_TARGET_UNKNOWN";
    case SEC_E_INTERNAL_ERROR: return "ZandrelSSPI.prepareOutboundPackage: SEC_E_INTERNAL_ERROR";
    case SEC_E_NO_CREDENTIALS: return "ZandrelSSPI.prepareOutboundPackage: SEC_E_NO_CREDENTIALS";
    case SEC_E_NO_AUTHENTICATING_AUTHORITY:
        return "ZandrelSSPI.prepareOutboundPackage: SEC_E_NO_AUTHENTICATING_AUTHORITY";
    default: return nullptr;
    }
}

bool isDefaultLogin(XString &user, XString &password)
{
    return user.isEmpty() || (user.equalsUtf8("default") && password.equalsUtf8("default"));
}

void logIdentity(LogBase &log, XString &domain, XString &user, XString &password)
{
    log.logDataXString("sspi_domain", domain);
    log.logDataXString("sspi_username", user);
    // Whether a password was given, never the password.
    log.logData("sspi_passwordGiven", password.isEmpty() ? "no" : "yes");
}

unsigned char *ansiBytes(XString &text, uint32_t &length)
{
    const StringBuffer &ansi = text.getAnsiSb();
    length = ansi.getSize();
    return length ? reinterpret_cast<unsigned char *>(const_cast<char *>(ansi.getString())) : nullptr;
}

} // namespace

MsSspi::MsSspi() : m_table(InitSecurityInterfaceA())
{
    sspiRegisterPackage(&NtlmSspiPackage::instance());
    enumerate();
}

MsSspi::MsSspi(const SecurityFunctionTableA *table) : m_table(table) { enumerate(); }

void MsSspi::enumerate()
{
    m_identity = {};
    if (!m_table)
        return;
    uint32_t count = 0;
    SecPkgInfoA *packages = nullptr;
    if (m_table->EnumerateSecurityPackagesA(&count, &packages) == SEC_E_OK && packages) {
        m_packages = packages;
        m_packageCount = int32_t(count);
    }
}

MsSspi::~MsSspi()
{
    if (m_table) {
        if (m_packages)
            m_table->FreeContextBuffer(m_packages);
        if (m_contextValid)
            m_table->DeleteSecurityContext(&m_context);
        if (m_credentialsValid)
            m_table->FreeCredentialsHandle(&m_credentials);
    }
    m_identity = {};
}

int32_t MsSspi::getPackageIndex(const char *name) const
{
    for (int32_t i = 0; name && i < m_packageCount; ++i)
        if (m_packages[i].Name && strcasecmp(m_packages[i].Name, name) == 0)
            return i;
    return -1;
}

const SecPkgInfoA *MsSspi::findPackage(const char *name) const
{
    const int32_t i = getPackageIndex(name);
    return i < 0 ? nullptr : &m_packages[i];
}

void MsSspi::getPackageName(XString &out, int32_t index) const
{
    if (index >= 0 && index < m_packageCount)
        out.appendAnsi(m_packages[index].Name);
}

void MsSspi::getPackageComment(XString &out, int32_t index) const
{
    if (index >= 0 && index < m_packageCount)
        out.appendAnsi(m_packages[index].Comment);
}

void MsSspi::logPackages(LogBase &log) const
{
    LogContextExitor ctx(log, "sspiPackages");
    for (int32_t i = 0; i < m_packageCount; ++i)
        log.logData("package", m_packages[i].Name);
}

void MsSspi::setTarget(const char *host)
{
    m_target.clear();
    if (host && *host)
        m_target.append2("HTTP@", host);
}

bool MsSspi::acquireCredentials(int32_t packageIndex, XString &domain, XString &user, XString &password,
                                LogBase &log, bool verbose)
{
    if (packageIndex < 0 || packageIndex >= m_packageCount) {
        log.logError("Failed to acquire alternate credentials: package index out of range");
        log.logDataLong("PackageIndex", packageIndex);
        log.logDataLong("NumPackages", m_packageCount);
        return false;
    }
    const bool useDefault = isDefaultLogin(user, password);
    if (useDefault)
        log.logInfo("Using default NTLM credentials.");
    if (m_credentialsValid) {
        m_table->FreeCredentialsHandle(&m_credentials);
        m_credentialsValid = false;
    }
    m_identity = {};
    m_identity.User = ansiBytes(user, m_identity.UserLength);
    m_identity.Domain = ansiBytes(domain, m_identity.DomainLength);
    m_identity.Password = ansiBytes(password, m_identity.PasswordLength);
    m_identity.Flags = SEC_WINNT_AUTH_IDENTITY_ANSI;
    if (verbose)
        logIdentity(log, domain, user, password);
    TimeStamp expiry{};
    const SECURITY_STATUS status =
        m_table->AcquireCredentialsHandleA(nullptr, m_packages[packageIndex].Name, SECPKG_CRED_OUTBOUND, nullptr,
                                           useDefault ? nullptr : &m_identity, nullptr, nullptr, &m_credentials,
                                           &expiry);
    // The identity points into the caller's strings: it must not outlive this call.
    m_identity = {};
    if (status == SEC_E_OK) {
        m_credentialsValid = true;
        return true;
    }
    log.logError("Failed to acquire credentials handle");
    if (!verbose)
        logIdentity(log, domain, user, password);
    if (const char *name = credentialStatusName(status))
        log.logData("status_code", name);
    else
        log.logDataHex32("status_code", uint32_t(status));
    if (status == SEC_E_LOGON_DENIED)
        log.logError("The logon was refused: wrong user name or password.");
    if (status == SEC_E_UNSUPPORTED_FUNCTION)
        log.logError("This system's security library cannot log on with an explicit password.");
    if (status == SEC_E_NO_AUTHENTICATING_AUTHORITY)
        log.logError("No authenticating authority (Kerberos KDC) could be reached.");
    if (useDefault && strcasecmp(m_packages[packageIndex].Name, "NTLM") == 0)
        log.logError("NTLM needs an explicit login here: this system keeps no NTLM credentials of a logged-on user.");
    return false;
}

// The outcome of one InitializeSecurityContextA status.
bool MsSspi::judge(SECURITY_STATUS status, bool &finished, bool &authenticated, LogBase &log)
{
    switch (status) {
    case SEC_E_OK:
    case SEC_I_COMPLETE_NEEDED:
        if (status == SEC_I_COMPLETE_NEEDED)
            log.logError("ZandrelSSPI.prepareOutboundPackage: SEC_I_COMPLETE_NEEDED");
        log.logInfo("SSPI finished and authenticated.");
        finished = true;
        authenticated = true;
        return true;
    case SEC_I_CONTINUE_NEEDED:
    case SEC_I_COMPLETE_AND_CONTINUE:
        if (status == SEC_I_COMPLETE_AND_CONTINUE)
            log.logError("ZandrelSSPI.prepareOutboundPackage: SEC_I_COMPLETE_AND_CONTINUE");
        log.logInfo("SSPI not finished yet...");
        finished = false;
        authenticated = false;
        return true;
    case SEC_E_INVALID_TOKEN:
        log.logError("MS SSPI authentication failed.");
        return false;
    case SEC_E_LOGON_DENIED:
        // A refused logon is a failure: no token of it may be sent.
        log.logError("LOGON_DENIED");
        log.logError("SEC_E_LOGON_DENIED");
        return false;
    default:
        if (const char *name = namedFailure(status))
            log.logError(name);
        log.logDataHex32("statusCode", uint32_t(status));
        log.logError("Finished and NOT authenticated");
        return false;
    }
}

bool MsSspi::prepareOutboundPackage(int32_t packageIndex, DataBuffer &tokenOut, const DataBuffer &tokenIn,
                                    bool &finished, bool &authenticated, LogBase &log)
{
    LogContextExitor ctx(log, "prepareOutboundPackage");
    finished = true;
    authenticated = false;
    tokenOut.clearData();
    if (packageIndex < 0 || packageIndex >= m_packageCount) {
        log.logError("ZandrelSSPI.prepareOutboundPackage: package index out of range");
        log.logDataLong("packageIndex", packageIndex);
        return false;
    }
    DataBuffer buffer;
    const uint32_t maxToken = m_packages[packageIndex].cbMaxToken;
    if (!buffer.ensureBuffer(maxToken ? maxToken : 1)) {
        log.logError("Failed to prepare outbound buffer.");
        return false;
    }
    SecBuffer outBuf{maxToken, SECBUFFER_TOKEN, buffer.getData()};
    SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &outBuf};
    SecBuffer inBuf{tokenIn.getSize(), SECBUFFER_TOKEN, const_cast<unsigned char *>(tokenIn.getData())};
    SecBufferDesc inDesc{SECBUFFER_VERSION, 1, &inBuf};
    TimeStamp expiry{};
    SECURITY_STATUS status = m_table->InitializeSecurityContextA(
        &m_credentials, m_contextValid ? &m_context : nullptr, m_target.isEmpty() ? nullptr : m_target.getString(),
        m_contextFlags, 0, SECURITY_NATIVE_DREP, tokenIn.isEmpty() ? nullptr : &inDesc, 0, &m_context, &outDesc,
        &m_contextFlags, &expiry);
    if (status == SEC_I_COMPLETE_NEEDED || status == SEC_I_COMPLETE_AND_CONTINUE)
        m_table->CompleteAuthToken(&m_context, &outDesc);
    if (!judge(status, finished, authenticated, log))
        return false;
    m_contextValid = true;
    buffer.setSize(outBuf.cbBuffer <= maxToken ? outBuf.cbBuffer : 0);
    return tokenOut.takeDb(buffer);
}

bool MsSspi::sspiBegin(const char *packageName, XString &domain, XString &user, XString &password, const char *host,
                       DataBuffer &token, LogBase &log)
{
    LogContextExitor ctx(log, "sspiBegin");
    token.clearData();
    const int32_t index = getPackageIndex(packageName);
    if (index < 0) {
        log.logError("Failed to get SSPI package index by name");
        log.logData("packageName", packageName ? packageName : "");
        return false;
    }
    m_selected = index;
    setTarget(host);
    if (!acquireCredentials(index, domain, user, password, log, log.m_verboseLogging)) {
        log.logError("ZandrelSSPI.sspiBegin: cannot acquire alternate credentials");
        return false;
    }
    bool finished = true;
    bool authenticated = false;
    DataBuffer none;
    return prepareOutboundPackage(index, token, none, finished, authenticated, log);
}

bool MsSspi::sspiNext(const DataBuffer &tokenIn, DataBuffer &tokenOut, bool &finished, bool &authenticated,
                      LogBase &log)
{
    LogContextExitor ctx(log, "sspiNext");
    tokenOut.clearData();
    finished = true;
    authenticated = false;
    if (m_selected < 0) {
        log.logError("No SSPI package is selected.");
        return false;
    }
    return prepareOutboundPackage(m_selected, tokenOut, tokenIn, finished, authenticated, log);
}

bool MsSspi::authenticate(int32_t packageIndex, XString &domain, XString &user, XString &password, const char *host,
                          void *value1, void *value2, LogBase &log)
{
    if (!m_exchange) {
        log.logError("ZandrelSSPI.authenticate: no package exchange object");
        return false;
    }
    setTarget(host);
    if (!acquireCredentials(packageIndex, domain, user, password, log, log.m_verboseLogging)) {
        log.logError("ZandrelSSPI.authenticate: cannot acquire alternate credentials");
        return false;
    }
    m_selected = packageIndex;
    bool finished = true;
    bool authenticated = false;
    DataBuffer token;
    DataBuffer none;
    if (!prepareOutboundPackage(packageIndex, token, none, finished, authenticated, log)) {
        log.logError("ZandrelSSPI.authenticate: failed to prepare 1st outbound package");
        return false;
    }
    while (!finished) {
        DataBuffer theirs;
        if (!m_exchange->exchange(token, theirs, value1, value2, log)) {
            log.logError("ZandrelSSPI.authenticate: exchange failed");
            return false;
        }
        if (!prepareOutboundPackage(packageIndex, token, theirs, finished, authenticated, log)) {
            log.logError("ZandrelSSPI.authenticate: failed to prepare next package");
            return false;
        }
    }
    return m_exchange->finish(token, value1, value2, log);
}
