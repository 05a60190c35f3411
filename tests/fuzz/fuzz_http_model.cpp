// The parsers of what an HTTP peer or a stored file sends: header text into
// fields, address lists, URLs, response heads, Set-Cookie fields, cookie jar
// documents and cache file headers. The first byte picks the parser; the
// rest is the input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/containers/ZdHashMap.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "http/cache/ClsCache.h"
#include "http/cookies/CookieMgr.h"
#include "http/cookies/ZdCookieJar.h"
#include "http/engine/HttpResponseHeader.h"
#include "http/mime/MimeHeader.h"
#include "text/mime/MimeParser.h"
#include "http/mime/ZdEmailAddress.h"
#include "http/url/UrlObject.h"
#include "http/url/ZandrelUrl.h"
#include "text/ZdCharset.h"
#include "tests/support/ScratchFolder.h"

namespace {

void fuzzHeader(const StringBuffer &text)
{
    LogNull log;
    MimeHeader h;
    h.loadMimeHeaderText(text.getString(), nullptr, 0, StringBuffer(), log);
    StringBuffer out;
    _zdCharset cs;
    h.getMimeHeader(out, nullptr, cs, false, log);
    h.getFieldAttribute("Content-Type", "boundary", out, log);
    MimeParser::getFieldNames(text.getString(), out);
    MimeParser::relaxedHeader(text.getString(), out);
    MimeParser::getNthHeaderFieldValue(1, text.getString(), "a", out);
}

void fuzzAddresses(const StringBuffer &text)
{
    LogNull log;
    ExtPtrArray list;
    list.setOwnsItems(true);
    _zdEmailAddress::parseEmailAddressList(text.getString(), list, log);
    StringBuffer out;
    _zdEmailAddress::emitAsMimeField(list, 65001, true, true, true, out, log);
    _zdEmailAddress single;
    single.loadSingle(text.getString(), log);
}

void fuzzUrl(const StringBuffer &text)
{
    LogNull log;
    UrlObject u;
    u.urlObject_loadUrl(text.getString(), log);
    StringBuffer out;
    ZandrelUrl::resolveRelativeUrl("http://h.example/a/b", text.getString(), out, log);
    ZandrelUrl::getBaseDomain(text.getString(), out);
}

void fuzzResponse(const StringBuffer &text)
{
    LogNull log;
    HttpResponseHeader h;
    h.setFromText(text.getString(), log);
    ExtPtrArray cookies;
    cookies.setOwnsItems(true);
    h.getCookies(cookies, "h.example", log);
    _zdCookieJar jar;
    jar.mergeCookies(cookies);
    StringBuffer value;
    jar.getCookieHeaderValue(StringBuffer("h.example"), true, "/", value, log);
}

void fuzzJar(const StringBuffer &text)
{
    LogNull log;
    _zdHashMap store;
    store.insertStr("h_example.xml", text.getString());
    CookieMgr mgr;
    std::unique_ptr<_zdCookieJar> jar(mgr.loadCookieJar("memory", &store, StringBuffer("h.example"), "/", log));
}

void fuzzCacheFile(const uint8_t *data, size_t size)
{
    // One cache root for every input, removed when the run ends.
    static const zdtest::ScratchFolder scratch("fuzzcache");
    if (scratch.path().empty())
        return;
    const std::string &dir = scratch.path();
    ClsCache *cache = ClsCache::createNew();
    XString root(dir.c_str());
    cache->AddRoot(root);
    XString path;
    cache->getCacheFilePath("k", path);
    std::string p = path.getUtf8();
    for (char &c : p)
        if (c == '\\')
            c = '/';
    if (FILE *f = fopen(p.c_str(), "wb")) {
        fwrite(data, 1, size, f);
        fclose(f);
    }
    LogNull log;
    DataBuffer out;
    cache->fetchFromCache("k", out, log);
    XString key("k"), etag;
    cache->getEtag(key, etag, log);
    cache->DeleteAllExpired();
    cache->release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    StringBuffer text;
    text.appendN(data + 1, uint32_t(size - 1));
    switch (data[0] % 6) {
    case 0:
        fuzzHeader(text);
        break;
    case 1:
        fuzzAddresses(text);
        break;
    case 2:
        fuzzUrl(text);
        break;
    case 3:
        fuzzResponse(text);
        break;
    case 4:
        fuzzJar(text);
        break;
    default:
        fuzzCacheFile(data + 1, size - 1);
        break;
    }
    return 0;
}
