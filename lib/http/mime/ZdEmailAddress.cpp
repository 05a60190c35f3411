/*
 * Reads address lists into pairs of name and address and writes them back as header text.
 * nextToken cuts the text into tokens, and parseEmailAddressList runs them through a small state
 * machine whose ListParser collects one mailbox at a time and hands it to the output array.
 * loadSingle rewrites awkward input so that the same parser can take it, keeps the first result
 * and undoes the rewriting; getDomain builds on it. On output, buildPiece forms the text of one
 * mailbox, and emitAsMimeField joins and folds the pieces.
 */
#include "http/mime/ZdEmailAddress.h"

#include <cstring>
#include <memory>

#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/strings/CStrings.h"
#include "text/CharsetNaming.h"
#include "text/EncodingConvert.h"
#include "text/coding/ContentCoding.h"
#include "core/objects/ClsBase.h"
#include "xml/ClsXml.h"

_zdEmailAddress *_zdEmailAddress::createNew() { return new (std::nothrow) _zdEmailAddress(); }

namespace {

bool endsAtom(char c)
{
    return c == 0 || c == ' ' || c == '\t' || c == '<' || c == '>' || c == '"' || c == ',';
}

} // namespace

int32_t _zdEmailAddress::nextToken(const char *&pos, StringBuffer &out)
{
    out.clear();
    const char *p = pos;
    while (isWhitespaceByte(*p))
        ++p;
    pos = p;
    if (*p == 0)
        return EtokEnd;
    if (*p == '<' || *p == '>' || *p == ',') {
        pos = p + 1;
        return *p == '<' ? EtokBeginRouteAddr : (*p == '>' ? EtokEndRouteAddr : EtokComma);
    }
    if (p[0] == '=' && p[1] == '?') {
        const char *q = strchr(p + 2, '?');
        if (!q || !(q[1] == 'q' || q[1] == 'Q' || q[1] == 'b' || q[1] == 'B') || q[2] != '?') {
            pos = q ? q : p + strlen(p);
            return EtokError;
        }
        // The search starts behind the '?' that follows the encoding letter: in =?utf-8?Q?=41?=
        // that '?' and the '=' after it would otherwise pass for the end.
        const char *end = strstr(q + 3, "?=");
        if (!end) {
            pos = q + 3;
            return EtokError;
        }
        out.appendN(p, uint32_t(end + 2 - p));
        pos = end + 2;
        return EtokEncodedString;
    }
    if (*p == '"') {
        ++p;
        while (*p && *p != '"') {
            // A backslash gives way to the character after it, so "a\"b" yields a"b; as the very
            // last character of the text it is kept. Without a closing quote the string runs to
            // the end of the text.
            if (*p == '\\' && p[1])
                ++p;
            out.appendChar(*p++);
        }
        if (*p == '"')
            ++p;
        pos = p;
        return EtokQuotedString;
    }
    const char *start = p;
    while (!endsAtom(*p))
        ++p;
    out.appendN(start, uint32_t(p - start));
    pos = p;
    return EtokAtomOrAddr;
}

namespace {

enum State { ST_START_OF_MAILBOX, ST_CONTINUE_PHRASE, ST_MAILBOX, ST_END_ROUTE_ADDR, ST_COMMA };

bool isAddressLike(int32_t tok, const StringBuffer &text)
{
    return tok == _zdEmailAddress::EtokAtomOrAddr && (text.containsChar('@') || text.containsSubstring("CN="));
}

bool isPhraseToken(int32_t tok)
{
    return tok == _zdEmailAddress::EtokAtomOrAddr || tok == _zdEmailAddress::EtokQuotedString ||
           tok == _zdEmailAddress::EtokEncodedString;
}

// The list being parsed and its current address.
struct ListParser {
    ExtPtrArray &out;
    std::unique_ptr<_zdEmailAddress> cur{_zdEmailAddress::createNew()};

    bool finish()
    {
        out.appendObject(cur.release());
        cur.reset(_zdEmailAddress::createNew());
        return cur != nullptr;
    }
    bool complete(const StringBuffer &text)
    {
        // The mailbox goes to the list as soon as its address is read, with the name gathered so
        // far, so a missing '>' or ',' behind it does not lose it.
        cur->m_address.setFromSbUtf8(text);
        return finish();
    }
    bool nameOnly() { return !cur->m_name.isEmpty() && cur->m_address.isEmpty(); }
    bool nameBecomesAddress()
    {
        cur->m_address.copyFromX(cur->m_name);
        cur->m_name.clear();
        return finish();
    }
    // The start-of-mailbox row of the state table; false when memory runs out.
    bool startOfMailbox(int32_t tok, const StringBuffer &text, State &state)
    {
        if (isAddressLike(tok, text)) {
            state = ST_COMMA;
            return complete(text);
        }
        if (isPhraseToken(tok)) {
            cur->m_name.appendSbUtf8(text);
            state = ST_CONTINUE_PHRASE;
        } else {
            state = tok == _zdEmailAddress::EtokBeginRouteAddr ? ST_MAILBOX : ST_START_OF_MAILBOX;
        }
        return true;
    }
};

} // namespace

bool _zdEmailAddress::parseEmailAddressList(const char *text, ExtPtrArray &out, LogBase &log)
{
    LogContextExitor ctx(log, "parseEmailAddressList");
    if (!text)
        return false;
    ListParser lp{out};
    if (!lp.cur)
        return false;
    State state = ST_START_OF_MAILBOX;
    int32_t prev = 0;
    StringBuffer tokText;
    const char *pos = text;
    bool ok = true;
    for (int32_t tok = nextToken(pos, tokText); tok != EtokEnd && ok; prev = tok, tok = nextToken(pos, tokText)) {
        switch (state) {
        case ST_START_OF_MAILBOX:
            ok = lp.startOfMailbox(tok, tokText, state);
            break;
        case ST_CONTINUE_PHRASE:
            if (isAddressLike(tok, tokText)) {
                state = ST_COMMA;
                ok = lp.complete(tokText);
            } else if (isPhraseToken(tok)) {
                // Blanks between tokens are gone by now, so one is put back after an atom: John Q
                // Public keeps its spaces. None is added after an encoded word, since RFC 2047 has
                // blanks between adjacent encoded words ignored.
                if (prev == EtokAtomOrAddr)
                    lp.cur->m_name.appendUtf8(" ");
                lp.cur->m_name.appendSbUtf8(tokText);
            } else if (tok == EtokBeginRouteAddr) {
                state = ST_MAILBOX;
            } else {
                if (tok == EtokComma && lp.nameOnly())
                    ok = lp.nameBecomesAddress();
                state = ST_START_OF_MAILBOX;
            }
            break;
        case ST_MAILBOX:
            if (isAddressLike(tok, tokText)) {
                state = ST_END_ROUTE_ADDR;
                ok = lp.complete(tokText);
            } else {
                ok = lp.startOfMailbox(tok, tokText, state);
            }
            break;
        case ST_END_ROUTE_ADDR:
        case ST_COMMA: {
            int32_t expected = state == ST_COMMA ? EtokComma : EtokEndRouteAddr;
            if (tok == expected)
                state = state == ST_COMMA ? ST_START_OF_MAILBOX : ST_COMMA;
            else
                ok = lp.startOfMailbox(tok, tokText, state);
            break;
        }
        }
    }
    if (!ok)
        return false;
    if (lp.nameOnly()) {
        lp.cur->m_address.copyFromX(lp.cur->m_name);
        lp.cur->m_name.clear();
        out.appendObject(lp.cur.release());
    }
    return true;
}

bool _zdEmailAddress::loadSingle(const char *text, LogBase &log)
{
    // The object is emptied before text is copied, so text must not point into this object's own
    // strings. After a failed load both stay empty.
    clear();
    if (!text)
        return false;
    StringBuffer w(text);
    bool atsReplaced = false;
    int32_t lt = w.indexOf("<");
    if (lt >= 0 && w.containsChar('>') && w.countChar('@') > 1) {
        const char *gt = strchr(w.getString() + lt, '>');
        if (gt) {
            StringBuffer inner;
            inner.appendN(w.getString() + lt + 1, uint32_t(gt - (w.getString() + lt + 1)));
            StringBuffer rebuilt;
            rebuilt.appendN(w.getString(), uint32_t(lt + 1));
            rebuilt.append("_EMAIL_ADDRESS_");
            rebuilt.append(gt);
            rebuilt.replaceAll("@", "_ATSYM_");
            rebuilt.replaceFirst("_EMAIL_ADDRESS_", inner.getString());
            w.takeSb(rebuilt);
            atsReplaced = true;
        }
    }
    bool quotedLocal = false;
    int32_t qa = w.indexOf("\"@");
    if (qa >= 0) {
        StringBuffer edited(w);
        char *s = const_cast<char *>(edited.getString());
        s[qa] = '@';
        for (int32_t i = qa - 1; i >= 0; --i) {
            if (s[i] == '"') {
                s[i] = ' ';
                break;
            }
        }
        edited.replaceFirst("@@", "@");
        w.takeSb(edited);
        quotedLocal = true;
    }
    lt = w.indexOf("<");
    if (w.containsChar(',') && lt >= 0) {
        StringBuffer name;
        name.appendN(w.getString(), uint32_t(lt));
        name.trimWhitespace();
        name.removeChar('"');
        StringBuffer rebuilt("\"");
        rebuilt.appendSb(name);
        rebuilt.append("\" ");
        rebuilt.append(w.getString() + lt);
        w.takeSb(rebuilt);
    }
    ExtPtrArray list;
    list.setOwnsItems(true);
    if (!parseEmailAddressList(w.getString(), list, log) || list.getSize() == 0)
        return false;
    auto *first = static_cast<_zdEmailAddress *>(list.elementAt(0));
    copyFrom(*first);
    if (atsReplaced) {
        m_address.getUtf8SbForWrite().replaceAll("_ATSYM_", "@");
        m_name.getUtf8SbForWrite().replaceAll("_ATSYM_", "@");
    }
    if (quotedLocal) {
        StringBuffer &a = m_address.getUtf8SbForWrite();
        a.replaceFirst("@", "\"@");
        a.prepend("\"");
    }
    return true;
}

namespace {

bool nameIsNonAscii(const StringBuffer &name)
{
    return !name.is7bit(0) || name.containsAnyOf("\t\r\n");
}

} // namespace

void _zdEmailAddress::buildPiece(int32_t codePage, bool quoteSpecials, bool encodeNonAscii, bool useQ,
                                 StringBuffer &out, LogBase &log)
{
    const StringBuffer &name = m_name.getUtf8Sb();
    const char *addr = m_address.getUtf8();
    bool encode = false, quote = false;
    if (!name.isEmpty() && (quoteSpecials || encodeNonAscii)) {
        bool nonAscii = nameIsNonAscii(name);
        // At most one of quote and encode is set, because quoting needs an ASCII name and encoding
        // a non-ASCII one; with neither, the name is written as it stands. The blank is in the
        // set, so John Doe is quoted.
        quote = !nonAscii && quoteSpecials && name.containsAnyOf(" ()<>@,;:\\\".[]");
        encode = encodeNonAscii && nonAscii;
    }
    auto appendAddr = [&] {
        if (*addr)
            out.append3(" <", addr, ">");
    };
    if (encode) {
        DataBuffer converted;
        EncodingConvert conv;
        StringBuffer charset;
        const void *bytes = name.getString();
        uint32_t n = name.getSize();
        // The charset label must match the bytes: when the conversion fails, bytes still points at
        // the UTF-8 name, which is then labelled utf-8. converted holds the new bytes and has to
        // outlive the encoding below.
        if (codePage != 65001 && conv.EncConvert(65001, codePage, name.getString(), n, converted, log)) {
            bytes = converted.getData();
            n = converted.getSize();
            CharsetNaming::getCharsetName(codePage, charset);
        } else {
            charset.setString("utf-8");
        }
        ContentCoding cc;
        // Commas separate the addresses of a list, so one inside an encoded word is escaped.
        cc.setEscapeCommaInQ(true);
        if (useQ)
            cc.appendQEncodedWord(bytes, n, charset.getString(), out);
        else
            cc.appendBEncodedWord(bytes, n, charset.getString(), out);
        appendAddr();
    } else if (quote) {
        if (!*addr) {
            out.appendSb(name);
        } else {
            out.appendChar('"');
            out.appendSb(name);
            out.appendChar('"');
            appendAddr();
        }
    } else if (name.isEmpty()) {
        out.append(addr);
    } else {
        out.appendSb(name);
        appendAddr();
    }
}

bool _zdEmailAddress::emitAsMimeFieldValue(int32_t codePage, bool quoteSpecials, bool encodeNonAscii, bool useQ,
                                           StringBuffer &out, LogBase &log)
{
    buildPiece(codePage == 0 ? 65001 : codePage, quoteSpecials, encodeNonAscii, useQ, out, log);
    return true;
}

void _zdEmailAddress::emitAsMimeField(ExtPtrArray &list, int32_t codePage, bool quoteSpecials, bool encodeNonAscii,
                                      bool useQ, StringBuffer &out, LogBase &log)
{
    LogContextExitor ctx(log, "emitAsMimeField");
    if (codePage == 0)
        codePage = 65001;
    int32_t count = list.getSize();
    uint32_t col = 0;
    for (int32_t i = 0; i < count; ++i) {
        auto *a = static_cast<_zdEmailAddress *>(list.elementAt(i));
        if (!a)
            continue;
        StringBuffer piece;
        a->buildPiece(codePage, quoteSpecials, encodeNonAscii, useQ, piece, log);
        // col counts each piece plus two for ", ", but not the field name or text already in out.
        // With three pieces of 30, the second fits as 32 + 30 = 62; the third would make 64 + 30 =
        // 94 and starts a new line. A piece is not split, however long.
        if (i == 0 || col + piece.getSize() < 69) {
            col += piece.getSize() + 2;
        } else {
            // Drops the blank of ", " so that the line ends at the comma; the blank after CRLF
            // marks the continuation line.
            if (out.endsWith(", "))
                out.shorten(1);
            out.append("\r\n ");
            col = piece.getSize() + 2;
        }
        out.appendSb(piece);
        if (count > 1 && i + 1 < count)
            out.append(", ");
    }
}

bool _zdEmailAddress::toXml(ClsXml &parent, LogBase &log)
{
    ClsXml *node = parent.newChild("address", "", &log);
    if (!node)
        return false;
    bool ok = node->newChild2("addr", m_address.getUtf8()) && node->newChild2("name", m_name.getUtf8());
    ClsBase::releaseIfValid(node);
    return ok;
}

bool _zdEmailAddress::getDomain(const char *text, StringBuffer &out, LogBase &log)
{
    out.clear();
    if (!text)
        return false;
    if (!strchr(text, '@')) {
        out.append(text);
        out.trimWhitespace();
        return true;
    }
    _zdEmailAddress a;
    if (!a.loadSingle(text, log))
        return false;
    const char *addr = a.m_address.getUtf8();
    const char *at = strchr(addr, '@');
    if (!at) {
        log.logError("Email address not formatted properly");
        log.logData("emailAddress", addr);
        return false;
    }
    out.append(at + 1);
    return true;
}

void _zdEmailAddress::collectAddresses(ExtPtrArray &list, ExtPtrArray &out)
{
    for (int32_t i = 0; i < list.getSize(); ++i) {
        auto *a = static_cast<_zdEmailAddress *>(list.elementAt(i));
        if (a)
            out.appendNewSb(a->m_address.getUtf8());
    }
}

void _zdEmailAddress::clear()
{
    m_name.clear();
    m_address.clear();
}

void _zdEmailAddress::copyFrom(_zdEmailAddress &other)
{
    m_name.copyFromX(other.m_name);
    m_address.copyFromX(other.m_address);
}

bool _zdEmailAddress::replaceInBoth(const char *find, const char *replacement)
{
    // Both strings are handled even when the first had a match; a null replacement deletes the
    // matches.
    uint32_t n = m_address.getUtf8SbForWrite().replaceAll(find, replacement ? replacement : "");
    n += m_name.getUtf8SbForWrite().replaceAll(find, replacement ? replacement : "");
    return n > 0;
}
