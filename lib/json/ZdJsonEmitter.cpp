// The emitter keeps the containers it is inside on a stack of its own, so
// that a document of any depth is written without one call per level.
#include "json/ZdJsonEmitter.h"

#include <cstring>

#include "json/ZdJsonMember.h"
#include "json/ZdJsonNodeList.h"
#include "json/ZdJsonObject.h"
#include "json/ZdJsonValue.h"

namespace {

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
    JsonEmitter(StringBuffer &out, _zdJsonEmitParams &params) : m_out(out), m_params(params) {}

    bool emitObject(_zdJsonObject *object);
    // A value as a member's value or array element would be written.
    bool emitValue(_zdJsonValue *value, bool &empty);

private:
    bool lineEnd()
    {
        if (m_params.compact)
            return true;
        return m_params.crlf ? m_out.appendChar2('\r', '\n') : m_out.appendChar('\n');
    }
    bool indent()
    {
        if (m_params.compact || m_params.indentLevel <= 0)
            return true;
        return m_out.appendCharN(' ', uint32_t(m_params.indentLevel) * 2);
    }
    // An object or array that starts a fresh line is indented first.
    bool indentFreshLine() { return m_out.lastChar() != '\n' || indent(); }
    void enterLevel()
    {
        if (!m_params.compact)
            ++m_params.indentLevel;
    }
    void takeBack(char c)
    {
        if (m_out.lastChar() == c)
            m_out.shorten(1);
    }

    bool openObject(_zdJsonObject *object, bool &pushed);
    bool openArray(_zdJsonNodeList *list, bool &pushed);
    // Writes a value; a container is opened and its frame pushed.
    bool startValue(_zdJsonValue *value, bool &empty, bool &pushed);
    bool writeScalar(_zdJsonValue *value, bool &empty);
    bool writeSubstituted(const char *bytes, uint32_t n, bool &empty);
    bool startChild(_zdJsonBase *node, bool &pushed);
    bool finishChild(Frame &frame);
    bool closeFrame(const Frame &frame);
    bool run();

    StringBuffer &m_out;
    _zdJsonEmitParams &m_params;
    JsonStack<Frame> m_stack;
};

bool JsonEmitter::openObject(_zdJsonObject *object, bool &pushed)
{
    pushed = false;
    if (!indentFreshLine() || !m_out.appendChar('{'))
        return false;
    if (!object->members())
        return m_out.appendChar('}');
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
    if (!indentFreshLine() || !m_out.appendChar('[') || !lineEnd())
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
    if (!bare && !m_out.appendChar('"'))
        return false;
    text.substituteVars(*m_params.variables, 22);
    empty = text.getSize() == 0;
    if (!m_out.appendSb(text))
        return false;
    return bare || m_out.appendChar('"');
}

bool JsonEmitter::writeScalar(_zdJsonValue *value, bool &empty)
{
    const char *bytes;
    uint32_t n;
    if (!value->rawText(bytes, n))
        return false;
    if (!value->isString())
        return m_out.appendN(bytes, n);
    if (m_params.substitute && m_params.variables)
        return writeSubstituted(bytes, n, empty);
    empty = n == 0;
    return m_out.appendChar('"') && m_out.appendN(bytes, n) && m_out.appendChar('"');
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
        frame.memberStart = m_out.getSize();
        _zdJsonMember *member = static_cast<_zdJsonMember *>(node);
        if (!indent() || !member->writeName(m_out, true) || !m_out.appendChar(':'))
            return false;
        if (!m_params.compact && !m_out.appendChar(' '))
            return false;
        _zdJsonValue *value = member->value();
        if (!value)
            return false;
        bool empty;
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
    if (frame.current != frame.list->getSize() - 1 && !m_out.appendChar(','))
        return false;
    return lineEnd();
}

bool JsonEmitter::closeFrame(const Frame &frame)
{
    if (frame.isObject) {
        // Members after the last comma were all left out.
        const char *end = m_params.compact ? "," : (m_params.crlf ? ",\r\n" : ",\n");
        if (m_out.endsWith(end))
            m_out.removeRange(m_out.getSize() - uint32_t(std::strlen(end)), 1);
    }
    if (!m_params.compact && m_params.indentLevel > 0) {
        --m_params.indentLevel;
        if (!indent())
            return false;
    }
    return m_out.appendChar(frame.isObject ? '}' : ']') && lineEnd();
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
        return false;
    return !pushed || run();
}

bool JsonEmitter::emitValue(_zdJsonValue *value, bool &empty)
{
    bool pushed;
    if (!startValue(value, empty, pushed))
        return false;
    return !pushed || run();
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
