// The lenient JSON scanner: one pass, no backtracking, an explicit stack in
// place of recursion. It never reports a syntax error: what it does not
// expect it skips, and it stops quietly at the end of the input with what it
// has built. Nothing is decoded; texts are stored as they stand between their
// quotes (as spans of the source in a fresh document, as copies otherwise).
// The members and elements of open containers wait on one shared stack and
// move into a list of exactly their number when the container closes.
#include <cstring>

#include "core/log/LogBase.h"
#include "json/ZdJsonDoc.h"
#include "json/ZdJsonMember.h"
#include "json/ZdJsonNodeList.h"
#include "json/ZdJsonObject.h"
#include "json/ZdJsonValue.h"

namespace {

// Character classes of the scanner, one table look-up per byte.
constexpr uint8_t kSpace = 1;    // white space
constexpr uint8_t kTokenEnd = 2; // ends a bare token: white space, ',', ']', '}'
constexpr uint8_t kMemberStop = 4; // where the search for a member stops: '"', '}'

struct CharClasses {
    uint8_t of[256] = {};
    constexpr CharClasses()
    {
        for (unsigned char c : {' ', '\t', '\r', '\n'})
            of[c] = kSpace | kTokenEnd;
        for (unsigned char c : {',', ']'})
            of[c] = kTokenEnd;
        of[uint8_t('}')] = kTokenEnd | kMemberStop;
        of[uint8_t('"')] = kMemberStop;
    }
};
constexpr CharClasses kClasses;

bool hasClass(char c, uint8_t cls) { return (kClasses.of[uint8_t(c)] & cls) != 0; }

// Names and most texts end within a few bytes, where a loop costs less than
// the call into memchr.
const char *findQuote(const char *from, const char *end)
{
    const char *stop = end - from > 16 ? from + 16 : end;
    for (const char *p = from; p < stop; ++p) {
        if (*p == '"')
            return p;
    }
    return stop == end ? nullptr : static_cast<const char *>(std::memchr(stop, '"', size_t(end - stop)));
}

// Pushed: a nested container was pushed and is scanned next.
enum class Scan { Ok, Pushed, End, NoMemory };

struct Frame {
    _zdJsonBase *node; // an object, or an array value
    uint32_t first;    // where its children start on the pending stack
    bool isObject;     // kept here so that a step need not touch the node
};

class JsonParser {
public:
    JsonParser(_zdJsonDoc *doc, const char *bytes, uint32_t n, bool spans)
        : m_doc(doc), m_base(bytes), m_p(bytes), m_end(bytes + n), m_spans(spans)
    {
    }

    // False only when memory runs out.
    bool run(_zdJsonObject *top);

private:
    bool atEnd() const { return m_p >= m_end; }
    // The byte loops run on a local pointer: a member, which the bytes read
    // might alias, would be stored back after every byte.
    void skipWhile(uint8_t cls)
    {
        const char *p = m_p;
        while (p < m_end && hasClass(*p, cls))
            ++p;
        m_p = p;
    }
    void skipUntil(uint8_t cls)
    {
        const char *p = m_p;
        while (p < m_end && !hasClass(*p, cls))
            ++p;
        m_p = p;
    }
    void skipSpace() { skipWhile(kSpace); }
    // Past the next ':' (mostly the next byte, where memchr costs more
    // than it saves); false, at the end, when there is none.
    bool skipPastColon()
    {
        if (m_p < m_end && *m_p == ':') {
            ++m_p;
            return true;
        }
        const char *colon = static_cast<const char *>(std::memchr(m_p, ':', size_t(m_end - m_p)));
        m_p = colon ? colon + 1 : m_end;
        return colon != nullptr;
    }
    // After an opening quote: the text up to the next unescaped quote, which
    // is consumed. False when the input ends first.
    bool scanQuoted(const char *&text, uint32_t &n);
    // A bare token up to white space, ',', ']' or '}' (not consumed); false
    // when the input ends first.
    bool scanBare(const char *&text, uint32_t &n);

    Scan objectStep();
    Scan arrayStep();
    // The value after a member's colon; a container is pushed.
    Scan memberValue(_zdJsonMember *member);
    // A scalar member value: held in the member as a span, or a copied node.
    Scan memberScalar(_zdJsonMember *member, const char *text, uint32_t n, bool stringFlag);
    bool storeName(_zdJsonMember *member, const char *text, uint32_t n);
    bool storeText(_zdJsonValue *value, const char *text, uint32_t n);
    _zdJsonValue *newScalar(const char *text, uint32_t n, bool stringFlag);
    bool open(_zdJsonBase *node, bool isObject) { return m_stack.push({node, m_pending.size(), isObject}); }
    // A child of the innermost open container; deleted when it finds no room.
    bool addChild(_zdJsonBase *node);
    // Hands the innermost container its children; false (they are deleted)
    // when memory runs out.
    bool close();
    bool closeAll();

    _zdJsonDoc *m_doc;
    const char *m_base;
    const char *m_p;
    const char *m_end;
    bool m_spans;
    JsonStack<Frame> m_stack;
    JsonStack<_zdJsonBase *> m_pending;
};

bool JsonParser::addChild(_zdJsonBase *node)
{
    if (m_pending.push(node))
        return true;
    deleteJsonTree(node);
    return false;
}

bool JsonParser::close()
{
    const Frame frame = m_stack.pop();
    const uint32_t n = m_pending.size() - frame.first;
    _zdJsonBase *const *nodes = m_pending.from(frame.first);
    bool ok = n == 0;
    if (!ok && frame.isObject) {
        auto *object = static_cast<_zdJsonObject *>(frame.node);
        ok = object->ensureMembers() && object->members()->appendAll(object->nodePool(), nodes, n);
    } else if (!ok) {
        auto *array = static_cast<_zdJsonValue *>(frame.node);
        ok = array->ensureArray() && array->elements()->appendAll(array->nodePool(), nodes, n);
    }
    if (!ok) {
        for (uint32_t i = 0; i < n; ++i)
            deleteJsonTree(nodes[i]);
    }
    m_pending.truncate(frame.first);
    return ok;
}

bool JsonParser::closeAll()
{
    bool ok = true;
    while (!m_stack.empty())
        ok = close() && ok;
    return ok;
}

bool JsonParser::scanQuoted(const char *&text, uint32_t &n)
{
    const char *start = m_p;
    const char *from = m_p;
    for (;;) {
        const char *quote = findQuote(from, m_end);
        if (!quote) {
            m_p = m_end;
            return false;
        }
        // A quote is escaped when an odd run of backslashes stands before it.
        const char *b = quote;
        while (b > start && b[-1] == '\\')
            --b;
        if (((quote - b) & 1) == 0) {
            text = start;
            n = uint32_t(quote - start);
            m_p = quote + 1;
            return true;
        }
        from = quote + 1;
    }
}

bool JsonParser::scanBare(const char *&text, uint32_t &n)
{
    const char *start = m_p;
    skipUntil(kTokenEnd);
    if (atEnd())
        return false;
    text = start;
    n = uint32_t(m_p - start);
    return true;
}

bool JsonParser::storeName(_zdJsonMember *member, const char *text, uint32_t n)
{
    if (n == 0)
        return true;
    if (m_spans) {
        member->setNameSpan(uint32_t(text - m_base), n);
        return true;
    }
    return member->setName(text, n);
}

bool JsonParser::storeText(_zdJsonValue *value, const char *text, uint32_t n)
{
    if (n == 0)
        return true;
    if (m_spans) {
        value->setSpan(uint32_t(text - m_base), n);
        return true;
    }
    return value->setText(text, n, value->isString());
}

_zdJsonValue *JsonParser::newScalar(const char *text, uint32_t n, bool stringFlag)
{
    _zdJsonValue *value = _zdJsonValue::createNew(m_doc, stringFlag);
    if (value && !storeText(value, text, n)) {
        deleteJsonTree(value);
        return nullptr;
    }
    return value;
}

Scan JsonParser::memberScalar(_zdJsonMember *member, const char *text, uint32_t n, bool stringFlag)
{
    if (m_spans) {
        member->setSpanValue(uint32_t(text - m_base), n, stringFlag);
        return Scan::Ok;
    }
    _zdJsonValue *value = newScalar(text, n, stringFlag);
    if (!value)
        return Scan::NoMemory;
    member->setValue(value);
    return Scan::Ok;
}

Scan JsonParser::memberValue(_zdJsonMember *member)
{
    skipSpace();
    if (atEnd())
        return Scan::End;
    const char c = *m_p;
    const char *text;
    uint32_t n;
    if (c == '"') {
        ++m_p;
        return scanQuoted(text, n) ? memberScalar(member, text, n, true) : Scan::End;
    }
    if (c == '{' || c == '[') {
        ++m_p;
        _zdJsonValue *value = c == '{' ? _zdJsonValue::createNew(m_doc, false) : _zdJsonValue::createArray(m_doc);
        if (!value)
            return Scan::NoMemory;
        member->setValue(value);
        if (c == '{' && !value->makeObject())
            return Scan::NoMemory;
        _zdJsonBase *inner = c == '{' ? static_cast<_zdJsonBase *>(value->object()) : value;
        return open(inner, c == '{') ? Scan::Pushed : Scan::NoMemory;
    }
    return scanBare(text, n) ? memberScalar(member, text, n, false) : Scan::End;
}

// Runs while the innermost open container is an object: through nested
// objects and back out of them, and returns when an array becomes the
// innermost (pushed or closed back to) or the input ends.
Scan JsonParser::objectStep()
{
    for (;;) {
        skipUntil(kMemberStop);
        if (atEnd())
            return Scan::End;
        if (*m_p == '}') {
            ++m_p;
            if (!close())
                return Scan::NoMemory;
            if (m_stack.empty() || !m_stack.top().isObject)
                return Scan::Ok;
            continue;
        }
        ++m_p;
        const char *name;
        uint32_t n;
        if (!scanQuoted(name, n))
            return Scan::End;
        _zdJsonMember *member = _zdJsonMember::createNew(m_doc);
        if (!member || !addChild(member))
            return Scan::NoMemory;
        if (!storeName(member, name, n))
            return Scan::NoMemory;
        if (!skipPastColon())
            return Scan::End;
        const Scan s = memberValue(member);
        if (s == Scan::Pushed && m_stack.top().isObject)
            continue;
        if (s != Scan::Ok)
            return s;
    }
}

// As objectStep, for arrays.
Scan JsonParser::arrayStep()
{
    for (;;) {
        skipSpace();
        while (m_p < m_end && *m_p == ',') {
            ++m_p;
            skipSpace();
        }
        if (atEnd())
            return Scan::End;
        const char c = *m_p;
        if (c == ']' || c == '}') {
            ++m_p;
            if (!close())
                return Scan::NoMemory;
            if (m_stack.empty() || m_stack.top().isObject)
                return Scan::Ok;
            continue;
        }
        const char *text;
        uint32_t n;
        if (c == '{' || c == '[') {
            ++m_p;
            _zdJsonBase *inner;
            if (c == '{')
                inner = _zdJsonObject::createNew(m_doc);
            else
                inner = _zdJsonValue::createArray(m_doc);
            if (!inner || !addChild(inner) || !open(inner, c == '{'))
                return Scan::NoMemory;
            if (c == '{')
                return Scan::Pushed;
            continue;
        }
        bool quoted = c == '"';
        if (quoted)
            ++m_p;
        if (!(quoted ? scanQuoted(text, n) : scanBare(text, n)))
            return Scan::End;
        _zdJsonValue *value = newScalar(text, n, quoted);
        if (!value || !addChild(value))
            return Scan::NoMemory;
    }
}

bool JsonParser::run(_zdJsonObject *top)
{
    const char *brace = static_cast<const char *>(std::memchr(m_p, '{', size_t(m_end - m_p)));
    if (!brace)
        return true;
    m_p = brace + 1;
    if (!open(top, true))
        return false;
    Scan s = Scan::Ok;
    while (!atEnd() && !m_stack.empty() && (s == Scan::Ok || s == Scan::Pushed)) {
        s = m_stack.top().isObject ? objectStep() : arrayStep();
    }
    // Containers the input left open keep what was read of them.
    return closeAll() && s != Scan::NoMemory;
}

} // namespace

bool _zdJsonDoc::parseJsonDoc(DataBuffer &bytes, bool takeOwnership, _zdJsonObject *target, LogBase &log)
{
    LogContextExitor ctx(log, "parseJsonDoc");
    // Parsed nodes take several times the bytes of their source.
    m_pool.reserve(size_t(bytes.getSize()) * 4);
    if (target) {
        if (bytes.getSize() == 0)
            return target->clearMembers();
        JsonParser parser(this, reinterpret_cast<const char *>(bytes.getData()), bytes.getSize(), false);
        return parser.run(target);
    }
    if (!replaceTopObject())
        return false;
    m_source.clearData();
    // The document's names and texts are spans of its source: memory the
    // caller only lent would be freed under them, so that is copied.
    const bool take = takeOwnership && !bytes.isBorrowed();
    if (take ? !m_source.takeDb(bytes) : !m_source.append(bytes.getData(), bytes.getSize()))
        return false;
    if (m_source.getSize() == 0)
        return true;
    JsonParser parser(this, reinterpret_cast<const char *>(m_source.getData()), m_source.getSize(), true);
    return parser.run(m_top);
}
