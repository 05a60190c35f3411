// The JSON path engine: member names separated by the delimiter, bracketed
// indexes (a number, or the letters i, j, k standing for I, J, K), with
// optional creation of what is missing and removal of the member reached.
// A name step and an index step alternate in one loop, so a path of any
// length needs no call per step.
#include <cstring>

#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "json/ZdJsonMember.h"
#include "json/ZdJsonObject.h"
#include "json/ZdJsonValue.h"

namespace {

bool isPathSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

const char *skipPathSpace(const char *p)
{
    while (isPathSpace(*p))
        ++p;
    return p;
}

class JsonPathWalker {
public:
    JsonPathWalker(char delimiter, bool autoCreate, int mode, int32_t i, int32_t j, int32_t k, LogBase &log)
        : m_delimiter(delimiter), m_autoCreate(autoCreate), m_mode(mode), m_i(i), m_j(j), m_k(k), m_log(log)
    {
    }

    _zdJsonBase *walk(_zdJsonBase *node, const char *path, bool indexStep);

private:
    // One step: the node reached, and in `path` and `indexStep` what follows;
    // `done` when the node is the result.
    _zdJsonBase *nameStep(_zdJsonObject *object, const char *&path, bool &indexStep, bool &done);
    _zdJsonBase *indexStepOn(_zdJsonValue *value, const char *&path, bool &indexStep, bool &done);
    // Reads a name; false after logging a syntax error.
    bool readName(const char *&p, StringBuffer &name, const char *stepText);
    int32_t indexValue(const char *text, uint32_t n) const;
    _zdJsonBase *autoCreateElement(_zdJsonValue *array, const char *after, const char *stepText);
    _zdJsonBase *fail(const char *error, const char *tag, const char *stepText);
    _zdJsonBase *fail2(const char *first, const char *second, const char *tag, const char *stepText);

    char m_delimiter;
    bool m_autoCreate;
    int m_mode;
    int32_t m_i, m_j, m_k;
    LogBase &m_log;
};

_zdJsonBase *JsonPathWalker::fail(const char *error, const char *tag, const char *stepText)
{
    m_log.logError(error);
    m_log.logData(tag, stepText);
    return nullptr;
}

_zdJsonBase *JsonPathWalker::fail2(const char *first, const char *second, const char *tag, const char *stepText)
{
    m_log.logError(first);
    return fail(second, tag, stepText);
}

bool JsonPathWalker::readName(const char *&p, StringBuffer &name, const char *stepText)
{
    if (*p != '"') {
        const char *start = p;
        while (*p && *p != m_delimiter && *p != '[' && *p != '\t' && *p != '\r' && *p != '\n')
            ++p;
        return name.appendN(start, uint32_t(p - start));
    }
    const char *start = ++p;
    while (*p && *p != '"') {
        if (*p == '\\') {
            if (!p[1]) {
                fail("JSON path syntax error..", "jsonPath2", stepText);
                return false;
            }
            ++p;
        }
        ++p;
    }
    bool ok = name.appendN(start, uint32_t(p - start));
    if (*p == '"')
        ++p;
    return ok;
}

_zdJsonBase *JsonPathWalker::nameStep(_zdJsonObject *object, const char *&path, bool &indexStep, bool &done)
{
    const char *p = skipPathSpace(path);
    if (*p == m_delimiter)
        ++p;
    if (!*p)
        return nullptr;
    const char *stepText = p;
    StringBuffer name;
    if (!readName(p, name, stepText))
        return nullptr;
    int32_t index = object->findMember(name);
    if (index < 0 && m_autoCreate) {
        if (!*p) {
            StringBuffer empty;
            object->addValueAt(-1, name, empty, true, m_log);
        } else if (*p == '[') {
            object->addArrayAt(-1, name);
        } else {
            object->addObjectAt(-1, name, m_log);
        }
        index = object->findMember(name);
    }
    if (index < 0) {
        m_log.logError("JSON member not found.");
        m_log.logDataSb("memberName", name);
        m_log.logData("jsonPath2", stepText);
        return nullptr;
    }
    if (!*p) {
        done = true;
        if (m_mode == 2) {
            if (m_log.m_verboseLogging)
                m_log.logDataLong("removingMemberAt", index);
            object->removeMemberAt(index);
            return nullptr;
        }
        if (m_log.m_verboseLogging)
            m_log.logInfo("Returning value or object..");
        return object->resolveValueAt(index, m_mode == 1);
    }
    _zdJsonValue *value = object->valueAt(index);
    if (!value)
        return nullptr;
    if (*p == m_delimiter) {
        if (value->kind() != _zdJsonValue::kObject || !value->object())
            return fail2("Value expected to be an object.", "JSON path syntax error..", "jsonPath2", stepText);
        path = p + 1;
        indexStep = false;
        return value->object();
    }
    if (*p == '[') {
        if (!value->isArray())
            return fail2("Value expected to be an array.", "JSON path syntax error..", "jsonPath2", stepText);
        path = p;
        indexStep = true;
        return value;
    }
    return fail2("Expected a '.' or '[' char.", "JSON path syntax error (2).", "jsonPath2", stepText);
}

int32_t JsonPathWalker::indexValue(const char *text, uint32_t n) const
{
    switch (text[0]) {
    case 'i': case 'I': return m_i;
    case 'j': case 'J': return m_j;
    case 'k': case 'K': return m_k;
    default: {
        StringBuffer digits;
        digits.appendN(text, n);
        return digits.intValue();
    }
    }
}

_zdJsonBase *JsonPathWalker::autoCreateElement(_zdJsonValue *array, const char *after, const char *stepText)
{
    const int32_t position = array->getArraySize();
    const char *failure;
    const char *missing;
    bool ok;
    if (!*after) {
        StringBuffer empty;
        ok = array->addValueAt(position, empty, true, m_log);
        failure = "Failed to auto-create array value. (1)";
        missing = "Failed to auto-create array value. (2)";
    } else if (*after == m_delimiter) {
        ok = array->addObjectAt(position);
        failure = "Failed to auto-create array object.";
        missing = "Failed to auto-create array object. (2)";
    } else if (*after == '[') {
        ok = array->addArrayAt(position, m_log);
        failure = "Failed to auto-create sub-array.";
        missing = "Failed to auto-create sub-array. (2)";
    } else {
        return fail("invalid path during auto-create (2)", "jsonPath", stepText);
    }
    if (!ok) {
        m_log.logError(failure);
        return nullptr;
    }
    _zdJsonBase *element = array->elementAt(position);
    if (!element)
        m_log.logError(missing);
    return element;
}

_zdJsonBase *JsonPathWalker::indexStepOn(_zdJsonValue *value, const char *&path, bool &indexStep, bool &done)
{
    const char *p = skipPathSpace(path);
    if (!*p)
        return nullptr;
    const char *stepText = p;
    if (!value->isArray()) {
        m_log.logError("Not an array value");
        m_log.logData("jsonPath", stepText);
        return nullptr;
    }
    if (!value->elements())
        return nullptr;
    if (*p != '[')
        return fail("JSON path syntax error: Expected an opening '[' char", "jsonPath", stepText);
    const char *close = std::strchr(p + 1, ']');
    if (!close)
        return fail("Did not find closing ']' in JSON path.", "jsonPath", stepText);
    if (close == p + 1)
        return fail("JSON path syntax error (1).", "jsonPath", stepText);
    const int32_t index = indexValue(p + 1, uint32_t(close - p - 1));
    const char *after = skipPathSpace(close + 1);
    _zdJsonBase *element = value->elementAt(index);
    if (!element) {
        if (!m_autoCreate) {
            m_log.logError("JSON array index out-of-bounds");
            m_log.logDataLong("index", index);
            m_log.logData("jsonPath", stepText);
            return nullptr;
        }
        element = autoCreateElement(value, after, stepText);
        if (!element)
            return nullptr;
    }
    const uint8_t type = element->nodeType();
    if (!*after) {
        done = true;
        if (type == _zdJsonBase::kValueNode || type == _zdJsonBase::kObjectNode)
            return element;
        m_log.logError("Unexpected JSON object type");
        m_log.logDataLong("objType", type);
        return nullptr;
    }
    if (*after == m_delimiter) {
        if (type != _zdJsonBase::kObjectNode) {
            m_log.logError("JSON path error: expected an object.");
            return fail2("Expected a '.' or '[' char.", "JSON path syntax error (1).", "jsonPath", stepText);
        }
        path = after + 1;
        indexStep = false;
        return element;
    }
    if (*after == '[') {
        if (type != _zdJsonBase::kValueNode) {
            m_log.logError("JSON path error: expected an array.");
            return fail2("Expected a '.' or '[' char.", "JSON path syntax error (1).", "jsonPath", stepText);
        }
        path = after;
        indexStep = true;
        return element;
    }
    return fail2("Expected a '.' or '[' char.", "JSON path syntax error (1).", "jsonPath", stepText);
}

_zdJsonBase *JsonPathWalker::walk(_zdJsonBase *node, const char *path, bool indexStep)
{
    if (!path)
        return nullptr;
    while (node) {
        bool done = false;
        node = indexStep ? indexStepOn(static_cast<_zdJsonValue *>(node), path, indexStep, done)
                         : nameStep(static_cast<_zdJsonObject *>(node), path, indexStep, done);
        if (done)
            return node;
    }
    return nullptr;
}

} // namespace

_zdJsonBase *_zdJsonObject::jsonPath2(const char *path, char delimiter, bool autoCreate, int mode, int32_t i,
                                      int32_t j, int32_t k, LogBase &log)
{
    JsonPathWalker walker(delimiter, autoCreate, mode, i, j, k, log);
    return walker.walk(this, path, false);
}
