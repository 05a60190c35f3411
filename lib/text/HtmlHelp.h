// HTML routines over bytes (UTF-8 or an 8-bit charset), without a document
// tree: the tag normaliser and attribute lookup, the declared charset,
// rewriting into another charset, titles, meta values, base and refresh URLs,
// markup removal and numeric character references.
#pragma once

#include <cstdint>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"

class _zdHtmlHelp {
public:
    virtual ~_zdHtmlHelp() = default;

    // --- Charset handling ---
    // The first tag of the text in a regular form: one space before each
    // attribute, name="value", one closing '>'. log may be null.
    static void cleanTag(const char *tag, StringBuffer &out, LogBase *log);
    static void getAttrValue(const char *tag, const char *name, StringBuffer &out);
    static void getAttrValueSpaced(const char *tag, const char *name, StringBuffer &out);
    static void getCharset(const StringBuffer &html, StringBuffer &out, LogBase &log);
    static void getCharsetFromText(const char *text, StringBuffer &out);
    static void removeCharsetMeta(StringBuffer &html, LogBase &log);
    static bool ensureHtmlSkeleton(StringBuffer &html);
    static bool addCharsetMetaTag(StringBuffer &html, const char *charset, LogBase &log);
    static bool convertHtml(DataBuffer &html, const char *toCharset, const char *defaultFromCharset,
                            StringBuffer &fromCharset, LogBase &log);

    // --- Text routines ---
    static void getTitle(XString &html, XString &out);
    static void getTitleSb(const StringBuffer &html, StringBuffer &out);
    static void getMetaContent(const char *text, const char *name, StringBuffer &out);
    static void getMetaContentSb(const StringBuffer &html, const char *name, StringBuffer &out);
    static void getDescription(XString &html, XString &out);
    static void getKeywords(XString &html, XString &out);
    static void getDescriptionSb(const StringBuffer &html, StringBuffer &out);
    static void getKeywordsSb(const StringBuffer &html, StringBuffer &out);
    static bool getBaseHref(const StringBuffer &html, StringBuffer &out);
    static void removeBaseTags(StringBuffer &html);
    static bool getMetaRefreshUrl(XString &html, XString &out);
    static bool getMetaRefreshUrlDb(const DataBuffer &html, StringBuffer &out);
    static void removeTags(StringBuffer &html);
    // out cleared, then the text with &#N; and &#xH; decoded, in the code page.
    // A value above U+FFFF is the real character; an invalid one U+FFFD.
    static void decodeNumericEntities(const StringBuffer &text, DataBuffer &out, int32_t codePage, LogBase &log);
    static void ensureUtf8(StringBuffer &text);
};
