// Typed reading and storing of values by member index or JSON path, adding,
// renaming and removing members.
#include "core/buffers/DataBuffer.h"
#include "core/strings/ClsStringBuilder.h"
#include "json/ClsJsonArray.h"
#include "json/ClsJsonObject.h"
#include "json/ZdJsonMember.h"
#include "json/ZdJsonObject.h"
#include "json/ZdJsonValue.h"
#include "text/ClsMethodScope.h"
#include "text/ClsStringTable.h"

namespace {

// Names and values are kept JSON-escaped in the tree, so raw text must be escaped exactly once on
// its way in. Escaping turns a"b into a\"b, and a second pass would escape that backslash as well.
// setValueAtPath escapes its value itself, while setValueAt and insertMember store the value as
// they get it, so string values are escaped before those calls.
StringBuffer escapedCopy(const char *text)
{
    StringBuffer sb(text);
    sb.jsonEscape();
    return sb;
}

// An int yields only digits and perhaps a minus sign, none of which JSON escapes, so the result
// suits both the methods that escape and those that expect escaped text.
StringBuffer decimalText(int value)
{
    StringBuffer sb;
    sb.appendInt(value);
    return sb;
}

// Callers store this text with stringFlag false, which keeps the literal true apart from the
// string "true".
const char *boolText(bool value) { return value ? "true" : "false"; }

} // namespace

// ----- Reading by member index -----

bool ClsJsonObject::stringAt(int index, StringBuffer &out)
{
    // Reading does not create a document, so an empty handle fails here just as a removed node
    // does.
    JsonObjectLock node(*this);
    return node.node() && node.node()->stringAt(index, out);
}

bool ClsJsonObject::StringAt(int index, XString &out)
{
    ClsMethodScope scope(*this, "StringAt");
    // Cleared before the lookup, so a call that finds no member leaves empty text and not the
    // caller's old value.
    out.clear();
    return stringAt(index, out.getUtf8SbForWrite());
}

int ClsJsonObject::IntAt(int index)
{
    ClsMethodScope scope(*this, "IntAt");
    StringBuffer text;
    // A failed read also gives 0, so a caller that must tell a stored 0 from a missing member
    // needs the result of StringAt.
    return stringAt(index, text) ? text.intValue() : 0;
}

bool ClsJsonObject::BoolAt(int index)
{
    ClsMethodScope scope(*this, "BoolAt");
    StringBuffer text;
    // The comparison is on the text alone, without asking for the JSON type; text other than true,
    // in whatever letter case, reads as false.
    return stringAt(index, text) && text.equalsIgnoreCase("true");
}

bool ClsJsonObject::IsNullAt(int index)
{
    ClsMethodScope scope(*this, "IsNullAt");
    StringBuffer text;
    // A missing member gives false: only an existing member whose text is null passes.
    return stringAt(index, text) && text.equalsIgnoreCase("null");
}

// ----- Reading by path -----

bool ClsJsonObject::valueAtPath(const char *path, StringBuffer &out, LogBase &log)
{
    JsonObjectLock node(*this);
    // A null node needs no test of its own, as resolvePath answers it with null.
    _zdJsonBase *found = resolvePath(node.node(), path, false, kValueOrObject, log);
    if (!found)
        return false;
    if (found->nodeType() != _zdJsonBase::kValueNode) {
        log.logError("Path did not end at a JSON value.");
        return false;
    }
    return static_cast<_zdJsonValue *>(found)->getText(out);
}

bool ClsJsonObject::stringOfSb(const char *path, StringBuffer &out, LogBase &log)
{
    CritSecExitor lock(this);
    // Clearing is done here and not in valueAtPath, which StringOfSb calls directly, so the
    // builder there is not cleared first.
    out.clear();
    return valueAtPath(path, out, log);
}

bool ClsJsonObject::stringOf(XString &path, StringBuffer &out, LogBase &log)
{
    return stringOfSb(path.getUtf8(), out, log);
}

bool ClsJsonObject::StringOf(XString &path, XString &out)
{
    ClsMethodScope scope(*this, "StringOf");
    out.clear();
    return stringOf(path, out.getUtf8SbForWrite(), log());
}

bool ClsJsonObject::StringOfSb(XString &path, ClsStringBuilder &sb)
{
    ClsMethodScope scope(*this, "StringOfSb");
    // The value's text is written straight into the builder, so its lock covers the whole lookup.
    CritSecExitor sbLock(&sb);
    return valueAtPath(path.getUtf8(), sb.text().getUtf8SbForWrite(), log());
}

int ClsJsonObject::IntOf(XString &path)
{
    ClsMethodScope scope(*this, "IntOf");
    StringBuffer text;
    // The stored text is converted, so 42 gives 42, and a path without a value gives 0.
    return stringOf(path, text, log()) ? text.intValue() : 0;
}

bool ClsJsonObject::BoolOf(XString &path)
{
    ClsMethodScope scope(*this, "BoolOf");
    StringBuffer text;
    return stringOf(path, text, log()) && text.equalsIgnoreCase("true");
}

bool ClsJsonObject::IsNullOf(XString &path)
{
    ClsMethodScope scope(*this, "IsNullOf");
    StringBuffer text;
    return stringOf(path, text, log()) && text.equalsIgnoreCase("null");
}

bool ClsJsonObject::BytesOf(XString &path, XString &encoding, DataBuffer &out)
{
    ClsMethodScope scope(*this, "BytesOf");
    // Trims the caller's string in place. An encoding of blanks alone therefore counts as empty
    // and yields the text's own bytes.
    encoding.trim();
    StringBuffer text;
    if (!valueAtPath(path.getUtf8(), text, log()))
        return false;
    if (encoding.isEmpty())
        return out.appendSb(text);
    return out.appendEncoded(text.getString(), encoding.getUtf8());
}

// ----- Storing at a path -----

bool ClsJsonObject::setValueAtPath(const char *path, const StringBuffer &value, bool autoCreate, bool stringFlag,
                                   LogBase &log)
{
    JsonObjectLock node(*this);
    if (!node.node()) {
        log.logError("Unable to lock my JSON object.");
        return false;
    }
    // The caller passes raw text and a copy is escaped, leaving the caller's buffer unchanged.
    // This comes before resolvePath, which may add nodes when autoCreate is set, so a failed
    // escape leaves the tree as it was.
    StringBuffer escaped(value);
    if (!escaped.jsonEscape())
        return false;
    _zdJsonBase *found = resolvePath(node.node(), path, autoCreate, kValueOrObject, log);
    if (!found)
        return false;
    // An object at the path is not overwritten by a value; the call fails and the object stays.
    if (found->nodeType() != _zdJsonBase::kValueNode) {
        log.logError("Path did not end at a JSON value.");
        return false;
    }
    return static_cast<_zdJsonValue *>(found)->setTextSb(escaped, stringFlag, log);
}

// Shared by the Update methods, which pass autoCreate true, and the Set methods that take a path,
// which pass false. Only the first group gives an empty handle a document and lets the path engine
// add what is missing: with {"a":1}, UpdateInt on b may add it, whereas SetIntOf on b fails.
bool ClsJsonObject::updateAtPath(XString &path, const StringBuffer &value, bool autoCreate, bool stringFlag)
{
    if (autoCreate && !ensureDoc())
        return false;
    return setValueAtPath(path.getUtf8(), value, autoCreate, stringFlag, log());
}

// Meant for callers that bring their own log; it opens no method scope, so it takes the handle's
// lock itself and holds it across creating the document and storing the value.
bool ClsJsonObject::updateString(const char *path, const char *value, LogBase &log)
{
    CritSecExitor lock(this);
    return ensureDoc() && setValueAtPath(path, StringBuffer(value), true, true, log);
}

bool ClsJsonObject::updateInt(const char *path, int value, LogBase &log)
{
    CritSecExitor lock(this);
    return ensureDoc() && setValueAtPath(path, decimalText(value), true, false, log);
}

bool ClsJsonObject::UpdateString(XString &path, XString &value)
{
    ClsMethodScope scope(*this, "UpdateString");
    return updateAtPath(path, value.getUtf8Sb(), true, true);
}

// The number travels as the caller's text and is not converted here, so 1.50 is not shortened to
// 1.5 on its way to the value.
bool ClsJsonObject::UpdateNumber(XString &path, XString &number)
{
    ClsMethodScope scope(*this, "UpdateNumber");
    return updateAtPath(path, number.getUtf8Sb(), true, false);
}

bool ClsJsonObject::UpdateInt(XString &path, int value)
{
    ClsMethodScope scope(*this, "UpdateInt");
    return updateAtPath(path, decimalText(value), true, false);
}

bool ClsJsonObject::UpdateBool(XString &path, bool value)
{
    ClsMethodScope scope(*this, "UpdateBool");
    return updateAtPath(path, StringBuffer(boolText(value)), true, false);
}

bool ClsJsonObject::UpdateNull(XString &path)
{
    ClsMethodScope scope(*this, "UpdateNull");
    return updateAtPath(path, StringBuffer("null"), true, false);
}

bool ClsJsonObject::UpdateSb(XString &path, ClsStringBuilder &sb)
{
    ClsMethodScope scope(*this, "UpdateSb");
    CritSecExitor sbLock(&sb);
    return updateAtPath(path, sb.text().getUtf8Sb(), true, true);
}

bool ClsJsonObject::UpdateBd(XString &path, XString &encoding, DataBuffer &bytes)
{
    ClsMethodScope scope(*this, "UpdateBd");
    StringBuffer text;
    // Encoding comes first, so a failure here creates neither a document nor a path. The result is
    // stored as a string: the two bytes of Hi under base64 become "SGk=".
    if (!bytes.encodeDb(encoding.getUtf8(), text))
        return false;
    return updateAtPath(path, text, true, true);
}

bool ClsJsonObject::SetStringOf(XString &path, XString &value)
{
    ClsMethodScope scope(*this, "SetStringOf");
    return updateAtPath(path, value.getUtf8Sb(), false, true);
}

bool ClsJsonObject::SetNumberOf(XString &path, XString &number)
{
    ClsMethodScope scope(*this, "SetNumberOf");
    return updateAtPath(path, number.getUtf8Sb(), false, false);
}

bool ClsJsonObject::SetIntOf(XString &path, int value)
{
    ClsMethodScope scope(*this, "SetIntOf");
    return updateAtPath(path, decimalText(value), false, false);
}

bool ClsJsonObject::SetBoolOf(XString &path, bool value)
{
    ClsMethodScope scope(*this, "SetBoolOf");
    return updateAtPath(path, StringBuffer(boolText(value)), false, false);
}

bool ClsJsonObject::SetNullOf(XString &path)
{
    ClsMethodScope scope(*this, "SetNullOf");
    return updateAtPath(path, StringBuffer("null"), false, false);
}

// ----- Storing by member index -----

bool ClsJsonObject::setValueAt(int index, const StringBuffer &value, bool stringFlag, LogBase &log)
{
    JsonObjectLock node(*this);
    // Each step may come back null, for a removed node, an index without a member or a member
    // without a value, and all of these end as false. The text is stored as given, so it must
    // already be escaped.
    _zdJsonMember *member = node.node() ? node.node()->getMemberAt(index) : nullptr;
    _zdJsonValue *target = member ? member->value() : nullptr;
    return target && target->setTextSb(value, stringFlag, log);
}

bool ClsJsonObject::SetStringAt(int index, XString &value)
{
    ClsMethodScope scope(*this, "SetStringAt");
    // Escaped here because setValueAt does not do it, unlike setValueAtPath behind SetStringOf.
    return setValueAt(index, escapedCopy(value.getUtf8()), true, log());
}

bool ClsJsonObject::SetNumberAt(int index, XString &number)
{
    ClsMethodScope scope(*this, "SetNumberAt");
    return setValueAt(index, escapedCopy(number.getUtf8()), false, log());
}

bool ClsJsonObject::SetIntAt(int index, int value)
{
    ClsMethodScope scope(*this, "SetIntAt");
    return setValueAt(index, decimalText(value), false, log());
}

bool ClsJsonObject::SetBoolAt(int index, bool value)
{
    ClsMethodScope scope(*this, "SetBoolAt");
    return setValueAt(index, StringBuffer(boolText(value)), false, log());
}

bool ClsJsonObject::SetNullAt(int index)
{
    ClsMethodScope scope(*this, "SetNullAt");
    // The member stays and its value becomes the literal null, whereas DeleteAt takes the member
    // away.
    return setValueAt(index, StringBuffer("null"), false, log());
}

// ----- Adding members -----

bool ClsJsonObject::insertMember(int index, const StringBuffer &name, const StringBuffer &value, bool stringFlag,
                                 LogBase &log)
{
    JsonObjectLock node(*this);
    // The name is escaped here and so must come in raw, while the value goes in as given. A name
    // escaped beforehand would have its backslashes escaped again.
    return node.node() && node.node()->addValueAt(index, escapedCopy(name.getString()), value, stringFlag, log);
}

bool ClsJsonObject::addMember(int index, XString &name, const StringBuffer &value, bool stringFlag)
{
    // ensureDoc lets the first add work on an empty handle; when no document can be made, the
    // insert is not tried.
    return ensureDoc() && insertMember(index, name.getUtf8Sb(), value, stringFlag, log());
}

bool ClsJsonObject::AddStringAt(int index, XString &name, XString &value)
{
    ClsMethodScope scope(*this, "AddStringAt");
    return addMember(index, name, escapedCopy(value.getUtf8()), true);
}

bool ClsJsonObject::AddNumberAt(int index, XString &name, XString &number)
{
    ClsMethodScope scope(*this, "AddNumberAt");
    return addMember(index, name, number.getUtf8Sb(), false);
}

bool ClsJsonObject::AddIntAt(int index, XString &name, int value)
{
    ClsMethodScope scope(*this, "AddIntAt");
    return addMember(index, name, decimalText(value), false);
}

bool ClsJsonObject::AddBoolAt(int index, XString &name, bool value)
{
    ClsMethodScope scope(*this, "AddBoolAt");
    return addMember(index, name, StringBuffer(boolText(value)), false);
}

bool ClsJsonObject::AddNullAt(int index, XString &name)
{
    ClsMethodScope scope(*this, "AddNullAt");
    return addMember(index, name, StringBuffer("null"), false);
}

bool ClsJsonObject::AppendString(XString &name, XString &value)
{
    ClsMethodScope scope(*this, "AppendString");
    // Index -1 appends, so members added this way keep the order of the calls.
    return addMember(-1, name, escapedCopy(value.getUtf8()), true);
}

bool ClsJsonObject::AppendInt(XString &name, int value)
{
    ClsMethodScope scope(*this, "AppendInt");
    return addMember(-1, name, decimalText(value), false);
}

bool ClsJsonObject::AppendBool(XString &name, bool value)
{
    ClsMethodScope scope(*this, "AppendBool");
    return addMember(-1, name, StringBuffer(boolText(value)), false);
}

bool ClsJsonObject::AddObjectAt(int index, XString &name)
{
    ClsMethodScope scope(*this, "AddObjectAt");
    if (!ensureDoc())
        return false;
    // Locked only after ensureDoc, which may just have given an empty handle its node reference; a
    // lock taken earlier would have found nothing.
    JsonObjectLock node(*this);
    if (!node.node()) {
        log().logError("Failed to lock JSON object.");
        return false;
    }
    return node.node()->addObjectAt(index, escapedCopy(name.getUtf8()), log());
}

bool ClsJsonObject::AddArrayAt(int index, XString &name)
{
    ClsMethodScope scope(*this, "AddArrayAt");
    if (!ensureDoc())
        return false;
    JsonObjectLock node(*this);
    return node.node() && node.node()->addArrayAt(index, escapedCopy(name.getUtf8()));
}

ClsJsonObject *ClsJsonObject::AppendObject(XString &name)
{
    ClsMethodScope scope(*this, "AppendObject");
    if (!ensureDoc())
        return nullptr;
    JsonObjectLock node(*this);
    if (!node.node()) {
        log().logError("Failed to lock JSON object.");
        return nullptr;
    }
    const bool added = node.node()->addObjectAt(-1, escapedCopy(name.getUtf8()), log());
    node.unlock();
    // objectAt locks the node again and reads -1 as the last member, which is the one just
    // appended. If the handle cannot be made, the result is null although the member stays.
    return added ? objectAt(-1) : nullptr;
}

ClsJsonArray *ClsJsonObject::AppendArray(XString &name)
{
    ClsMethodScope scope(*this, "AppendArray");
    if (!ensureDoc())
        return nullptr;
    JsonObjectLock node(*this);
    if (!node.node() || !node.node()->addArrayAt(-1, escapedCopy(name.getUtf8())))
        return nullptr;
    node.unlock();
    // The last member is the new array, and arrayAt also passes this object's emit settings on to
    // the handle.
    return arrayAt(-1);
}

bool ClsJsonObject::AppendArrayFromTable(XString &name, ClsStringTable &table)
{
    ClsMethodScope scope(*this, "AppendArray");
    if (!ensureDoc())
        return false;
    JsonObjectLock node(*this);
    if (!node.node() || !node.node()->addArrayAt(-1, escapedCopy(name.getUtf8())))
        return false;
    // The rows go in through a separate array handle, so this object's node lock is left first.
    node.unlock();
    ClsJsonArray *array = arrayAt(-1);
    // The empty array is already a member at this point and stays one when this fails.
    if (!array)
        return false;
    const int count = table.get_Count();
    XString text;
    for (int i = 0; i < count; ++i) {
        // One buffer serves all rows, so it is emptied each time. An unreadable row is skipped
        // without a gap: if row 1 of rows 0 to 2 cannot be read, rows 0 and 2 become elements 0
        // and 1.
        text.clear();
        if (table.StringAt(i, text))
            array->AddStringAt(-1, text);
    }
    // Only the temporary handle is given up; the array belongs to the document, which this object
    // still refers to.
    array->release();
    return true;
}

// ----- UTF-8 forms for callers inside the library -----

bool ClsJsonObject::appendString(const char *name, const char *value)
{
    // AppendString takes its arguments by non-const reference, to which temporaries do not bind,
    // so named copies are needed.
    XString n(name), v(value);
    return AppendString(n, v);
}

bool ClsJsonObject::appendInt(const char *name, int value)
{
    XString n(name);
    return AppendInt(n, value);
}

bool ClsJsonObject::appendBool(const char *name, bool value)
{
    XString n(name);
    return AppendBool(n, value);
}

bool ClsJsonObject::appendNumber(const char *name, const char *number)
{
    XString n(name), v(number);
    // The class has no append method for numbers in XString form, so -1 makes AddNumberAt append.
    return AddNumberAt(-1, n, v);
}

bool ClsJsonObject::appendNull(const char *name)
{
    XString n(name);
    return AddNullAt(-1, n);
}

ClsJsonObject *ClsJsonObject::appendObject(const char *name)
{
    XString n(name);
    // The handle returned carries a reference that the caller has to release.
    return AppendObject(n);
}

ClsJsonArray *ClsJsonObject::appendArray(const char *name)
{
    XString n(name);
    return AppendArray(n);
}

// ----- Renaming and removing -----

bool ClsJsonObject::renameAt(int index, const StringBuffer &name)
{
    JsonObjectLock node(*this);
    _zdJsonMember *member = node.node() ? node.node()->getMemberAt(index) : nullptr;
    // Value and position stay as they are. Other members are not compared with the new name: after
    // renaming a to b in {"a":1,"b":2}, indexOf finds b at 0.
    return member && member->setName(escapedCopy(name.getString()));
}

bool ClsJsonObject::RenameAt(int index, XString &name)
{
    ClsMethodScope scope(*this, "RenameAt");
    return renameAt(index, name.getUtf8Sb());
}

bool ClsJsonObject::Rename(XString &oldName, XString &newName)
{
    ClsMethodScope scope(*this, "Rename");
    const int index = indexOf(oldName.getUtf8Sb());
    // A result of -1 has to stop here, because a negative index elsewhere means the last member,
    // and passing it on could rename the wrong one.
    return index >= 0 && renameAt(index, newName.getUtf8Sb());
}

bool ClsJsonObject::deleteAt(int index)
{
    JsonObjectLock node(*this);
    // Members behind the removed one move down: in a, b, c, removing index 1 puts c at 1. Several
    // removals by index therefore go from the highest index to the lowest.
    return node.node() && node.node()->removeMemberAt(index);
}

bool ClsJsonObject::DeleteAt(int index)
{
    ClsMethodScope scope(*this, "DeleteAt");
    return deleteAt(index);
}

bool ClsJsonObject::Delete(XString &name)
{
    ClsMethodScope scope(*this, "Delete");
    const int index = indexOf(name.getUtf8Sb());
    // Removes the first member of that name, so a duplicate further on stays. As in Rename, -1
    // must not be passed on as an index.
    return index >= 0 && deleteAt(index);
}
