/*
 * Gives callers a handle on a JSON array that lives in a document. The handle holds references,
 * and JsonArrayLock turns them into a node for the length of a call; the node may be null, so it
 * is tested before use. The capitalised methods open a ClsMethodScope, many of them passing on to
 * lower-case helpers that open none. Setting, adding and emitting first run ensureEmptyArray, so a
 * fresh handle acts as "[]", while reading and deleting leave it as it is.
 */
#include "json/ClsJsonArray.h"

#include <new>

#include "core/buffers/DataBuffer.h"
#include "core/strings/ClsStringBuilder.h"
#include "json/ClsJsonObject.h"
#include "json/ZdJsonEmitter.h"
#include "json/ZdJsonValue.h"
#include "text/ClsMethodScope.h"

ClsJsonArray *ClsJsonArray::createNewCls() { return new (std::nothrow) ClsJsonArray(); }

ClsJsonArray::~ClsJsonArray() { clearJson(); }

int ClsJsonArray::get_Size()
{
    CritSecExitor lock(this);
    JsonArrayLock node(*this);
    // A handle without a node counts as empty, and asking for the size does not create an array.
    return node.node() ? node.node()->getArraySize() : 0;
}

bool ClsJsonArray::get_EmitCompact()
{
    CritSecExitor lock(this);
    return m_compact;
}

void ClsJsonArray::put_EmitCompact(bool compact)
{
    CritSecExitor lock(this);
    m_compact = compact;
}

bool ClsJsonArray::get_EmitCrLf()
{
    CritSecExitor lock(this);
    return m_crlf;
}

void ClsJsonArray::put_EmitCrLf(bool crlf)
{
    CritSecExitor lock(this);
    m_crlf = crlf;
}

// ----- Reading -----

bool ClsJsonArray::stringAt(int index, StringBuffer &out)
{
    JsonArrayLock node(*this);
    return node.node() && node.node()->stringAt(index, out);
}

bool ClsJsonArray::StringAt(int index, XString &out)
{
    ClsMethodScope scope(*this, "StringAt");
    // Cleared first so that a failed read does not leave earlier text in out.
    out.clear();
    return stringAt(index, out.getUtf8SbForWrite());
}

int ClsJsonArray::IntAt(int index)
{
    ClsMethodScope scope(*this, "IntAt");
    StringBuffer text;
    return stringAt(index, text) ? text.intValue() : 0;
}

bool ClsJsonArray::elementEquals(int index, const char *literal)
{
    StringBuffer text;
    // A missing element compares as false, so BoolAt gives false both for it and for a stored
    // false.
    return stringAt(index, text) && text.equalsIgnoreCase(literal);
}

bool ClsJsonArray::BoolAt(int index)
{
    ClsMethodScope scope(*this, "BoolAt");
    return elementEquals(index, "true");
}

bool ClsJsonArray::IsNullAt(int index)
{
    ClsMethodScope scope(*this, "IsNullAt");
    return elementEquals(index, "null");
}

int ClsJsonArray::TypeAt(int index)
{
    ClsMethodScope scope(*this, "TypeAt");
    JsonArrayLock node(*this);
    return node.node() ? node.node()->typeAt(index) : -1;
}

ClsJsonObject *ClsJsonArray::objectAt(int index)
{
    JsonArrayLock node(*this);
    if (!node.node())
        return nullptr;
    _zdWeakPtr *ref = node.node()->objectRefAt(index);
    // What passes on is ref, not the node, so the lock can end before the new handle is made. The
    // caller must release that handle, as loadArray does with the one it gets from arrayAt.
    node.unlock();
    return newJsonHandle<ClsJsonObject>(*this, ref);
}

ClsJsonArray *ClsJsonArray::arrayAt(int index)
{
    JsonArrayLock node(*this);
    if (!node.node())
        return nullptr;
    _zdWeakPtr *ref = node.node()->arrayRefAt(index);
    node.unlock();
    return newJsonHandle<ClsJsonArray>(*this, ref);
}

ClsJsonObject *ClsJsonArray::ObjectAt(int index)
{
    ClsMethodScope scope(*this, "ObjectAt");
    return objectAt(index);
}

ClsJsonArray *ClsJsonArray::ArrayAt(int index)
{
    ClsMethodScope scope(*this, "ArrayAt");
    return arrayAt(index);
}

// ----- Editing -----

bool ClsJsonArray::setValueAt(int index, const StringBuffer &text, bool stringFlag, LogBase &log)
{
    // Comes before the lock: on a fresh handle it swaps in the references that JsonArrayLock then
    // resolves.
    if (!ensureEmptyArray(log))
        return false;
    JsonArrayLock node(*this);
    return node.node() && node.node()->setValueAt(index, text, stringFlag, log);
}

bool ClsJsonArray::addValueAt(int index, const StringBuffer &text, bool stringFlag, LogBase &log)
{
    if (!ensureEmptyArray(log))
        return false;
    JsonArrayLock node(*this);
    return node.node() && node.node()->addValueAt(index, text, stringFlag, log);
}

bool ClsJsonArray::SetStringAt(int index, XString &value)
{
    ClsMethodScope scope(*this, "SetStringAt");
    // Escaping changes the text in place, so it works on a copy and the caller's string stays as
    // it was. The helper gets escaped text, flagged as a string.
    StringBuffer text(value.getUtf8());
    return text.jsonEscape() && setValueAt(index, text, true, log());
}

bool ClsJsonArray::SetNumberAt(int index, XString &number)
{
    ClsMethodScope scope(*this, "SetNumberAt");
    // The digits are passed on as text, so no conversion here can round or shorten them.
    return setValueAt(index, number.getUtf8Sb(), false, log());
}

bool ClsJsonArray::SetIntAt(int index, int value)
{
    ClsMethodScope scope(*this, "SetIntAt");
    StringBuffer text;
    return text.appendInt(value) && setValueAt(index, text, false, log());
}

bool ClsJsonArray::SetBoolAt(int index, bool value)
{
    ClsMethodScope scope(*this, "SetBoolAt");
    return setValueAt(index, StringBuffer(value ? "true" : "false"), false, log());
}

bool ClsJsonArray::SetNullAt(int index)
{
    ClsMethodScope scope(*this, "SetNullAt");
    return setValueAt(index, StringBuffer("null"), false, log());
}

bool ClsJsonArray::AddStringAt(int index, XString &value)
{
    ClsMethodScope scope(*this, "AddStringAt");
    StringBuffer text(value.getUtf8());
    return text.jsonEscape() && addValueAt(index, text, true, log());
}

bool ClsJsonArray::AddNumberAt(int index, XString &number)
{
    ClsMethodScope scope(*this, "AddNumberAt");
    return addValueAt(index, number.getUtf8Sb(), false, log());
}

bool ClsJsonArray::AddIntAt(int index, int value)
{
    ClsMethodScope scope(*this, "AddIntAt");
    StringBuffer text;
    return text.appendInt(value) && addValueAt(index, text, false, log());
}

bool ClsJsonArray::AddBoolAt(int index, bool value)
{
    ClsMethodScope scope(*this, "AddBoolAt");
    return addValueAt(index, StringBuffer(value ? "true" : "false"), false, log());
}

bool ClsJsonArray::AddNullAt(int index)
{
    ClsMethodScope scope(*this, "AddNullAt");
    return addValueAt(index, StringBuffer("null"), false, log());
}

bool ClsJsonArray::AddObjectAt(int index)
{
    ClsMethodScope scope(*this, "AddObjectAt");
    if (!ensureEmptyArray(log()))
        return false;
    JsonArrayLock node(*this);
    return node.node() && node.node()->addObjectAt(index);
}

bool ClsJsonArray::AddArrayAt(int index)
{
    ClsMethodScope scope(*this, "AddArrayAt");
    if (!ensureEmptyArray(log()))
        return false;
    JsonArrayLock node(*this);
    if (!node.node()) {
        log().logError("Cannot lock JSON value.");
        return false;
    }
    return node.node()->addArrayAt(index, log());
}

bool ClsJsonArray::DeleteAt(int index)
{
    ClsMethodScope scope(*this, "DeleteAt");
    // No ensureEmptyArray here: a handle without an array has nothing to delete and returns false.
    JsonArrayLock node(*this);
    return node.node() && node.node()->deleteAt(index);
}

// ----- Emitting and loading -----

bool ClsJsonArray::emitTo(StringBuffer &out)
{
    // A fresh handle is loaded with "[]" here, so emitting it changes its state.
    if (!ensureEmptyArray(log()))
        return false;
    JsonArrayLock node(*this);
    if (!node.node())
        return false;
    _zdJsonEmitParams params;
    params.compact = m_compact;
    params.crlf = m_crlf;
    bool empty = false;
    return node.node()->emitValue(out, params, empty);
}

bool ClsJsonArray::Emit(XString &out)
{
    ClsMethodScope scope(*this, "Emit");
    out.clear();
    return emitTo(out.getUtf8SbForWrite());
}

bool ClsJsonArray::EmitSb(ClsStringBuilder &sb)
{
    ClsMethodScope scope(*this, "EmitSb");
    // The builder stays locked while its buffer is written directly. Unlike Emit, this does not
    // clear the target first.
    CritSecExitor sbLock(&sb);
    return emitTo(sb.text().getUtf8SbForWrite());
}

bool ClsJsonArray::ensureEmptyArray(LogBase &log)
{
    // Either reference counts as content and is left alone. True does not promise a node, so
    // callers still test node.node().
    if (hasDocRef() || hasNodeRef())
        return true;
    return loadArray(StringBuffer("[]"), log);
}

bool ClsJsonArray::loadArray(const StringBuffer &text, LogBase &log)
{
    CritSecExitor lock(this);
    DataBuffer wrapped;
    // The holder loads an object, so the array is wrapped as its one member: "[1,2]" becomes "{
    // "array": [1,2]}" and comes back through arrayAt(0).
    if (!wrapped.appendStr("{ \"array\": ") || !wrapped.appendSb(text) || !wrapped.appendChar('}'))
        return false;
    ClsJsonObject *holder = ClsJsonObject::createNewCls();
    if (!holder)
        return false;
    bool ok = holder->loadJson(wrapped, log);
    ClsJsonArray *loaded = ok ? holder->arrayAt(0) : nullptr;
    // Text that parses but yields no array fails here, before the swap, so the handle keeps what
    // it had.
    if (ok && !loaded) {
        log.logError("Unable to get array at index 0.");
        ok = false;
    }
    if (loaded) {
        // The old references pass to loaded and leave with it on release.
        swapRefs(*loaded);
        loaded->release();
    }
    // Released on success too: from here on the swapped references must keep the array alive.
    holder->release();
    return ok;
}

bool ClsJsonArray::Load(XString &json)
{
    ClsMethodScope scope(*this, "Load");
    return loadArray(json.getUtf8Sb(), log());
}

bool ClsJsonArray::LoadSb(ClsStringBuilder &sb)
{
    ClsMethodScope scope(*this, "LoadSb");
    // Held through the load, so the builder's text stays put while it is being wrapped and parsed.
    CritSecExitor sbLock(&sb);
    return loadArray(sb.text().getUtf8Sb(), log());
}
