// The HTTP client object: its settings base, the AWS signing state and S3
// endpoint, and the request drivers and downloads that run through the
// engine's pool and request loops.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/objects/ZandrelCritSec.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "core/tasks/ClsBgTask.h"
#include "http/client/HttpSettings.h"
#include "http/cloud/ZdAwsS3.h"

class ClsBinData;
class ClsCert;
class ClsHttpRequest;
class ClsHttpResponse;
class ClsStringArray;
class ClsHashtable;
class ClsJsonObject;
class ClsPrivateKey;
class ClsStringBuilder;
class DataBuffer;
class LogBase;
class ProgressEvent;
class UrlObject;
class rsa_key;
class S3RequestScope;
struct HttpBodySource;
struct S3DownloadTarget;
struct S3Request;
struct SvcAccountClaims;
class _zdHttpRequest;

class ClsHttp : public _clsHttp {
public:
    static constexpr const char *kDefaultAwsEndpoint = "s3.amazonaws.com";

    static ClsHttp *createNew();
    ~ClsHttp() override;
    void resetContent() override;

    bool get_SendCookies() { return settings().SendCookies; }
    void put_SendCookies(bool v) { settings().SendCookies = v; }
    bool get_SaveCookies() { return settings().SaveCookies; }
    void put_SaveCookies(bool v) { settings().SaveCookies = v; }
    int32_t get_MaxConnections() { return pool().getMaxConnections(); }
    void put_MaxConnections(int32_t n) { pool().setMaxConnections(n); }
    void get_SessionLogFilename(XString &out);
    void put_SessionLogFilename(XString &path);
    int32_t get_SendBufferSize() { return settings().SendBufferSize; }
    void put_SendBufferSize(int32_t bytes);
    void get_LastHeader(XString &out) { get_LastResponseHeader(out); }
    bool GenTimeStamp(XString &out);
    bool get_AwsUseHttps() const { return m_awsUseHttps; }
    void put_AwsUseHttps(bool v) { m_awsUseHttps = v; }
    void get_AwsEndpoint(XString &out) { out.setFromSbUtf8(m_awsEndpoint); }
    void put_AwsEndpoint(XString &text) { m_awsEndpoint.setString(text.getUtf8()); }
    void get_AwsAccessKey(XString &out) { out.setFromSbUtf8(m_aws.m_accessKey); }
    void put_AwsAccessKey(XString &text) { m_aws.m_accessKey.setString(text.getUtf8()); }
    void get_AwsSecretKey(XString &out) { out.setFromSbUtf8(m_aws.m_secretKey); }
    void put_AwsSecretKey(XString &text) { m_aws.m_secretKey.setString(text.getUtf8()); }
    void get_AwsRegion(XString &out) { out.setFromSbUtf8(m_aws.m_region); }
    void put_AwsRegion(XString &text) { m_aws.m_region.setString(text.getUtf8()); }
    // The URL of the last redirect followed; empty when none.
    void get_FinalRedirectUrl(XString &out) { out.setFromSbUtf8(lastResult().finalRedirectUrl); }
    // Empties the process-wide DNS cache.
    void DnsCacheClear();
    // Empties the in-memory cookie jars; refused while a background call runs.
    void ClearInMemoryCookies();
    // Sleeps the calling thread; no lock, no log.
    void SleepMs(int32_t ms);
    _zdAwsS3 &aws() { return m_aws; }

    void get_Accept(XString &out) { getDefaultHeader("Accept", out); }
    void put_Accept(XString &v) { setDefaultHeader("Accept", v.getUtf8()); }
    void get_AcceptCharset(XString &out) { getDefaultHeader("Accept-Charset", out); }
    void put_AcceptCharset(XString &v) { setDefaultHeader("Accept-Charset", v.getUtf8()); }
    void get_AcceptLanguage(XString &out) { getDefaultHeader("Accept-Language", out); }
    void put_AcceptLanguage(XString &v) { setDefaultHeader("Accept-Language", v.getUtf8()); }
    void get_Connection(XString &out) { getDefaultHeader("Connection", out); }
    void put_Connection(XString &v) { setDefaultHeader("Connection", v.getUtf8()); }
    void get_Referer(XString &out) { getDefaultHeader("Referer", out); }
    void put_Referer(XString &v) { setDefaultHeader("Referer", v.getUtf8()); }
    void get_UserAgent(XString &out) { getUserAgent(out); }
    void put_UserAgent(XString &v) { setUserAgent(v.getUtf8()); }

    void SetRequestHeader(XString &name, XString &value);
    bool GetRequestHeader(XString &name, XString &out);
    bool HasRequestHeader(XString &name);
    void RemoveRequestHeader(XString &name);

    bool get_AddHostHeader() { return settings().AddHostHeader; }
    void put_AddHostHeader(bool v);
    bool get_AllowGzip() { return settings().AllowGzip; }
    void put_AllowGzip(bool v) { settings().AllowGzip = v; }
    bool get_AllowHeaderFolding() { return settings().AllowHeaderFolding; }
    void put_AllowHeaderFolding(bool v) { settings().AllowHeaderFolding = v; }
    // One authentication word at a time: turning one flag on turns the others off.
    bool get_BasicAuth() { return getAuthFlag("basic"); }
    void put_BasicAuth(bool on) { putAuthFlag("basic", on); }
    bool get_DigestAuth() { return getAuthFlag("digest"); }
    void put_DigestAuth(bool on) { putAuthFlag("digest", on); }
    bool get_NtlmAuth() { return getAuthFlag("ntlm"); }
    void put_NtlmAuth(bool on) { putAuthFlag("ntlm", on); }
    bool get_NegotiateAuth() { return getAuthFlag("negotiate"); }
    void put_NegotiateAuth(bool on) { putAuthFlag("negotiate", on); }
    bool get_OAuth1() { return getAuthFlag("oauth1"); }
    void put_OAuth1(bool on) { putAuthFlag("oauth1", on); }

    int32_t get_AwsSignatureVersion() const { return m_aws.m_signatureVersion; }
    void put_AwsSignatureVersion(int32_t v);
    void get_AwsSubResources(XString &out) { out.setFromSbUtf8(m_awsSubResources); }
    void put_AwsSubResources(XString &text);

    int32_t get_LastStatus() { return lastResult().response.statusCode; }
    void get_LastStatusText(XString &out);
    void get_LastResponseHeader(XString &out);
    void get_LastResponseBody(XString &out);
    bool get_LastContentType(XString &out);

    // The application's JSON request: PostJson2 with "application/jsonrequest".
    ClsHttpResponse *PostJson(XString &url, XString &json, ProgressEvent *progress);
    ClsHttpResponse *PostJson2(XString &url, XString &contentType, XString &json, ProgressEvent *progress);
    // The request object sent as it is to a host and port.
    ClsHttpResponse *SynchronousRequest(XString &domain, int32_t port, bool tls, ClsHttpRequest &request,
                                        ProgressEvent *progress);
    bool Download(XString &url, XString &localPath, ProgressEvent *progress);
    bool QuickGet(XString &url, DataBuffer &out, ProgressEvent *progress);
    ClsHttpResponse *QuickGetObj(XString &url, ProgressEvent *progress);
    bool QuickGetStr(XString &url, XString &out, ProgressEvent *progress);
    bool QuickPutStr(XString &url, XString &out, ProgressEvent *progress);
    bool QuickDeleteStr(XString &url, XString &out, ProgressEvent *progress);
    bool CloseAllConnections(ProgressEvent *progress);
    // The body in place of the object's bytes; a status of 400 or more fails.
    bool DownloadBd(XString &url, ClsBinData &bd, ProgressEvent *progress);
    // The body decoded from the charset, appended to the builder's text.
    bool DownloadSb(XString &url, XString &charset, ClsStringBuilder &sb, ProgressEvent *progress);
    // The digest of the body, encoded; an unknown hash name fails.
    bool DownloadHash(XString &url, XString &hashAlg, XString &encoding, XString &out, ProgressEvent *progress);
    // Pre-signed GET URLs; the object path is encoded once for URL and signature.
    bool S3_GenerateUrl(XString &bucket, XString &path, int64_t expiresUnix, XString &outUrl);
    bool S3_GenerateUrlV4(bool useHttps, XString &bucket, XString &path, int32_t secondsValid, XString &service,
                          XString &outUrl);
    // The OAuth 2 access token of a service account, the assertion signed with key.
    bool svcOauthAccessToken(const SvcAccountClaims &claims, int32_t lifetimeSeconds, const rsa_key &key,
                             XString &outToken, ProgressEvent *progress, LogBase &log);
    void ClearUrlVars();
    bool SetUrlVar(XString &name, XString &value);
    bool DownloadAppend(XString &url, XString &localPath, ProgressEvent *progress);
    // Asks only for the bytes past the existing file's end and appends them.
    bool ResumeDownload(XString &url, XString &localPath, ProgressEvent *progress);
    ClsHttpResponse *GetHead(XString &url, ProgressEvent *progress);
    ClsHttpResponse *PostUrlEncoded(XString &url, ClsHttpRequest &request, ProgressEvent *progress);

    // S3 requests. The signing fields, the Host field and the switches a
    // request changes are the client's again when the method returns.
    bool S3_ListBuckets(XString &outXml, ProgressEvent *progress);
    bool S3_CreateBucket(XString &bucket, ProgressEvent *progress);
    bool S3_DeleteBucket(XString &bucket, ProgressEvent *progress);
    // The bucket may be followed by "?" and list parameters.
    bool S3_ListBucketObjects(XString &bucket, XString &outXml, ProgressEvent *progress);
    bool S3_UploadFile(XString &localPath, XString &contentType, XString &bucket, XString &object,
                       ProgressEvent *progress);
    bool S3_UploadBytes(DataBuffer &bytes, XString &contentType, XString &bucket, XString &object,
                        ProgressEvent *progress);
    bool S3_UploadString(XString &text, XString &charset, XString &contentType, XString &bucket, XString &object,
                         ProgressEvent *progress);
    bool S3_DownloadFile(XString &bucket, XString &object, XString &localPath, ProgressEvent *progress);
    bool S3_DownloadBytes(XString &bucket, XString &object, DataBuffer &out, ProgressEvent *progress);
    bool S3_DownloadString(XString &bucket, XString &object, XString &charset, XString &out,
                           ProgressEvent *progress);
    // 1 exists, 0 does not, -1 no answer; 2 when started in the background.
    int32_t S3_FileExists(XString &bucket, XString &object, ProgressEvent *progress);
    bool S3_DeleteObject(XString &bucket, XString &object, ProgressEvent *progress);
    // The service's answer (any status), or null; "key;VersionId=id" names a version.
    ClsHttpResponse *S3_DeleteMultipleObjects(XString &bucket, ClsStringArray &names, ProgressEvent *progress);

    // Background calls: with UseBgThread on, PostJson, PostJson2, the
    // downloads and the quick text calls store their arguments and run on a thread of their own.
    bool get_UseBgThread() const { return m_bg.get_BackgroundMode(); }
    void put_UseBgThread(bool on) { m_bg.put_BackgroundMode(on); }
    _clsBgTask &bgTask() { return m_bg; }
    // The response of the last background call, or null; the caller takes its reference.
    ClsHttpResponse *takeBgResponse();
    void setBgResponse(ClsHttpResponse *response);

    // Default header fields, then Host and Accept-Encoding, into the request.
    void finalizeRequestHeader(_zdHttpRequest &request, const char *host, int32_t port, LogBase &log);
    bool fullRequest(const char *host, int32_t port, bool tls, bool ipv6, _zdHttpRequest &request,
                     HttpResult &result, DataBuffer &body, ProgressEvent *progress, LogBase &log);
    ClsHttpResponse *requestToNewResponse(UrlObject &url, _zdHttpRequest &request, ProgressEvent *progress,
                                          LogBase &log);
    // The request's body and fields POSTed to the URL, its header completed; progress
    // counts against the answer for small bodies.
    ClsHttpResponse *postToNewResponse(UrlObject &url, _zdHttpRequest &request, uint32_t bodySize,
                                       ProgressEvent *progress, LogBase &log);
    bool downloadToFile(XString &url, XString &localPath, bool append, bool resume, ProgressEvent *progress,
                        LogBase &log);
    // One body-less request whose body goes to memory; the status is not checked.
    bool quickRequestDb(const char *verb, XString &url, HttpResult &result, DataBuffer &out, ProgressEvent *progress,
                        LogBase &log);

    // Body uploads: responses (an error status included) or the answer as text.
    ClsHttpResponse *PostXml(XString &url, XString &xml, XString &charset, ProgressEvent *progress);
    ClsHttpResponse *PText(XString &verb, XString &url, XString &text, XString &charset, XString &contentType,
                           bool md5, bool gzip, ProgressEvent *progress);
    ClsHttpResponse *PBinary(XString &verb, XString &url, DataBuffer &bytes, XString &contentType, bool md5,
                             bool gzip, ProgressEvent *progress);
    ClsHttpResponse *PTextSb(XString &verb, XString &url, XString &builder, XString &charset, XString &contentType,
                             bool md5, bool gzip, ProgressEvent *progress);
    ClsHttpResponse *PBinaryBd(XString &verb, XString &url, DataBuffer &data, XString &contentType, bool md5,
                               bool gzip, ProgressEvent *progress);
    bool PutText(XString &url, XString &text, XString &charset, XString &contentType, bool md5, bool gzip,
                 XString &out, ProgressEvent *progress);
    bool PostBinary(XString &url, DataBuffer &bytes, XString &contentType, bool md5, bool gzip, XString &out,
                    ProgressEvent *progress);
    bool PutBinary(XString &url, DataBuffer &bytes, XString &contentType, bool md5, bool gzip, XString &out,
                   ProgressEvent *progress);
    bool XmlRpc(XString &url, XString &xml, XString &out, ProgressEvent *progress);
    bool XmlRpcPut(XString &url, XString &xml, XString &out, ProgressEvent *progress);
    // The request text a GET of the URL would send; nothing is sent.
    bool RenderGet(XString &url, XString &out);
    bool AddQuickHeader(XString &name, XString &value);
    bool RemoveQuickHeader(XString &name);
    bool GetDomain(XString &url, XString &out);
    bool UrlEncode(XString &text, XString &out);
    bool UrlDecode(XString &text, XString &out);
    ClsCert *GetServerSslCert(XString &domain, int32_t port, ProgressEvent *progress);
    bool fullRequestChecked(UrlObject &url, _zdHttpRequest &request, HttpResult &result, DataBuffer &body,
                            ProgressEvent *progress, LogBase &log);
    bool binaryRequest(const char *verb, XString &url, const DataBuffer &bytes, XString &contentType, bool md5,
                       bool gzip, HttpResult &result, DataBuffer &outBody, ProgressEvent *progress, LogBase &log);
    // The URL loaded as given and the request built around the body, its header completed.
    bool buildBodyRequest(const char *verb, const char *url, const HttpBodySource &source, XString &contentType,
                          bool md5, bool gzip, UrlObject &parsed, _zdHttpRequest &request, LogBase &log);
    // The body sent to the URL with its variables filled in; an error status fails.
    bool sendBodyRequest(const char *verb, XString &url, const HttpBodySource &source, XString &contentType, bool md5,
                         bool gzip, HttpResult &result, DataBuffer &answer, ProgressEvent *progress, LogBase &log);
    bool textRequest(const char *verb, XString &url, XString &text, XString &charset, XString &contentType, bool md5,
                     bool gzip, XString &out, ProgressEvent *progress, LogBase &log);
    bool binaryRequestX(const char *verb, XString &url, const DataBuffer &bytes, XString &contentType, bool md5,
                        bool gzip, HttpResult &result, XString &out, ProgressEvent *progress, LogBase &log);
    bool xmlRpcRequest(const char *verb, XString &url, XString &xml, XString &out, ProgressEvent *progress,
                       LogBase &log);
    // Keeps a body as the last response body text when the size rule allows it.
    void setLastResponseBody(HttpResult &result, DataBuffer &body, LogBase &log);

    // Text options and the OAuth 1.0a parameter set, under the object lock.
    void get_RequiredContentType(XString &out) { getLockedText(settings().RequiredContentType, out); }
    // Keeps the type up to its first ';', trimmed.
    void put_RequiredContentType(XString &v);
    void get_RedirectVerb(XString &out) { getLockedText(settings().RedirectVerb, out); }
    void put_RedirectVerb(XString &v) { putLockedText(settings().RedirectVerb, v); }
    void get_StreamResponseBodyPath(XString &out) { getLockedText(settings().StreamResponseBodyPath, out); }
    void put_StreamResponseBodyPath(XString &v) { putLockedText(settings().StreamResponseBodyPath, v); }
    void get_CookieDir(XString &out) { getLockedText(settings().CookieDir, out); }
    void put_CookieDir(XString &v) { putLockedText(settings().CookieDir, v); }
    void get_OAuthRealm(XString &out) { getLockedText(settings().OAuth1.m_realm, out); }
    void put_OAuthRealm(XString &v) { putLockedText(settings().OAuth1.m_realm, v); }
    void get_OAuthConsumerKey(XString &out) { getLockedText(settings().OAuth1.m_consumerKey, out); }
    void put_OAuthConsumerKey(XString &v) { putLockedText(settings().OAuth1.m_consumerKey, v); }
    void get_OAuthConsumerSecret(XString &out) { getLockedText(settings().OAuth1.m_consumerSecret, out); }
    void put_OAuthConsumerSecret(XString &v) { putLockedText(settings().OAuth1.m_consumerSecret, v); }
    void get_OAuthToken(XString &out) { getLockedText(settings().OAuth1.m_token, out); }
    void put_OAuthToken(XString &v) { putLockedText(settings().OAuth1.m_token, v); }
    void get_OAuthTokenSecret(XString &out) { getLockedText(settings().OAuth1.m_tokenSecret, out); }
    void put_OAuthTokenSecret(XString &v) { putLockedText(settings().OAuth1.m_tokenSecret, v); }
    void get_OAuthSignatureMethod(XString &out) { getLockedText(settings().OAuth1.m_signatureMethod, out); }
    void put_OAuthSignatureMethod(XString &v) { putLockedText(settings().OAuth1.m_signatureMethod, v); }
    void get_OAuthCallback(XString &out) { getLockedText(settings().OAuth1.m_callback, out); }
    void put_OAuthCallback(XString &v) { putLockedText(settings().OAuth1.m_callback, v); }
    void get_OAuthVerifier(XString &out) { getLockedText(settings().OAuth1.m_verifier, out); }
    void put_OAuthVerifier(XString &v) { putLockedText(settings().OAuth1.m_verifier, v); }
    // The PKCS #1 form of the key signs the RSA-SHA1 and RSA-SHA256 methods.
    bool SetOAuthRsaKey(ClsPrivateKey &key);

    // Cache options; SpareCacheFlag is kept and read by nothing.
    bool get_IgnoreNoCacheDirectives() { return settings().cacheControl.IgnoreNoCache != 0; }
    void put_IgnoreNoCacheDirectives(bool v) { settings().cacheControl.IgnoreNoCache = v; }
    bool get_SpareCacheFlag() { return settings().cacheControl.cacheFlagC != 0; }
    void put_SpareCacheFlag(bool v) { settings().cacheControl.cacheFlagC = v; }
    int32_t get_DefaultFreshMinutes() { return settings().cacheControl.DefaultFreshPeriod; }
    void put_DefaultFreshMinutes(int32_t v) { settings().cacheControl.DefaultFreshPeriod = v; }
    int32_t get_FreshnessRule() { return settings().cacheControl.FreshnessAlgorithm; }
    void put_FreshnessRule(int32_t v) { settings().cacheControl.FreshnessAlgorithm = v; }
    int32_t get_LastModifiedPercent() { return settings().cacheControl.LMFactor; }
    void put_LastModifiedPercent(int32_t v) { settings().cacheControl.LMFactor = v; }
    int32_t get_MaxFreshMinutes() { return lockedInt(settings().cacheControl.cacheValueA); }
    void put_MaxFreshMinutes(int32_t v) { putLockedInt(settings().cacheControl.cacheValueA, v); }
    int32_t get_MinFreshMinutes() { return lockedInt(settings().cacheControl.cacheValueB); }
    void put_MinFreshMinutes(int32_t v) { putLockedInt(settings().cacheControl.cacheValueB, v); }

    // Bandwidth limits: stored, and applied at once to every pooled connection.
    void setSendThrottle(int32_t bytesPerSec) override;
    void setRecvThrottle(int32_t bytesPerSec) override;

    // "Last-Modified" of the last response as year-month-day, or empty.
    void get_LastModified(XString &out);
    bool GetUrlPath(XString &url, XString &out);
    bool ExtractMetaRefreshUrl(XString &html, XString &out);
    // The cookie jar of a domain's base domain as XML, in memory or in CookieDir.
    bool GetCookieXml(XString &domain, XString &out);
    bool SetCookieXml(XString &domain, XString &xml);
    ClsHttpResponse *PostJson3(XString &url, XString &contentType, ClsJsonObject &json, ProgressEvent *progress);
    bool QuickGetBd(XString &url, DataBuffer &out, ProgressEvent *progress);
    bool QuickGetSb(XString &url, XString &out, ProgressEvent *progress);
    // The same calls over the holder objects themselves, for a task that
    // fills or sends the caller's object when it runs.
    bool quickGetIntoBd(XString &url, ClsBinData &bd, ProgressEvent *progress);
    bool quickGetIntoSb(XString &url, ClsStringBuilder &sb, ProgressEvent *progress);
    ClsHttpResponse *pBinaryFromBd(XString &verb, XString &url, ClsBinData &bd, XString &contentType, bool md5,
                                   bool gzip, ProgressEvent *progress);
    ClsHttpResponse *pTextFromSb(XString &verb, XString &url, ClsStringBuilder &sb, XString &charset,
                                 XString &contentType, bool md5, bool gzip, ProgressEvent *progress);

    // The service-account access token, the assertion signed with the certificate's private key.
    bool G_SvcOauthAccessToken(XString &iss, XString &scope, XString &sub, int32_t seconds, ClsCert &cert,
                               XString &outToken, ProgressEvent *progress);
    // The claims "iss", "scope", "sub" and "aud" from the table.
    bool G_SvcOauthAccessToken2(ClsHashtable &claims, int32_t seconds, ClsCert &cert, XString &outToken,
                                ProgressEvent *progress);
    bool svcOauthTokenWorker(ClsHashtable &claims, int32_t seconds, ClsCert &cert, XString &outToken,
                             ProgressEvent *progress, LogBase &log);

private:
    ClsHttp();
    void logHttpLogin(LogBase &log);
    void getDefaultHeader(const char *name, XString &out);
    bool getAuthFlag(const char *word);
    void putAuthFlag(const char *word, bool on);
    // Loads the URL into the request (path and query parameters) and sends it.
    ClsHttpResponse *urlRequestWorker(const char *name, XString &url, _zdHttpRequest &request,
                                      ClsHttpRequest *toLog, ProgressEvent *progress, LogBase &log);
    bool quickTextMethod(const char *name, int32_t bgId, const char *verb, XString &url, XString &out,
                         ProgressEvent *progress);
    bool quickTextWorker(const char *name, const char *verb, XString &url, XString &out, ProgressEvent *progress,
                         LogBase &log);
    bool downloadMethod(const char *name, int32_t bgId, XString &url, XString &localPath, bool append, bool resume,
                        ProgressEvent *progress);
    bool downloadWorker(const char *name, XString &url, XString &localPath, bool append, bool resume,
                        ProgressEvent *progress, LogBase &log);
    ClsHttpResponse *postJson2Worker(XString &url, XString &contentType, XString &json, ProgressEvent *progress,
                                     LogBase &log);

    // False (busy message logged) while a background call runs.
    bool bgAllowsCall(const char *name);
    // Opens the method's log and marks the call running with no arguments stored yet.
    void beginBgCall(const char *name, int32_t methodId);
    // Starts the thread and closes the method's log.
    bool finishBgCall();
    bool startBgThread(LogBase &log);
    static void bgThreadProc(ClsHttp *client);
    void runBgCall();
    // The S3 rows of the method table; false for an id that is not one of them.
    bool runBgS3Call(int32_t id, bool &ok);
    bool runBgS3Upload(int32_t id, bool &ok);
    bool runBgTokenCall(int32_t id, bool &ok);
    XString *bgStringArg(int32_t index);

    // Workers of the body uploads, also run by the background thread.
    ClsHttpResponse *postXmlWorker(XString &url, XString &xml, XString &charset, ProgressEvent *progress,
                                   LogBase &log);
    ClsHttpResponse *pTextWorker(const char *name, XString &verb, XString &url, XString &text, XString &charset,
                                 XString &contentType, bool md5, bool gzip, ProgressEvent *progress, LogBase &log);
    ClsHttpResponse *pBinaryWorker(const char *name, XString &verb, XString &url, const DataBuffer &bytes,
                                   XString &contentType, bool md5, bool gzip, ProgressEvent *progress, LogBase &log);
    void sendBodyIntoResponse(ClsHttpResponse &response, XString &verb, XString &url, const DataBuffer &bytes,
                              XString &contentType, bool md5, bool gzip, ProgressEvent *progress, LogBase &log);
    bool putTextWorker(XString &url, XString &text, XString &charset, XString &contentType, bool md5, bool gzip,
                       XString &out, ProgressEvent *progress, LogBase &log);
    bool binaryTextMethod(const char *name, int32_t bgId, XString &url, DataBuffer &bytes, XString &contentType,
                          bool md5, bool gzip, XString &out, ProgressEvent *progress);
    bool binaryTextWorker(const char *name, XString &url, const DataBuffer &bytes, XString &contentType, bool md5,
                          bool gzip, XString &out, ProgressEvent *progress, LogBase &log);
    bool xmlRpcMethod(int32_t bgId, XString &url, XString &xml, XString &out, ProgressEvent *progress);
    bool xmlRpcWorker(bool put, XString &url, XString &xml, XString &out, ProgressEvent *progress, LogBase &log);
    static void responseBodyText(HttpResult &result, DataBuffer &body, XString &out);
    void getLockedText(const StringBuffer &field, XString &out);
    void putLockedText(StringBuffer &field, XString &v);
    int32_t lockedInt(const int32_t &field);
    void putLockedInt(int32_t &field, int32_t v);
    // The cookie file name of the domain, logged; false (logged) when it has none.
    bool cookieFileName(XString &domain, StringBuffer &name);
    // SetRequestHeader without its lock and log context.
    void setRequestHeaderCore(XString &name, XString &value);
    // Workers of the calls that the background table also runs.
    ClsHttpResponse *synchronousRequestWorker(XString &domain, int32_t port, bool tls, ClsHttpRequest &request,
                                              ProgressEvent *progress, LogBase &log);
    ClsHttpResponse *getHeadWorker(XString &url, ProgressEvent *progress, LogBase &log);
    ClsHttpResponse *postUrlEncodedWorker(XString &url, ClsHttpRequest &request, ProgressEvent *progress,
                                          LogBase &log);
    bool quickGetWorker(XString &url, DataBuffer &out, ProgressEvent *progress, LogBase &log,
                        const char *name = "QuickGet");
    // The GET of the in-memory methods; a status of 400 or more is logged and fails.
    bool quickGetBody(XString &url, DataBuffer &out, ProgressEvent *progress, LogBase &log);
    ClsHttpResponse *quickGetObjWorker(XString &url, ProgressEvent *progress, LogBase &log);
    bool downloadHashWorker(XString &url, XString &hashAlg, XString &encoding, XString &out, ProgressEvent *progress,
                            LogBase &log);
    // The rows of the background table that return a response, and the rest.
    bool runBgResponseCall(int32_t id, bool &ok);
    ClsHttpResponse *runBgBodyCall(int32_t id);
    bool runBgTransferCall(int32_t id, bool &ok);
    bool runBgBinaryCall(int32_t id, bool &ok);
    // A request object rebuilt from its stored XML form, or null.
    static ClsHttpRequest *requestFromXml(XString *xml);

    // The S3 request steps and workers.
    bool s3SignRequest(S3RequestScope &scope, S3Request &req, LogBase &log);
    bool s3TextRequest(S3Request &req, XString &out, ProgressEvent *progress, LogBase &log);
    void s3LogAnswer(LogBase &log);
    bool s3ListBucketsWorker(XString &outXml, ProgressEvent *progress, LogBase &log);
    bool s3DeleteOrCreate(const char *name, int32_t bgId, const char *verb, XString &bucket, XString *object,
                          ProgressEvent *progress);
    bool s3DeleteOrCreateWorker(const char *name, const char *verb, XString &bucket, XString *object,
                                ProgressEvent *progress, LogBase &log);
    bool s3ListObjectsWorker(XString &bucket, XString &outXml, ProgressEvent *progress, LogBase &log);
    bool s3DownloadData(S3Request &req, XString *localPath, DataBuffer &out, int32_t &status,
                        ProgressEvent *progress, LogBase &log);
    bool s3DownloadWorker(const char *name, XString &bucket, XString &object, const S3DownloadTarget &target,
                          ProgressEvent *progress, LogBase &log);
    int32_t s3FileExistsWorker(XString &bucket, XString &object, ProgressEvent *progress, LogBase &log);
    bool s3PutBody(const char *url, const char *localPath, const DataBuffer &bytes, XString &contentType,
                   XString &out, ProgressEvent *progress, LogBase &log);
    bool s3UploadData(const char *localPath, const StringBuffer &fileDigest, const DataBuffer &bytes,
                      XString &contentType, XString &bucket, XString &object, ProgressEvent *progress, LogBase &log);
    bool s3UploadWorker(const char *name, const HttpBodySource &source, XString &contentType, XString &bucket,
                        XString &object, ProgressEvent *progress, LogBase &log);
    bool s3FileDigest(const char *localPath, StringBuffer &out, ProgressEvent *progress, LogBase &log);
    bool s3DeleteObjectsXml(ClsStringArray &names, StringBuffer &out, LogBase &log);
    ClsHttpResponse *s3PostDelete(XString &bucket, const StringBuffer &xml, ProgressEvent *progress, LogBase &log);
    // The call run at once by work, or stored with its arguments for the
    // background thread: then whether the thread started, or null for a
    // response. A call refused while another runs fails.
    template <typename Work, typename... Args>
    auto runOrStore(const char *name, int32_t methodId, Work work, const Args &...args) -> decltype(work())
    {
        using Result = decltype(work());
        if (!bgAllowsCall(name))
            return Result{};
        CritSecExitor lock(this);
        if (!get_UseBgThread())
            return work();
        const bool started = dispatchBgCall(name, methodId, args...);
        if constexpr (std::is_same_v<Result, bool>)
            return started;
        else
            return Result{};
    }
    // Stores the arguments, in their order, as the call's own and starts the thread.
    template <typename... Args> bool dispatchBgCall(const char *name, int32_t methodId, const Args &...args)
    {
        beginBgCall(name, methodId);
        (pushBgArg(args), ...);
        return finishBgCall();
    }
    void pushBgArg(const XString &text) { m_bg.pushStringArg(text); }
    void pushBgArg(const DataBuffer &bytes) { m_bg.pushBytesArg(bytes); }
    void pushBgArg(int32_t value) { m_bg.pushIntArg(value); }
    void pushBgArg(bool flag) { m_bg.pushBoolArg(flag); }
    // No silent conversions (a pointer would become a flag).
    template <typename T> void pushBgArg(const T &) = delete;

    _zdAwsS3 m_aws;
    StringBuffer m_awsSubResources;
    StringBuffer m_awsEndpoint{kDefaultAwsEndpoint};
    bool m_awsUseHttps = false;
    _clsBgTask m_bg;
    ClsHttpResponse *m_bgResponse = nullptr;
};
