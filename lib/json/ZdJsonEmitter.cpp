// The emitter keeps the containers it is inside on a stack of its own, so
// that a document of any depth is written without one call per level.
#include "json/ZdJsonEmitter.h"

#include <cstring>

#include "json/ZdJsonMember.h"
#include "json/ZdJsonNodeList.h"
#include "json/ZdJsonObject.h"
#include "json/ZdJsonValue.h"

namespace {

// The output in front of the caller's buffer: bytes collect in a block of
// their own and reach the buffer in large appends. The emitter looks at and
// takes back only the last few bytes, which are mostly still in the block.
class JsonOutput {
public:
    explicit JsonOutput(StringBuffer &sb) : m_sb(sb) {}
    JsonOutput(const JsonOutput &) = delete;
    JsonOutput &operator=(const JsonOutput &) = delete;

    bool flush()
    {
        const bool ok = m_sb.appendN(m_block, m_len);
        m_len = 0;
        return ok;
    }
    uint32_t size() const { return m_sb.getSize() + m_len; }
    bool put(char c)
    {
        if (m_len == kBlock && !flush())
            return false;
        m_block[m_len++] = c;
        return true;
    }
    bool put(const char *bytes, uint32_t n)
    {
        if (n > kBlock - m_len) {
            if (!flush())
                return false;
            if (n > kBlock)
                return m_sb.appendN(bytes, n);
        }
        std::memcpy(m_block + m_len, bytes, n);
        m_len += n;
        return true;
    }
    bool fill(char c, uint32_t n)
    {
        for (; n; --n)
            if (!put(c))
                return false;
        return true;
    }
    // The byte k places before the end (1 is the last), 0 when there is none.
    char fromEnd(uint32_t k) const
    {
        if (k <= m_len)
            return m_block[m_len - k];
        const uint32_t flushed = m_sb.getSize();
        const uint32_t back = k - m_len;
        return back <= flushed ? m_sb.charAt(flushed - back) : 0;
    }
    void shortenTo(uint32_t n)
    {
        const uint32_t flushed = m_sb.getSize();
        if (n >= flushed) {
            if (n - flushed < m_len)
                m_len = n - flushed;
            return;
        }
        m_len = 0;
        m_sb.shortenTo(n);
    }
    // Removes the byte k places before the end.
    void removeFromEnd(uint32_t k)
    {
        if (k <= m_len) {
            std::memmove(m_block + m_len - k, m_block + m_len - k + 1, k - 1);
            --m_len;
            return;
        }
        flush();
        m_sb.removeRange(m_sb.getSize() - k, 1);
    }

private:
    static constexpr uint32_t kBlock = 32 * 1024;

    StringBuffer &m_sb;
    uint32_t m_len = 0;
    char m_block[kBlock];
};

struct Frame {
    _zdJsonNodeList *list;
    int32_t next;
    int32_t current;
    // The output length before the current member, for leaving it out.
    uint32_t memberStart;
    bool isObject;
    bool childEmpty;
};

class JsonEmitter {
public:
    static constexpr int32_t kMaxIndentLevel = 50;

    JsonEmitter(StringBuffer &out, _zdJsonEmitParams &params) : m_out(out), m_params(params) {}

    bool emitObject(_zdJsonObject *object);
    // A value as a member's value or array element would be written.
    bool emitValue(_zdJsonValue *value, bool &empty);

private:
    bool lineEnd()
    {
        if (m_params.compact)
            return true;
        return (!m_params.crlf || m_out.put('\r')) && m_out.put('\n');
    }
    // Capped at 50 levels, as the XML writer does: deeper lines start where
    // level 50 does, so the output stays in proportion to the document.
    bool indent()
    {
        if (m_params.compact || m_params.indentLevel <= 0)
            return true;
        const int32_t level = m_params.indentLevel < kMaxIndentLevel ? m_params.indentLevel : kMaxIndentLevel;
        return m_out.fill(' ', uint32_t(level) * 2);
    }
    // An object or array that starts a fresh line is indented first.
    bool indentFreshLine() { return m_out.fromEnd(1) != '\n' || indent(); }
    void enterLevel()
    {
        if (!m_params.compact)
            ++m_params.indentLevel;
    }
    void takeBack(char c)
    {
        if (m_out.fromEnd(1) == c)
            m_out.shortenTo(m_out.size() - 1);
    }
    bool finish(bool ok) { return m_out.flush() && ok; }

    bool openObject(_zdJsonObject *object, bool &pushed);
    bool openArray(_zdJsonNodeList *list, bool &pushed);
    // Writes a value; a container is opened and its frame pushed.
    bool startValue(_zdJsonValue *value, bool &empty, bool &pushed);
    bool writeScalar(_zdJsonValue *value, bool &empty);
    bool writeText(const char *bytes, uint32_t n, bool isString, bool &empty);
    bool writeSubstituted(const char *bytes, uint32_t n, bool &empty);
    bool startChild(_zdJsonBase *node, bool &pushed);
    bool finishChild(Frame &frame);
    bool closeFrame(const Frame &frame);
    bool run();

    JsonOutput m_out;
    _zdJsonEmitParams &m_params;
    JsonStack<Frame> m_stack;
};

bool JsonEmitter::openObject(_zdJsonObject *object, bool &pushed)
{
    pushed = false;
    if (!indentFreshLine() || !m_out.put('{'))
        return false;
    if (!object->members())
        return m_out.put('}');
    if (!lineEnd())
        return false;
    enterLevel();
    if (!m_stack.push({object->members(), 0, -1, 0, true, false}))
        return false;
    pushed = true;
    return true;
}

bool JsonEmitter::openArray(_zdJsonNodeList *list, bool &pushed)
{
    pushed = false;
    if (!indentFreshLine() || !m_out.put('[') || !lineEnd())
        return false;
    enterLevel();
    if (!m_stack.push({list, 0, -1, 0, false, false}))
        return false;
    pushed = true;
    return true;
}

bool JsonEmitter::writeSubstituted(const char *bytes, uint32_t n, bool &empty)
{
    StringBuffer text;
    if (!text.appendN(bytes, n))
        return false;
    const bool bare = (text.beginsWith("{$i.") || text.beginsWith("{$b.")) && text.lastChar() == '}';
    if (!bare && !m_out.put('"'))
        return false;
    text.substituteVars(*m_params.variables, 22);
    empty = text.getSize() == 0;
    if (!m_out.put(text.getString(), text.getSize()))
        return false;
    return bare || m_out.put('"');
}

bool JsonEmitter::writeScalar(_zdJsonValue *value, bool &empty)
{
    const char *bytes;
    uint32_t n;
    return value->rawText(bytes, n) && writeText(bytes, n, value->isString(), empty);
}

bool JsonEmitter::writeText(const char *bytes, uint32_t n, bool isString, bool &empty)
{
    if (!isString)
        return m_out.put(bytes, n);
    if (m_params.substitute && m_params.variables)
        return writeSubstituted(bytes, n, empty);
    empty = n == 0;
    return m_out.put('"') && m_out.put(bytes, n) && m_out.put('"');
}

bool JsonEmitter::startValue(_zdJsonValue *value, bool &empty, bool &pushed)
{
    empty = false;
    pushed = false;
    if (value->kind() == _zdJsonValue::kObject) {
        _zdJsonObject *object = value->object();
        if (!object)
            return false;
        empty = object->getNumMembers() == 0;
        return openObject(object, pushed);
    }
    if (value->kind() == _zdJsonValue::kArray) {
        _zdJsonNodeList *list = value->elements();
        empty = !list || list->getSize() == 0;
        return list && openArray(list, pushed);
    }
    return writeScalar(value, empty);
}

bool JsonEmitter::startChild(_zdJsonBase *node, bool &pushed)
{
    pushed = false;
    Frame &frame = m_stack.top();
    if (frame.isObject) {
        frame.memberStart = m_out.size();
        _zdJsonMember *member = static_cast<_zdJsonMember *>(node);
        if (!indent() || !member->writeName(m_out, true) || !m_out.put(':'))
            return false;
        if (!m_params.compact && !m_out.put(' '))
            return false;
        bool empty = false;
        const char *bytes;
        uint32_t n;
        bool isString;
        if (member->heldScalar(bytes, n, isString)) {
            if (!writeText(bytes, n, isString, empty))
                return false;
            frame.childEmpty = empty;
            return true;
        }
        _zdJsonValue *value = member->valueNode();
        if (!value)
            return false;
        // The frame may move when a nested container is pushed: record first.
        const bool isContainer = value->kind() == _zdJsonValue::kObject || value->kind() == _zdJsonValue::kArray;
        if (isContainer) {
            frame.childEmpty = value->kind() == _zdJsonValue::kObject
                                   ? (!value->object() || value->object()->getNumMembers() == 0)
                                   : (!value->elements() || value->elements()->getSize() == 0);
            return startValue(value, empty, pushed);
        }
        if (!startValue(value, empty, pushed))
            return false;
        m_stack.top().childEmpty = empty;
        return true;
    }
    if (!indent())
        return false;
    if (node->nodeType() == _zdJsonBase::kObjectNode)
        return openObject(static_cast<_zdJsonObject *>(node), pushed);
    bool empty;
    return startValue(static_cast<_zdJsonValue *>(node), empty, pushed);
}

bool JsonEmitter::finishChild(Frame &frame)
{
    if (frame.isObject && m_params.omitEmpty && frame.childEmpty) {
        m_out.shortenTo(frame.memberStart);
        return true;
    }
    // Takes back the line end a nested container wrote after its bracket.
    takeBack('\n');
    takeBack('\r');
    if (frame.current != frame.list->getSize() - 1 && !m_out.put(','))
        return false;
    return lineEnd();
}

bool JsonEmitter::closeFrame(const Frame &frame)
{
    if (frame.isObject) {
        // Members after the last comma were all left out.
        const uint32_t comma = m_params.compact ? 1 : (m_params.crlf ? 3 : 2);
        const bool lineEndBehind = comma == 1 || (m_out.fromEnd(1) == '\n' && (comma == 2 || m_out.fromEnd(2) == '\r'));
        if (lineEndBehind && m_out.fromEnd(comma) == ',')
            m_out.removeFromEnd(comma);
    }
    if (!m_params.compact && m_params.indentLevel > 0) {
        --m_params.indentLevel;
        if (!indent())
            return false;
    }
    return m_out.put(frame.isObject ? '}' : ']') && lineEnd();
}

bool JsonEmitter::run()
{
    while (!m_stack.empty()) {
        Frame &frame = m_stack.top();
        if (frame.next >= frame.list->getSize()) {
            const Frame done = frame;
            m_stack.pop();
            if (!closeFrame(done))
                return false;
            if (m_stack.empty())
                return true;
            if (!finishChild(m_stack.top()))
                return false;
            continue;
        }
        const int32_t index = frame.next++;
        _zdJsonBase *node = frame.list->elementAt(index);
        if (!node)
            continue;
        frame.current = index;
        bool pushed;
        if (!startChild(node, pushed))
            return false;
        if (!pushed && !finishChild(m_stack.top()))
            return false;
    }
    return true;
}

bool JsonEmitter::emitObject(_zdJsonObject *object)
{
    bool pushed;
    if (!openObject(object, pushed))
        return finish(false);
    return finish(!pushed || run());
}

bool JsonEmitter::emitValue(_zdJsonValue *value, bool &empty)
{
    bool pushed;
    if (!startValue(value, empty, pushed))
        return finish(false);
    return finish(!pushed || run());
}

} // namespace

bool _zdJsonObject::emitObject(StringBuffer &out, _zdJsonEmitParams &params)
{
    JsonEmitter emitter(out, params);
    return emitter.emitObject(this);
}

bool _zdJsonValue::emitValue(StringBuffer &out, _zdJsonEmitParams &params, bool &empty)
{
    if (!checkTag())
        return false;
    JsonEmitter emitter(out, params);
    return emitter.emitValue(this, empty);
}
