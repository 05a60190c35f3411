#include "http/client/ClsHttp.h"

#include <new>

#include "core/log/LogBase.h"
#include "core/objects/ZandrelCritSec.h"
#include "os/time/DateParser.h"

ClsHttp::ClsHttp()
{
    settings().cacheControl.UpdateCache = 0;
    settings().cacheControl.FetchFromCache = 0;
    settings().RedirectVerb.setString("GET");
}

ClsHttp *ClsHttp::createNew() { return new (std::nothrow) ClsHttp(); }

ClsHttp::~ClsHttp()
{
    if (!isValidObject())
        return;
    CritSecExitor lock(this);
    m_aws.m_secretKey.secureClear();
    setBgResponse(nullptr);
}

void ClsHttp::resetContent()
{
    CritSecExitor lock(this);
    LogNull log;
    pool().removeAllHttpConnections(nullptr, log);
}

void ClsHttp::get_SessionLogFilename(XString &out)
{
    CritSecExitor lock(this);
    out.copyFromX(pool().sessionLogFilename);
}

void ClsHttp::put_SessionLogFilename(XString &path)
{
    CritSecExitor lock(this);
    pool().sessionLogFilename.copyFromX(path);
}

void ClsHttp::put_SendBufferSize(int32_t bytes)
{
    if (bytes <= 0)
        bytes = 65535;
    else if (bytes > 3000000)
        bytes = 3000000;
    else if (bytes < 300)
        bytes = 300;
    settings().SendBufferSize = bytes;
}

bool ClsHttp::GenTimeStamp(XString &out)
{
    StringBuffer stamp;
    DateParser::getCurrentGmtRfc822(stamp);
    out.setFromSbUtf8(stamp);
    return true;
}

void ClsHttp::logHttpLogin(LogBase &log)
{
    if (!settings().Login.isEmpty())
        log.logDataXString("HttpLogin", settings().Login);
    if (!settings().Password.isEmpty())
        log.logInfo("A password has been provided.");
}
