#include "http/cloud/S3RequestScope.h"

#include "core/log/LogBase.h"
#include "http/engine/HttpControl.h"

S3RequestScope::S3RequestScope(HttpControl &settings)
    : m_settings(settings), m_addHostHeader(settings.AddHostHeader), m_followRedirects(settings.FollowRedirects),
      m_encodePath(settings.UrlEncodePath)
{
    m_savedHeaders.copyFrom(settings.DefaultHeaders);
    settings.UrlEncodePath = 0;
}

S3RequestScope::~S3RequestScope()
{
    m_settings.DefaultHeaders.copyFrom(m_savedHeaders);
    m_settings.AddHostHeader = m_addHostHeader;
    m_settings.FollowRedirects = m_followRedirects;
    m_settings.UrlEncodePath = m_encodePath;
}

void S3RequestScope::setHost(const char *host, LogBase &log)
{
    log.logData("s3_hostHeader", host);
    m_settings.AddHostHeader = 0;
    m_settings.DefaultHeaders.removeField("Host", true);
    m_settings.DefaultHeaders.replaceField("Host", host, log);
}

void S3RequestScope::stopRedirects() { m_settings.FollowRedirects = 0; }
