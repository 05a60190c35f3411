/*
 * Keeps one JSON value in a union whose valid member is given by m_kind, and edits, reads and
 * loads it. Setters first go through clearValue, which frees the old content and leaves an empty
 * inline text, so a step that fails later still leaves a valid value. Elements are built
 * completely before they are linked, and addAt passes their ownership to the list. Entry points
 * check the tag before they touch the union, directly or through a helper such as elementAt.
 */
#include "json/ZdJsonValue.h"

#include <cstring>
#include <new>

#include "core/log/LogBase.h"
#include "core/objects/ZdWeakPtr.h"
#include "core/platform/Psdk.h"
#include "json/ZdJsonDoc.h"
#include "json/ZdJsonEmitter.h"
#include "json/ZdJsonNodeList.h"
#include "json/ZdJsonObject.h"

_zdJsonValue::_zdJsonValue(_zdJsonDoc *doc, bool stringFlag)
    : _zdJsonBase(kValueNode, doc), m_stringFlag(stringFlag ? 1 : 0)
{
    // m_kind has no initializer of its own; this sets it together with the union.
    m_content.text.setEmpty(m_kind);
}

_zdJsonValue *_zdJsonValue::createNew(_zdJsonDoc *doc, bool stringFlag)
{
    return new (doc ? doc->pool() : nullptr, std::nothrow) _zdJsonValue(doc, stringFlag);
}

_zdJsonValue *_zdJsonValue::createArray(_zdJsonDoc *doc)
{
    _zdJsonValue *value = createNew(doc, false);
    if (value) {
        value->m_content.elements.reset();
        value->m_kind = kArray;
    }
    return value;
}

// A wrong tag means the union cannot be relied on, so the content is left alone and only the hook
// is called. Otherwise the tag is zeroed first, and checkTag fails for this node from then on.
_zdJsonValue::~_zdJsonValue()
{
    if (m_valueTag != kValueTag) {
        Psdk::corruptObjectHook(0);
        return;
    }
    m_valueTag = 0;
    dropSelfRef();
    freeContent();
}

// For arrays and objects the union still holds the old list or pointer afterwards, so a caller
// that keeps the value must store new content before anything else reads it.
void _zdJsonValue::freeContent()
{
    if (m_kind == kArray)
        deleteJsonNodeList(m_content.elements, nodePool());
    else if (m_kind == kObject)
        deleteJsonTree(m_content.object);
    else
        m_content.text.release(m_kind);
}

bool _zdJsonValue::checkTag() const
{
    if (m_valueTag == kValueTag)
        return true;
    Psdk::corruptObjectHook(0);
    return false;
}

// Hands the direct children over to the caller's stack. The value becomes an empty text only after
// the handover succeeded; otherwise it keeps its kind and its destructor still frees the content.
// The order also matters because setEmpty writes over the union that holds the object pointer.
void _zdJsonValue::detachChildren(JsonStack<_zdJsonBase *> &out)
{
    if (!checkTag())
        return;
    if (m_kind == kArray) {
        if (detachJsonNodeList(m_content.elements, nodePool(), out))
            m_content.text.setEmpty(m_kind);
    } else if (m_kind == kObject && out.push(m_content.object)) {
        m_content.text.setEmpty(m_kind);
    }
}

// The string flag is not touched; setText sets it, while setSpan, makeObject and makeArray leave
// it as it was.
void _zdJsonValue::clearValue()
{
    if (!checkTag())
        return;
    freeContent();
    m_content.text.setEmpty(m_kind);
}

// The text must not point into this value's own content, which is freed or overwritten before the
// copy is made. When memory runs out, the old value is gone and an empty text with the new flag
// remains.
bool _zdJsonValue::setText(const char *text, uint32_t n, bool stringFlag)
{
    if (!checkTag())
        return false;
    clearValue();
    m_stringFlag = stringFlag ? 1 : 0;
    return m_content.text.setCopy(m_kind, text, n);
}

bool _zdJsonValue::setTextSb(const StringBuffer &text, bool stringFlag, LogBase &)
{
    return setText(text.getString(), text.getSize(), stringFlag);
}

// The range is not checked here; a span outside the source shows up as a failed rawText.
void _zdJsonValue::setSpan(uint32_t offset, uint32_t n)
{
    if (!checkTag())
        return;
    clearValue();
    m_content.text.setSpan(m_kind, offset, n);
}

bool _zdJsonValue::makeObject()
{
    if (!checkTag())
        return false;
    clearValue();
    _zdJsonObject *object = _zdJsonObject::createNew(doc());
    if (!object)
        return false;
    // The kind changes only once the object exists, so kObject is not paired with a null pointer
    // here.
    m_content.object = object;
    m_kind = kObject;
    return true;
}

bool _zdJsonValue::makeArray()
{
    if (!checkTag())
        return false;
    clearValue();
    m_content.elements.reset();
    m_kind = kArray;
    return true;
}

bool _zdJsonValue::rawText(const char *&bytes, uint32_t &n) const
{
    // The text forms are codes 0 to 2, so this test keeps a list or an object pointer from being
    // read as text.
    return m_kind <= kHeap && m_content.text.raw(m_kind, *this, bytes, n);
}

bool _zdJsonValue::getText(StringBuffer &out) const
{
    if (!checkTag())
        return false;
    if (m_kind == kObject || m_kind == kArray) {
        _zdJsonEmitParams params;
        bool empty = false;
        // emitValue is not const, hence the cast.
        return const_cast<_zdJsonValue *>(this)->emitValue(out, params, empty);
    }
    const char *bytes;
    uint32_t n;
    return rawText(bytes, n) && StringBuffer::decodeJsonEscapes(bytes, n, out);
}

int32_t _zdJsonValue::getJsonType() const
{
    if (!checkTag())
        return 0;
    // The kind is tested before the string flag, because a string turned into an object or array
    // by makeObject or makeArray still carries its flag.
    if (m_kind == kObject)
        return kJsonObject;
    if (m_kind == kArray)
        return kJsonArray;
    if (m_stringFlag)
        return kJsonString;
    const char *bytes;
    uint32_t n;
    // A text that cannot be read, such as a span outside the source, counts as a number.
    return rawText(bytes, n) ? jsonScalarType(bytes, n, false) : kJsonNumber;
}

int32_t jsonScalarType(const char *bytes, uint32_t n, bool stringFlag)
{
    if (stringFlag)
        return kJsonString;
    StringBuffer decoded;
    if (std::memchr(bytes, '\\', n)) {
        StringBuffer::decodeJsonEscapes(bytes, n, decoded);
        bytes = decoded.getString();
        n = decoded.getSize();
    }
    auto is = [&](const char *word) { return n == std::strlen(word) && std::memcmp(bytes, word, n) == 0; };
    if (is("true") || is("false"))
        return kJsonBool;
    if (is("null"))
        return kJsonNull;
    // Whatever matches no word ends up here, including the empty text; the number syntax is not
    // checked.
    return kJsonNumber;
}

int32_t _zdJsonValue::getArraySize() const
{
    if (!checkTag() || m_kind != kArray)
        return 0;
    return m_content.elements.getSize();
}

// Only tests the kind: a scalar or object is not converted, which is the job of makeArray.
bool _zdJsonValue::ensureArray()
{
    return checkTag() && m_kind == kArray;
}

// An index outside the list appends: with 3 elements, 1 inserts before the second, while 3 and -1
// both add at the end. On success the list owns the node; on false it stays with the caller.
bool _zdJsonValue::addAt(int32_t i, _zdJsonBase *node)
{
    if (!node || !ensureArray())
        return false;
    _zdJsonNodeList &list = m_content.elements;
    if (i >= 0 && i < list.getSize())
        return list.insertAt(nodePool(), i, node);
    return list.append(nodePool(), node);
}

// Links a new element, deleting it when that fails.
static bool addNewElement(_zdJsonValue &array, int32_t i, _zdJsonBase *node)
{
    if (array.addAt(i, node))
        return true;
    deleteJsonTree(node);
    return false;
}

bool _zdJsonValue::addObjectAt(int32_t i)
{
    if (!ensureArray())
        return false;
    _zdJsonObject *object = _zdJsonObject::createNew(doc());
    return object && addNewElement(*this, i, object);
}

bool _zdJsonValue::addArrayAt(int32_t i, LogBase &log)
{
    if (!ensureArray()) {
        log.logError("ensureArray failed.");
        return false;
    }
    _zdJsonValue *array = createNew(doc(), false);
    if (!array || !array->makeArray() || !array->ensureArray()) {
        log.logError("ensureArray failed..");
        deleteJsonTree(array);
        return false;
    }
    // addNewElement has already deleted the array when it fails, so only the log entry is left to
    // do.
    if (!addNewElement(*this, i, array)) {
        log.logError("addAt failed.");
        return false;
    }
    return true;
}

bool _zdJsonValue::addValueAt(int32_t i, const StringBuffer &text, bool stringFlag, LogBase &log)
{
    if (!ensureArray())
        return false;
    _zdJsonValue *value = createNew(doc(), stringFlag);
    // The text is set before linking, so a failed copy does not leave an empty element in the
    // array.
    if (!value || !value->setTextSb(text, stringFlag, log)) {
        deleteJsonTree(value);
        return false;
    }
    return addNewElement(*this, i, value);
}

_zdJsonBase *_zdJsonValue::elementAt(int32_t i) const
{
    if (!checkTag() || m_kind != kArray)
        return nullptr;
    return m_content.elements.elementAt(i);
}

// Rewrites the element in place, so the node keeps its address. A nested array is a value node too
// and loses its elements to the new text; an object node is refused.
bool _zdJsonValue::setValueAt(int32_t i, const StringBuffer &text, bool stringFlag, LogBase &log)
{
    _zdJsonBase *node = elementAt(i);
    if (!node || node->nodeType() != kValueNode)
        return false;
    return static_cast<_zdJsonValue *>(node)->setTextSb(text, stringFlag, log);
}

bool _zdJsonValue::deleteAt(int32_t i)
{
    if (!elementAt(i))
        return false;
    // The elementAt call above has confirmed the tag and the array kind, so the list member is
    // valid. The node is unlinked before it is deleted.
    deleteJsonTree(m_content.elements.removeAt(i));
    return true;
}

bool _zdJsonValue::stringAt(int32_t i, StringBuffer &out) const
{
    _zdJsonBase *node = elementAt(i);
    if (!node)
        return false;
    if (node->nodeType() == kValueNode)
        return static_cast<_zdJsonValue *>(node)->getText(out);
    if (node->nodeType() != kObjectNode)
        return false;
    _zdJsonEmitParams params;
    return static_cast<_zdJsonObject *>(node)->emitObject(out, params);
}

int32_t _zdJsonValue::typeAt(int32_t i) const
{
    _zdJsonBase *node = elementAt(i);
    if (!node)
        return -1;
    // -1 stands for no usable element, while a value node with a bad tag yields 0 from
    // getJsonType.
    if (node->nodeType() == kValueNode)
        return static_cast<_zdJsonValue *>(node)->getJsonType();
    return node->nodeType() == kObjectNode ? kJsonObject : -1;
}

_zdWeakPtr *_zdJsonValue::objectRefAt(int32_t i) const
{
    _zdJsonBase *node = elementAt(i);
    if (!node || node->nodeType() != kObjectNode)
        return nullptr;
    return static_cast<_zdJsonObject *>(node)->getWeakRef();
}

_zdWeakPtr *_zdJsonValue::arrayRefAt(int32_t i) const
{
    _zdJsonBase *node = elementAt(i);
    if (!node || node->nodeType() != kValueNode)
        return nullptr;
    // Scalars are value nodes as well; getWeakRef returns null for them.
    return static_cast<_zdJsonValue *>(node)->getWeakRef();
}

_zdWeakPtr *_zdJsonValue::getWeakRef()
{
    if (!checkTag() || m_kind != kArray)
        return nullptr;
    return sharedSelfRef();
}

_zdWeakPtr *_zdJsonValue::getObjectRef(LogBase &log) const
{
    if (!checkTag() || m_kind != kObject || !m_content.object) {
        log.logError("Internal error: Expected to have a JSON_VAL_OBJECT.");
        return nullptr;
    }
    // The reference is to the contained object, not to this value.
    return m_content.object->getWeakRef();
}

// The old value is dropped before parsing starts, so a parse error leaves an empty text, unlike
// loadJsonArray, which keeps the old value on failure.
bool _zdJsonValue::loadJsonObject(DataBuffer &bytes, LogBase &log)
{
    LogContextExitor ctx(log, "loadJsonObject");
    if (!checkTag() || !doc())
        return false;
    if (!makeObject()) {
        clearValue();
        return false;
    }
    bool ok = doc()->parseJsonDoc(bytes, true, m_content.object, log);
    if (!ok) {
        log.logError("Parsing errors in JSON.");
        clearValue();
    }
    return ok;
}

// Parses the text as the only member of a temporary object: [1,2] becomes {"array":[1,2]}, and
// member 0 then holds the list. A text such as 5 parses but is not an array, so the call fails and
// this value stays unchanged.
bool _zdJsonValue::loadJsonArray(const StringBuffer &text, LogBase &log)
{
    LogContextExitor ctx(log, "loadJsonArray");
    if (!checkTag() || !doc())
        return false;
    DataBuffer wrapped;
    _zdJsonObject *holder = _zdJsonObject::createNew(doc());
    bool ok = holder && wrapped.appendStr("{\"array\":") && wrapped.appendSb(text) && wrapped.appendChar('}') &&
              doc()->parseJsonDoc(wrapped, true, holder, log);
    _zdJsonValue *parsed = ok ? holder->valueAt(0) : nullptr;
    ok = parsed && parsed->isArray() && parsed->ensureArray();
    if (ok) {
        clearValue();
        // Copies the list header, not the elements, so for a moment two values refer to the same
        // nodes. Emptying parsed afterwards leaves this value as the sole owner; without it,
        // deleting the holder would free the elements just taken over.
        m_content.elements = parsed->m_content.elements;
        m_kind = kArray;
        parsed->m_content.text.setEmpty(parsed->m_kind);
    }
    deleteJsonTree(holder);
    return ok;
}
