#!/usr/bin/python3
"""Writes the public HTTP client's members from one list: lib/api/ZdHttp.h
(the class), lib/api/ZdHttpMembers.cpp (properties and methods),
lib/api/ZdHttpAsync.cpp (the ...Async methods) and
lib/api/HttpAsyncAdapters.h/.cpp (their task functions). Each member names
its shape and the ClsHttp member it reaches; the templates of
lib/api/WrapperCalls.h and lib/api/TaskAdapter.h do the forwarding; their
names are written with :: since ring forms such as putText() would hide them.
Run from the project root: python3 tools/gen_zdhttp.py"""
import os
import sys

# --- Properties -------------------------------------------------------------
# P(name, type, get, put, ro, note): type s string, b bool, i integer,
# y bytes. get/put default to ClsHttp::get_<name> and ClsHttp::put_<name>; a
# bare member name means one of ClsHttp; ro leaves out the setter.


class P:
    def __init__(self, name, kind, get=None, put=None, ro=False, note=None):
        self.name, self.kind, self.ro, self.note = name, kind, ro, note
        self.get = impl(get or 'get_' + name)
        self.put = None if ro else impl(put or 'put_' + name)


def impl(member):
    return member if '::' in member else 'ClsHttp::' + member


BG = '_zdHttpBgPart::'

PROPERTY_GROUPS = [
    ('Default header fields of the requests; an empty value removes the field.', [
        P('Accept', 's'), P('AcceptCharset', 's'), P('AcceptLanguage', 's'), P('Connection', 's'),
        P('Referer', 's'), P('UserAgent', 's'),
    ]),
    ('HTTP options.', [
        P('AddHostHeader', 'b', note='true also removes every default "Host" field'),
        P('AllowGzip', 'b', note='false sends an empty Accept-Encoding instead of "gzip"'),
        P('AllowHeaderFolding', 'b'), P('BearerToken', 's'),
        P('UseFirefoxUserAgent', 'b'), P('UseIeUserAgent', 'b'),
        P('FollowRedirects', 'b'), P('KeepResponseBody', 'b'),
        P('Login', 's'), P('LoginDomain', 's'),
        P('MaxResponseSize', 'i'), P('MaxUrlLen', 'i'), P('Password', 's'),
        P('ReadTimeout', 'i', note='in seconds'),
        P('SaveCookies', 'b'), P('SendBufferSize', 'i', note='kept within 300..3,000,000; 0 or less is 65535'),
        P('SendCookies', 'b'),
        P('RequiredContentType', 's', note='kept up to its first ";", trimmed'),
        P('RedirectVerb', 's'), P('StreamResponseBodyPath', 's'),
        P('CookieDir', 's', note='empty or "memory" keeps the cookies in memory'),
    ]),
    ('Authentication method: one at a time.', [
        P('BasicAuth', 'b'), P('DigestAuth', 'b'), P('NegotiateAuth', 'b'), P('NtlmAuth', 'b'),
        P('OAuth1', 'b'),
    ]),
    ('OAuth 1.0a.', [
        P('OAuthCallback', 's'), P('OAuthConsumerKey', 's'), P('OAuthConsumerSecret', 's'), P('OAuthRealm', 's'),
        P('OAuthSignatureMethod', 's'), P('OAuthToken', 's'), P('OAuthTokenSecret', 's'), P('OAuthVerifier', 's'),
    ]),
    ('Cache.', [
        P('FetchFromCache', 'b'), P('CacheDirLevels', 'i'), P('CacheRootCount', 'i', ro=True),
        P('UpdateCache', 'b'), P('DefaultFreshMinutes', 'i'), P('FreshnessRule', 'i'),
        P('SpareCacheFlag', 'b'), P('IgnoreNoCacheDirectives', 'b'), P('LastModifiedPercent', 'i'),
        P('MaxFreshMinutes', 'i'), P('MinFreshMinutes', 'i'),
    ]),
    ('Amazon S3.', [
        P('AwsAccessKey', 's'), P('AwsSecretKey', 's'), P('AwsRegion', 's'), P('AwsEndpoint', 's'),
        P('AwsSignatureVersion', 'i', note='4 for any value above 3, else 2'),
        P('AwsSubResources', 's'), P('AwsUseHttps', 'b'),
    ]),
    ('Outcome of the last request.', [
        P('LastContentType', 's', ro=True), P('LastHeader', 's', ro=True),
        P('LastModified', 's', ro=True, note='the "Last-Modified" date as year-month-day, or empty'),
        P('LastResponseBody', 's', ro=True), P('LastResponseHeader', 's', ro=True),
        P('LastStatus', 'i', ro=True), P('LastStatusText', 's', ro=True), P('WasRedirected', 'b', ro=True),
        P('FinalRedirectUrl', 's', ro=True, note='the URL of the last redirect followed, or empty'),
    ]),
    ('The client as a whole.', [
        P('MaxConnections', 'i'), P('SessionLogFilename', 's'),
    ]),
    ('Connections.', [
        P('BandwidthThrottleDown', 'i', get='getRecvThrottle', put='setRecvThrottle'),
        P('BandwidthThrottleUp', 'i', get='getSendThrottle', put='setSendThrottle'),
        P('ClientIpAddress', 's'), P('ConnectFailReason', 'i', ro=True),
        P('ConnectTimeout', 'i', note='in seconds'), P('PreferIpv6', 'b'),
        P('SoRcvBuf', 'i'), P('SoSndBuf', 'i'),
    ]),
    ('SOCKS proxy.', [
        P('SocksHostname', 's'), P('SocksPassword', 's'), P('SocksPort', 'i'), P('SocksUsername', 's'),
        P('SocksVersion', 'i', note='4 or 5; any other value means no SOCKS proxy'),
    ]),
    ('HTTP proxy.', [
        P('HttpProxyAuthMethod', 's', get='getHttpProxyAuthMethod', put='putHttpProxyAuthMethod'),
        P('HttpProxyHostname', 's', get='getHttpProxyHostname', put='putHttpProxyHostname'),
        P('HttpProxyDomain', 's', get='getHttpProxyDomain', put='putHttpProxyDomain'),
        P('HttpProxyPassword', 's', get='getHttpProxyPassword', put='putHttpProxyPassword'),
        P('HttpProxyPort', 'i'),
        P('HttpProxyUsername', 's', get='getHttpProxyUsername', put='putHttpProxyUsername'),
        P('UseIEProxy', 'b', get='get_UseIeProxy', put='put_UseIeProxy'),
    ]),
    ('TLS.', [
        P('RequireSslCertVerify', 'b'),
        P('SslAllowedCiphers', 's', get='get_AllowedCiphers', put='put_AllowedCiphers'),
        P('SslProtocol', 's', get='get_TlsProtocol', put='put_TlsProtocol'),
        P('TlsCipherSuite', 's', get='get_NegotiatedCipherSuite', ro=True),
        P('TlsPinSet', 's'),
        P('TlsVersion', 's', get='get_NegotiatedTlsVersion', ro=True),
    ]),
    ('The legacy background call (UseBgThread).', [
        P('BgLastErrorText', 's', get=BG + 'lastErrorText', ro=True),
        P('BgPercentDone', 'i', get=BG + 'percentDone', ro=True),
        P('BgProgressInfoCount', 'i', get=BG + 'progressInfoCount', ro=True),
        P('BgResultData', 'y', get=BG + 'resultData', ro=True, note='the caller\'s buffer emptied, then filled'),
        P('BgResultInt', 'i', get=BG + 'resultInt', ro=True),
        P('BgResultString', 's', get=BG + 'resultString', ro=True),
        P('BgTaskFinished', 'b', get=BG + 'finished', ro=True),
        P('BgTaskRunning', 'b', get=BG + 'running', ro=True),
        P('BgTaskSuccess', 'b', get=BG + 'succeeded', ro=True),
        P('KeepBgProgressInfo', 'b', get=BG + 'keepProgressInfo', put=BG + 'setKeepProgressInfo'),
        P('UseBgThread', 'b'),
    ]),
    ('Every call of the object.', [
        P('AbortRequested', 'b'), P('HeartbeatIntervalMs', 'i'),
        P('PercentScale', 'i', note='kept within 100..100000 (values below 10 are 100)'),
    ]),
]

# --- Methods ----------------------------------------------------------------
# M(name, shape, params, impl, async_, note, async_impl). Shapes: flag (bool result),
# kept (bool answer, the flag left false), int (integer answer, the flag left
# false, -1 when the call cannot be made), text (a ZdString output and the
# ring forms), resp (a new ZdHttpResponse), cert (a new ZdCert), void. Parameters are
# "kind:name" with kind s const char* (the default), i int, b bool,
# y ZdByteData input, Y ZdByteData output, r ZdHttpRequest, d ZdBinData
# (its bytes sent or filled), q ZdStringBuilder (its text sent or filled),
# a ZdStringArray, t ZdDateTime, k ZdPrivateKey, c ZdCert, j ZdJsonObject,
# h ZdHashtable.

CPP_TYPES = {'s': 'const char *', 'i': 'int ', 'b': 'bool ', 'y': 'ZdByteData &', 'Y': 'ZdByteData &',
             'r': 'ZdHttpRequest &', 'd': 'ZdBinData &', 'q': 'ZdStringBuilder &', 'a': 'ZdStringArray &',
             't': 'ZdDateTime &', 'k': 'ZdPrivateKey &', 'c': 'ZdCert &', 'j': 'ZdJsonObject &',
             'h': 'ZdHashtable &'}
# The kinds that are public objects: a task stores their implementation.
OBJECT_KINDS = 'rdqatkcjh'


class M:
    def __init__(self, name, shape, params='', impl_=None, async_=False, note=None, async_impl=None):
        self.name, self.shape, self.async_, self.note = name, shape, async_, note
        self.impl = impl(impl_ or name)
        # The task calls a form over the holder object where the ClsHttp
        # method takes the buffer inside it.
        self.async_impl = impl(async_impl) if async_impl else self.impl
        self.params = []
        for p in params.split():
            kind, _, pname = p.rpartition(':')
            self.params.append((kind or 's', pname))

    def param_list(self, extra=()):
        return [CPP_TYPES[k] + n for k, n in self.params] + list(extra)

    def names(self, inputs_only=False):
        return [n for k, n in self.params if not (inputs_only and k == 'Y')]

    def rings(self):
        first = self.name[0].lower() + self.name[1:]
        if self.name.startswith('Get') and not self.name.startswith('GetBg'):
            rest = self.name[3:]
            return [first, rest[0].lower() + rest[1:]]
        return [first]

    def async_result(self):
        if self.shape == 'flag':
            return 'Bytes' if any(k == 'Y' for k, _ in self.params) else 'Bool'
        return {'text': 'String', 'resp': 'Object', 'cert': 'Object', 'int': 'Int'}[self.shape]


METHOD_GROUPS = [
    ('Downloads: true only when the body was stored in the file.', [
        M('Download', 'flag', 'url localPath', async_=True),
        M('DownloadAppend', 'flag', 'url localPath', async_=True),
        M('ResumeDownload', 'flag', 'url localPath', async_=True,
          note='asks only for the bytes past the end of the existing file'),
        M('DownloadHash', 'text', 'url hashAlgorithm encoding', async_=True,
          note='the digest of the body, encoded'),
        M('DownloadBd', 'flag', 'url d:bd', async_=True, note='the body into the binary-data object'),
        M('DownloadSb', 'flag', 'url charset q:sb', async_=True,
          note='the body, read in the charset, into the builder'),
    ]),
    ('Requests whose answer is the body.', [
        M('QuickGet', 'flag', 'url Y:out', async_=True),
        M('QuickGetStr', 'text', 'url', async_=True),
        M('QuickGetBd', 'flag', 'url d:bd', async_=True, async_impl='quickGetIntoBd'),
        M('QuickGetSb', 'flag', 'url q:sb', async_=True, async_impl='quickGetIntoSb'),
        M('QuickPutStr', 'text', 'url', async_=True),
        M('QuickDeleteStr', 'text', 'url', async_=True),
        M('PostBinary', 'text', 'url y:data contentType b:md5 b:gzip', async_=True),
        M('PutBinary', 'text', 'url y:data contentType b:md5 b:gzip', async_=True),
        M('PutText', 'text', 'url text charset contentType b:md5 b:gzip', async_=True),
        M('XmlRpc', 'text', 'url xmlIn', async_=True),
        M('XmlRpcPut', 'text', 'url xmlIn', async_=True),
    ]),
    ('Requests whose answer is a new response, or null.', [
        M('GetHead', 'resp', 'url', async_=True),
        M('PostJson', 'resp', 'url jsonText', async_=True, note='the JSON as "application/jsonrequest"'),
        M('PostJson2', 'resp', 'url contentType jsonText', async_=True),
        M('PostJson3', 'resp', 'url contentType j:jsonObject', async_=True,
          note='the object emitted as JSON text, sent as PostJson2 sends'),
        M('PostUrlEncoded', 'resp', 'url r:req', async_=True),
        M('PostXml', 'resp', 'url xmlText charset', async_=True),
        M('PBinary', 'resp', 'verb url y:data contentType b:md5 b:gzip', async_=True),
        M('PText', 'resp', 'verb url text charset contentType b:md5 b:gzip', async_=True),
        M('PBinaryBd', 'resp', 'verb url d:data contentType b:md5 b:gzip', async_=True, async_impl='pBinaryFromBd'),
        M('PTextSb', 'resp', 'verb url q:sb charset contentType b:md5 b:gzip', async_=True,
          async_impl='pTextFromSb'),
        M('QuickGetObj', 'resp', 'url', async_=True),
        M('SynchronousRequest', 'resp', 'domain i:port b:ssl r:req', async_=True,
          note='the request sent as it is to the host and port'),
        M('BgResponseObject', 'resp', impl_='takeBgResponse',
          note='the response of the last background call, which the client then no longer holds'),
    ]),
    ('Amazon S3.', [
        M('S3_CreateBucket', 'flag', 'bucket', async_=True),
        M('S3_DeleteBucket', 'flag', 'bucket', async_=True),
        M('S3_DeleteObject', 'flag', 'bucket objectName', async_=True),
        M('S3_DeleteMultipleObjects', 'resp', 'bucket a:objectNames', async_=True,
          note='a name may carry ";VersionId=..."'),
        M('S3_DownloadBytes', 'flag', 'bucket objectName Y:out', async_=True),
        M('S3_DownloadFile', 'flag', 'bucket objectName localPath', async_=True),
        M('S3_DownloadString', 'text', 'bucket objectName charset', async_=True),
        M('S3_FileExists', 'int', 'bucket objectName', async_=True, note='1 exists, 0 does not, -1 no answer'),
        M('S3_ListBucketObjects', 'text', 'bucket', async_=True,
          note='the bucket may be followed by "?" and list parameters'),
        M('S3_ListBuckets', 'text', async_=True),
        M('S3_UploadBytes', 'flag', 'y:data contentType bucket objectName', async_=True),
        M('S3_UploadFile', 'flag', 'localPath contentType bucket objectName', async_=True),
        M('S3_UploadString', 'flag', 'text charset contentType bucket objectName', async_=True),
    ]),
    ('Connections.', [
        M('CloseAllConnections', 'flag', async_=True),
        M('DnsCacheClear', 'void', note='empties the process-wide DNS cache'),
        M('GetServerSslCert', 'cert', 'domain i:port', async_=True,
          note='the certificate the server presents in a TLS handshake'),
        M('SetSslClientCert', 'flag', 'c:cert', impl_='_zdHttpTlsPart::setSslClientCert'),
        M('SetSslClientCertPem', 'flag', 'pemData password'),
        M('SetSslClientCertPfx', 'flag', 'pfxPath password'),
    ]),
    ('Signing keys and service-account tokens.', [
        M('SetOAuthRsaKey', 'flag', 'k:key', note='the key of the OAuth 1.0a RSA signature methods'),
        M('G_SvcOauthAccessToken', 'text', 'issuer scope subject i:numSeconds c:cert', async_=True,
          note='the access token for a JWT signed with the certificate\'s private key'),
        M('G_SvcOauthAccessToken2', 'text', 'h:claimsHashTable i:numSeconds c:cert', async_=True,
          note='the claims "iss", "scope", "sub" and "aud" taken from the table'),
    ]),
    ('Default request header and URL variables.', [
        M('SetRequestHeader', 'void', 'name value', note='an empty value removes the field'),
        M('RemoveRequestHeader', 'void', 'name'),
        M('GetRequestHeader', 'text', 'name'),
        M('HasRequestHeader', 'kept', 'name'),
        M('SetUrlVar', 'flag', 'name value', note='replaces {$name} in later URLs'),
        M('ClearUrlVars', 'void'),
        M('AddQuickHeader', 'flag', 'name value'),
        M('RemoveQuickHeader', 'flag', 'name'),
    ]),
    ('Cookies.', [
        M('ClearInMemoryCookies', 'void'),
        M('GetCookieXml', 'text', 'domain', note='the cookie jar of the domain\'s base domain as XML'),
        M('SetCookieXml', 'flag', 'domain cookieXml'),
    ]),
    ('Cache.', [
        M('AddCacheRoot', 'void', 'dir'),
        M('GetCacheRoot', 'text', 'i:index'),
    ]),
    ('Texts made without a request.', [
        M('SleepMs', 'void', 'i:millisec'),
        M('GenTimeStamp', 'text', note='the current UTC time as "%a, %d %b %Y %H:%M:%S +0000"'),
        M('S3_GenerateUrl', 'text', 'bucket path t:expire', impl_='_zdHttpS3Part::generateUrl',
          note='a pre-signed GET URL of signature version 2, always https'),
        M('S3_GenerateUrlV4', 'text', 'b:useHttps bucket path i:numSecondsValid awsService'),
        M('GetDomain', 'text', 'url'),
        M('GetUrlPath', 'text', 'url'),
        M('ExtractMetaRefreshUrl', 'text', 'htmlContent', note='the target of the HTML\'s meta refresh'),
        M('RenderGet', 'text', 'url', note='the request a GET of the URL would send; nothing is sent'),
        M('UrlDecode', 'text', 'text'),
        M('UrlEncode', 'text', 'text'),
    ]),
    ('The legacy background call.', [
        M('BgTaskAbort', 'void', impl_=BG + 'abort'),
        M('ClearBgProgressInfo', 'void', impl_=BG + 'clearProgressInfo'),
        M('GetBgProgressInfoName', 'text', 'i:index', impl_=BG + 'progressInfoName'),
        M('GetBgProgressInfoValue', 'text', 'i:index', impl_=BG + 'progressInfoValue'),
    ]),
]

# The order of the asynchronous methods in the adapter table.
ASYNC_ORDER = [
    'CloseAllConnections', 'Download', 'DownloadAppend', 'ResumeDownload', 'DownloadHash', 'QuickDeleteStr',
    'QuickGetStr', 'QuickPutStr', 'GetHead', 'PostJson', 'PostJson2', 'PostUrlEncoded', 'QuickGetObj',
    'SynchronousRequest', 'QuickGet', 'PostBinary', 'PutBinary', 'PutText', 'XmlRpc', 'XmlRpcPut', 'PBinary',
    'PostXml', 'PText', 'S3_CreateBucket', 'S3_DeleteBucket', 'S3_DeleteObject', 'S3_DownloadBytes',
    'S3_DownloadFile', 'S3_DownloadString', 'S3_FileExists', 'S3_ListBucketObjects', 'S3_ListBuckets',
    'S3_UploadBytes', 'S3_UploadFile', 'S3_UploadString', 'DownloadBd', 'DownloadSb', 'QuickGetBd', 'QuickGetSb',
    'PBinaryBd', 'PTextSb', 'PostJson3', 'S3_DeleteMultipleObjects', 'G_SvcOauthAccessToken',
    'G_SvcOauthAccessToken2', 'GetServerSslCert',
]

GENERATED = '// Generated by tools/gen_zdhttp.py from its member list; do not edit.\n'


def wrapped(head, params, tail, width=120):
    """head(params)tail on one line, or broken after commas with the
    continuation lines under the first parameter."""
    line = f'{head}({", ".join(params)}){tail}'
    if len(line) <= width:
        return line
    lines, current, pad = [], head + '(', ' ' * (len(head.lstrip('\n')) + 1)
    for i, p in enumerate(params):
        piece = p + (', ' if i + 1 < len(params) else ')' + tail)
        if len(current) + len(piece.split('\n')[0].rstrip()) > width and current.strip() != head.strip() + '(':
            lines.append(current.rstrip())
            current = pad
        current += piece
    return '\n'.join(lines + [current])


def lower_first(name):
    return name[0].lower() + name[1:]


def comment(text, indent='    '):
    return f'{indent}// {text[0].upper()}{text[1:]}.\n' if text else ''


def property_decls(p):
    out = comment(p.note)
    if p.kind == 's':
        out += f'    void get_{p.name}(ZdString &out);\n    const char *{lower_first(p.name)}();\n'
        if not p.ro:
            out += f'    void put_{p.name}(const char *value);\n'
    elif p.kind == 'y':
        out += f'    bool get_{p.name}(ZdByteData &out);\n'
    else:
        t = 'bool' if p.kind == 'b' else 'int'
        out += f'    {t} get_{p.name}();\n'
        if not p.ro:
            out += f'    void put_{p.name}({t} value);\n'
    return out


def property_defs(p):
    n = p.name
    if p.kind == 's':
        out = (f'void ZdHttp::get_{n}(ZdString &out) {{ ::getText<&{p.get}>(*this, out); }}\n'
               f'const char *ZdHttp::{lower_first(n)}() {{ return ::textProperty<&{p.get}>(*this); }}\n')
        if not p.ro:
            out += f'void ZdHttp::put_{n}(const char *value) {{ ::putText<&{p.put}>(*this, value); }}\n'
        return out
    if p.kind == 'y':
        return f'bool ZdHttp::get_{n}(ZdByteData &out) {{ return ::getBytes<&{p.get}>(*this, out); }}\n'
    t = 'bool' if p.kind == 'b' else 'int'
    out = f'{t} ZdHttp::get_{n}() {{ return ::getValue<&{p.get}>(*this); }}\n'
    if not p.ro:
        out += f'void ZdHttp::put_{n}({t} value) {{ ::putValue<&{p.put}>(*this, value); }}\n'
    return out


def method_decls(m):
    out = comment(m.note)
    if m.shape == 'text':
        out += wrapped(f'    bool {m.name}', m.param_list(['ZdString &out']), ';\n')
        for ring in m.rings():
            out += wrapped(f'    const char *{ring}', m.param_list(), ';\n')
        return out
    return out + wrapped(f'    {RESULTS[m.shape]}{m.name}', m.param_list(), ';\n')


RESULTS = {'flag': 'bool ', 'kept': 'bool ', 'int': 'int ', 'resp': 'ZdHttpResponse *', 'cert': 'ZdCert *',
           'void': 'void '}


def function(result, name, params, body):
    """A definition on one line when it fits, else with its body below."""
    one = f'{result}ZdHttp::{name}({", ".join(params)}) {{ {body} }}\n'
    if len(one) <= 121:
        return one
    return wrapped(f'{result}ZdHttp::{name}', params, f'\n{{\n    {body}\n}}\n')


def method_defs(m):
    args = ''.join(', ' + n for n in m.names())
    if m.shape == 'text':
        out = function('bool ', m.name, m.param_list(['ZdString &out']), f'return ::callText<&{m.impl}>(*this, out{args});')
        for ring in m.rings():
            out += function('const char *', ring, m.param_list(), f'return ::textRing<&{m.impl}>(*this{args});')
        return out
    body = {
        'flag': f'return ::callFlag<&{m.impl}>(*this{args});',
        'kept': f'return ::callKept<&{m.impl}>(*this, false{args});',
        'int': f'return ::callKept<&{m.impl}>(*this, -1{args});',
        'resp': f'return ::callNew<ZdHttpResponse, &{m.impl}>(*this{args});',
        'cert': f'return ::callNew<ZdCert, &{m.impl}>(*this{args});',
        'void': f'::callDone<&{m.impl}>(*this{args});',
    }[m.shape]
    return function(RESULTS[m.shape], m.name, m.param_list(), body)


def async_params(m):
    return [CPP_TYPES[k] + n for k, n in m.params if k != 'Y']


def async_decl(m):
    return wrapped(f'    ZdTask *{m.name}Async', async_params(m), ';\n')


def async_def(m):
    pushed = ''.join(', ' + (n + '.getImpl()' if k in OBJECT_KINDS else n) for k, n in m.params if k != 'Y')
    return function('ZdTask *', m.name + 'Async', async_params(m),
                    f'return startHttpAsync(*this, _zdHttpAsync::{m.name}{pushed});')


HEADER_TOP = '''// The public HTTP client: a narrow wrapper over one ClsHttp, whose
// connections, cookies and settings end with it. Properties read and write
// the client's own settings; methods clear the last-call success flag and set
// it from their outcome; response-returning methods hand back a new
// ZdHttpResponse that the caller deletes, or null. An ...Async method sends
// nothing: its task makes the call when it runs, on a client reference of
// its own, so the task may outlive this object.
''' + GENERATED + '''#pragma once

#include "api/ZdBinData.h"
#include "api/ZdByteData.h"
#include "api/ZdCert.h"
#include "api/ZdClassWithCallbacks.h"
#include "api/ZdDateTime.h"
#include "api/ZdHashtable.h"
#include "api/ZdHttpRequest.h"
#include "api/ZdHttpResponse.h"
#include "api/ZdJsonObject.h"
#include "api/ZdPrivateKey.h"
#include "api/ZdString.h"
#include "api/ZdStringArray.h"
#include "api/ZdStringBuilder.h"
#include "api/ZdTask.h"

class ClsHttp;
class ZdBaseProgress;

class ZdHttp : public ZdClassWithCallbacks {
public:
    // Holds a new client.
    ZdHttp();
    // The bases only; a client comes through attachImpl.
    explicit ZdHttp(int);
    ~ZdHttp() override = default;

    // Null when memory runs out.
    static ZdHttp *createNew();
    // Adopts the client's reference; null or the held one changes nothing.
    void attachImpl(ClsHttp *impl);
    // Closes the client's connections.
    void resetContent();

    // The application's callback object, held through its weak pointer;
    // null clears it. The getter answers null once the object is gone.
    void put_EventCallbackObject(ZdBaseProgress *obj);
    ZdBaseProgress *get_EventCallbackObject();
'''


def header():
    out = HEADER_TOP
    for title, props in PROPERTY_GROUPS:
        out += f'\n    // --- {title}\n' + ''.join(property_decls(p) for p in props)
    for title, methods in METHOD_GROUPS:
        out += f'\n    // --- {title}\n' + ''.join(method_decls(m) for m in methods)
    out += '\n    // --- Asynchronous twins: the arguments stored now, the call made by the task.\n'
    out += ''.join(async_decl(by_name(n)) for n in ASYNC_ORDER)
    return out + '};\n'


MEMBERS_TOP = GENERATED + '''#include "api/ZdHttp.h"

#include "api/HttpClientParts.h"
#include "api/WrapperCalls.h"
#include "core/containers/ClsHashtable.h"
#include "http/client/ClsHttp.h"
#include "http/client/ClsHttpRequest.h"
#include "http/client/ClsHttpResponse.h"
#include "json/ClsJsonObject.h"
#include "os/time/ClsDateTime.h"
#include "pki/api/ClsCert.h"
#include "pki/keys/ClsPrivateKey.h"
#include "text/ClsStringArray.h"
'''


def members():
    out = MEMBERS_TOP
    for _, props in PROPERTY_GROUPS:
        out += '\n' + ''.join(property_defs(p) for p in props)
    for _, methods in METHOD_GROUPS:
        out += '\n' + ''.join(method_defs(m) for m in methods)
    return out


def async_members():
    out = GENERATED + '#include "api/HttpAsyncAdapters.h"\n#include "api/ZdHttp.h"\n\n'
    return out + ''.join(async_def(by_name(n)) for n in ASYNC_ORDER)


def adapters_header():
    names = ''.join(f'    {n},\n' for n in ASYNC_ORDER)
    return f'''// The task functions of the public client's asynchronous methods, one row
// per method: the ClsHttp method it runs and the result it stores.
{GENERATED}#pragma once

#include <cstddef>
#include <utility>

#include "api/AsyncCall.h"
#include "api/TaskAdapter.h"

enum class _zdHttpAsync {{
{names}}};

extern const _zdAsyncMethod kHttpAsyncMethods[];
extern const size_t kHttpAsyncMethodCount;

const _zdAsyncMethod &httpAsyncMethod(_zdHttpAsync which);

// The task of one asynchronous method over the wrapper's client.
template <typename Wrapper, typename... A> ZdTask *startHttpAsync(Wrapper &wrapper, _zdHttpAsync which, A &&...args)
{{
    const _zdAsyncMethod &row = httpAsyncMethod(which);
    return startAsync(wrapper, row.name, row.function, std::forward<A>(args)...);
}}
'''


def adapters_source():
    rows = ''.join(f'    asyncMethod<&{by_name(n).async_impl}, R::{by_name(n).async_result()}>("{n}Async"),\n'
                   for n in ASYNC_ORDER)
    return f'''{GENERATED}#include "api/HttpAsyncAdapters.h"

#include "core/buffers/ClsBinData.h"
#include "core/containers/ClsHashtable.h"
#include "core/strings/ClsStringBuilder.h"
#include "http/client/ClsHttp.h"
#include "http/client/ClsHttpRequest.h"
#include "http/client/ClsHttpResponse.h"
#include "json/ClsJsonObject.h"
#include "pki/api/ClsCert.h"
#include "text/ClsStringArray.h"

using R = _zdTaskResult;

// In the order of _zdHttpAsync.
const _zdAsyncMethod kHttpAsyncMethods[] = {{
{rows}}};

const size_t kHttpAsyncMethodCount = sizeof(kHttpAsyncMethods) / sizeof(kHttpAsyncMethods[0]);

const _zdAsyncMethod &httpAsyncMethod(_zdHttpAsync which) {{ return kHttpAsyncMethods[static_cast<size_t>(which)]; }}
'''


def by_name(name):
    for _, methods in METHOD_GROUPS:
        for m in methods:
            if m.name == name:
                assert m.async_, name
                return m
    sys.exit(f'no method {name}')


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'lib', 'api')
    files = {
        'ZdHttp.h': header(),
        'ZdHttpMembers.cpp': members(),
        'ZdHttpAsync.cpp': async_members(),
        'HttpAsyncAdapters.h': adapters_header(),
        'HttpAsyncAdapters.cpp': adapters_source(),
    }
    declared = [m.name for _, ms in METHOD_GROUPS for m in ms if m.async_]
    assert sorted(declared) == sorted(ASYNC_ORDER), 'every asynchronous method is in the adapter table'
    for name, text in files.items():
        with open(os.path.join(root, name), 'w') as f:
            f.write(text)


if __name__ == '__main__':
    main()
