#include "http/auth/ZandrelSSPI.h"

#include <new>

#include "http/auth/MsSspi.h"

ZandrelSSPI::~ZandrelSSPI() { delete m_sspi; }

bool ZandrelSSPI::ensure()
{
    if (!m_sspi)
        m_sspi = new (std::nothrow) MsSspi();
    return m_sspi != nullptr;
}

bool ZandrelSSPI::ensureLogged(LogBase &log)
{
    if (ensure())
        return true;
    log.logError("No MsSspi object.");
    return false;
}

bool ZandrelSSPI::sspiBegin(const char *packageName, XString &domain, XString &user, XString &password,
                            const char *host, DataBuffer &token, LogBase &log)
{
    token.clearData();
    return ensureLogged(log) && m_sspi->sspiBegin(packageName, domain, user, password, host, token, log);
}

bool ZandrelSSPI::sspiNext(const DataBuffer &tokenIn, DataBuffer &tokenOut, bool &finished, bool &authenticated,
                           LogBase &log)
{
    tokenOut.clearData();
    finished = true;
    authenticated = false;
    return ensureLogged(log) && m_sspi->sspiNext(tokenIn, tokenOut, finished, authenticated, log);
}

bool ZandrelSSPI::authenticate(int32_t packageIndex, XString &domain, XString &user, XString &password,
                               const char *host, void *value1, void *value2, LogBase &log)
{
    return ensureLogged(log) && m_sspi->authenticate(packageIndex, domain, user, password, host, value1, value2, log);
}

int32_t ZandrelSSPI::getPackageIndex(const char *name) { return ensure() ? m_sspi->getPackageIndex(name) : -1; }

int32_t ZandrelSSPI::getNumPackages() { return ensure() ? m_sspi->getNumPackages() : 0; }

void ZandrelSSPI::getPackageName(XString &out, int32_t index)
{
    if (ensure())
        m_sspi->getPackageName(out, index);
}

void ZandrelSSPI::getPackageComment(XString &out, int32_t index)
{
    if (ensure())
        m_sspi->getPackageComment(out, index);
}

void ZandrelSSPI::setExchange(SspiPackageExchange *exchange)
{
    if (ensure())
        m_sspi->setExchange(exchange);
}

void ZandrelSSPI::logPackages(LogBase &log)
{
    if (ensure())
        m_sspi->logPackages(log);
}
