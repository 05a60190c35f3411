/*
 * Finds, edits, copies and writes out the fields held in m_fields. Look-ups by name go through
 * indexOfField, which yields only entries that getFieldAt accepts, so its callers use the field
 * without testing it. replaceField and the methods built on it end in addOrReplaceField, which
 * removes, overwrites or adds. The writers take a code page from the caller's charset or from
 * m_codePage and have the fields encode themselves in list order. A field handed to appendField or
 * prependField belongs to the header from then on.
 */
#include "http/mime/MimeHeader.h"

#include <cstring>

#include "core/log/LogBase.h"
#include "core/objects/ClsBase.h"
#include "core/strings/CStrings.h"
#include "http/mime/BoundaryGen.h"
#include "http/mime/MimeField.h"
#include "http/mime/ZdEmailAddress.h"
#include "text/ZdCharset.h"
#include "xml/ClsXml.h"

MimeHeader::MimeHeader() { m_fields.setOwnsItems(true); }

MimeHeader::~MimeHeader() { m_fields.removeAllObjects(); }

// An entry that fails isValid is reported as null, just like a missing one, so loops over raw
// indexes must test the result. The pointer is borrowed: the header still owns the field.
MimeField *MimeHeader::getFieldAt(int32_t index) const
{
    auto *f = static_cast<MimeField *>(m_fields.elementAt(index));
    return f && f->isValid() ? f : nullptr;
}

// Returns the first match at or after from, or -1. Callers walk repeated fields by passing the
// last hit plus one.
int32_t MimeHeader::indexOfField(const char *name, int32_t from) const
{
    if (!name || !*name)
        return -1;
    for (int32_t i = from; i < m_fields.getSize(); ++i) {
        MimeField *f = getFieldAt(i);
        if (f && f->m_mfName.equalsIgnoreCase(name))
            return i;
    }
    return -1;
}

bool MimeHeader::getFieldNameAt(int32_t index, StringBuffer &out) const
{
    MimeField *f = getFieldAt(index);
    return f && out.appendSb(f->m_mfName);
}

bool MimeHeader::getFieldValueAt(int32_t index, StringBuffer &out) const
{
    MimeField *f = getFieldAt(index);
    return f && out.appendSb(f->m_value);
}

// Takes the first field of that name and adds its value to out. When there is none, out is left as
// it was.
bool MimeHeader::getFieldValue(const char *name, StringBuffer &out, LogBase &) const
{
    int32_t i = indexOfField(name, 0);
    return i >= 0 && out.appendSb(getFieldAt(i)->m_value);
}

bool MimeHeader::getFieldValueN(const char *name, uint32_t nameLength, StringBuffer &out) const
{
    if (!name || nameLength == 0)
        return false;
    // The name is given by length and need not end in a zero byte, so it is copied into a
    // terminated string for indexOfField.
    StringBuffer n;
    n.appendN(name, nameLength);
    int32_t i = indexOfField(n.getString(), 0);
    return i >= 0 && out.appendSb(getFieldAt(i)->m_value);
}

bool MimeHeader::getFieldValueBeginningWith(const char *name, const char *prefix, StringBuffer &out) const
{
    // Repeated fields are tried in list order, and the first whose value has the prefix is
    // returned.
    for (int32_t i = indexOfField(name, 0); i >= 0; i = indexOfField(name, i + 1)) {
        MimeField *f = getFieldAt(i);
        if (f->m_value.beginsWith(prefix ? prefix : ""))
            return out.appendSb(f->m_value);
    }
    return false;
}

bool MimeHeader::hasField(const char *name) const { return indexOfField(name, 0) >= 0; }

bool MimeHeader::hasFieldWithValue(const char *name, const char *value) const
{
    for (int32_t i = indexOfField(name, 0); i >= 0; i = indexOfField(name, i + 1)) {
        if (getFieldAt(i)->m_value.equalsIgnoreCase(value))
            return true;
    }
    return false;
}

bool MimeHeader::hasFieldMatching(const char *name, const char *pattern, bool caseInsensitive) const
{
    for (int32_t i = indexOfField(name, 0); i >= 0; i = indexOfField(name, i + 1)) {
        // The flag is negated because matchesWildcard is told whether case matters, not whether to
        // ignore it.
        if (getFieldAt(i)->m_value.matchesWildcard(pattern, !caseInsensitive))
            return true;
    }
    return false;
}

// Unlike the other look-ups this one clears out first, so a failed search leaves it empty. Only
// the first field of the name is examined, even if a later one carries the parameter.
bool MimeHeader::getFieldAttribute(const char *fieldName, const char *attrName, StringBuffer &out, LogBase &) const
{
    out.clear();
    if (!fieldName || !attrName)
        return false;
    int32_t i = indexOfField(fieldName, 0);
    if (i < 0)
        return false;
    const StringBuffer &value = getFieldAt(i)->m_value;
    // Saves the split when the parameter name occurs nowhere in the value. A hit proves nothing
    // yet, since the text may stand inside another parameter, so the names are compared in full
    // below.
    if (!value.containsSubstringNoCase(attrName))
        return false;
    ExtPtrArray parts;
    parts.setOwnsItems(true);
    value.split(parts, ';', true, true);
    for (int32_t k = 0; k < parts.getSize(); ++k) {
        StringBuffer *part = parts.sbAt(k);
        StringBuffer name, v;
        // A part without an equals sign, such as the leading multipart/mixed, is no parameter and
        // is passed over.
        if (!part || !part->splitAtFirstChar('=', name, v))
            continue;
        name.trimWhitespace();
        if (!name.equalsIgnoreCase(attrName))
            continue;
        v.trimWhitespace();
        // Takes off one pair of enclosing quotes: "abc" loses its last character, then its first,
        // and leaves abc. The size test keeps a lone quote from being treated as both ends.
        if (v.getSize() >= 2 && v.charAt(0) == '"' && v.lastChar() == '"') {
            v.shorten(1);
            v.removeRange(0, 1);
        }
        return out.appendSb(v);
    }
    return false;
}

// --- Editing ---

void MimeHeader::replaceField(const char *name, const char *value, LogBase &log)
{
    addOrReplaceField(name, value, false, false, log);
}

void MimeHeader::addOrReplaceField(const char *name, const char *value, bool prepend, bool keepEmpty, LogBase &log)
{
    // A null value removes every field of the name, whatever keepEmpty says. An empty or all-blank
    // value does the same unless keepEmpty is set.
    if (!value || (!keepEmpty && (!*value || StringBuffer(value).isAllWhitespace()))) {
        removeField(name, true);
        return;
    }
    // An existing field is overwritten where it stands, so prepend matters only when the name is
    // new. Later duplicates are dropped on the way.
    if (MimeField *f = findFieldDropDuplicates(name)) {
        f->mfSetContents(name, value, m_control, log);
        return;
    }
    addField(name, value, prepend, log);
}

// Adds without looking for the name, so a header can hold several fields of one name, as Received
// needs.
void MimeHeader::addField(const char *name, const char *value, bool prepend, LogBase &log)
{
    if (!value)
        return;
    MimeField *f = MimeField::createNew();
    if (!f)
        return;
    f->mfSetContents(name, value, m_control, log);
    if (prepend)
        prependField(f);
    else
        appendField(f);
}

void MimeHeader::appendNewField(const char *name, const char *value, LogBase &log)
{
    MimeField *f = MimeField::createNew();
    if (!f)
        return;
    f->mfSetContents(name, value, m_control, log);
    appendField(f);
}

// Takes ownership even on failure: a field the array does not accept is deleted here, so the
// caller must not delete it. Null is ignored, which lets callers pass on a failed clone.
void MimeHeader::appendField(MimeField *field)
{
    if (field && !m_fields.appendObject(field))
        delete field;
}

void MimeHeader::prependField(MimeField *field)
{
    if (field && !m_fields.insertAt(0, field))
        delete field;
}

void MimeHeader::removeField(const char *name, bool all)
{
    // The search resumes at i, not i + 1, because removal moves the following fields down by one.
    // With matches at 1 and 2, deleting 1 puts the second match at 1.
    for (int32_t i = indexOfField(name, 0); i >= 0; i = indexOfField(name, i)) {
        removeFieldAt(i);
        if (!all)
            return;
    }
}

void MimeHeader::removeFieldAt(int32_t index)
{
    if (!getFieldAt(index))
        return;
    // removeAt hands the object back instead of destroying it, so it has to be deleted here.
    delete static_cast<MimeField *>(m_fields.removeAt(index));
}

MimeField *MimeHeader::findFieldDropDuplicates(const char *name)
{
    int32_t first = indexOfField(name, 0);
    if (first < 0)
        return nullptr;
    // Only entries behind first are removed, so that index still names the surviving field when
    // the loop ends.
    for (int32_t i = indexOfField(name, first + 1); i >= 0; i = indexOfField(name, i))
        removeFieldAt(i);
    return getFieldAt(first);
}

void MimeHeader::moveFieldToEnd(const char *name)
{
    int32_t i = indexOfField(name, 0);
    if (i < 0)
        return;
    // The object itself moves and is not copied. Between the two calls nothing owns it, hence the
    // delete when the append fails.
    ZandrelObject *f = m_fields.removeAt(i);
    if (f && !m_fields.appendObject(f))
        delete f;
}

void MimeHeader::replaceWithField(const MimeField &field, LogBase &log)
{
    if (field.isValid())
        replaceField(field.m_mfName.getString(), field.m_value.getString(), log);
}

// Joins the values of all fields of the name into the first one, in list order and with a bare
// comma: a and b become a,b.
void MimeHeader::collapseMultiple(const char *name, LogBase &log)
{
    LogContextExitor ctx(log, "collapseMultiple");
    int32_t first = indexOfField(name, 0);
    if (first < 0)
        return;
    MimeField *target = getFieldAt(first);
    StringBuffer joined;
    int32_t count = 0;
    for (int32_t i = first; i >= 0; i = indexOfField(name, i + 1), ++count) {
        // The comma depends on text already gathered, so leading empty values leave no stray
        // separator: an empty value followed by b gives b.
        if (!joined.isEmpty())
            joined.appendChar(',');
        joined.appendSb(getFieldAt(i)->m_value);
    }
    // A single field needs no joining and stays untouched.
    if (count < 2)
        return;
    if (log.m_verboseLogging) {
        log.logInfo("Updating MIME field...");
        target->logNameValue(log);
    }
    // The duplicates may go now that their values are in joined. target stays valid, since only
    // entries after it are deleted.
    for (int32_t i = indexOfField(name, first + 1); i >= 0; i = indexOfField(name, i))
        removeFieldAt(i);
    target->m_value.takeSb(joined);
}

void MimeHeader::removeEmptyFields()
{
    // Walking from the end means a removal shifts only entries that have already been checked.
    for (int32_t i = m_fields.getSize() - 1; i >= 0; --i) {
        MimeField *f = getFieldAt(i);
        if (f && !f->m_value.isAllWhitespace() && !f->m_value.isEmpty())
            continue;
        // Entries that getFieldAt rejects are dropped here too. removeFieldAt would refuse them,
        // so the array is used directly.
        delete static_cast<MimeField *>(m_fields.removeAt(i));
    }
}

void MimeHeader::keepContentFieldsOnly()
{
    for (int32_t i = m_fields.getSize() - 1; i >= 0; --i) {
        MimeField *f = getFieldAt(i);
        if (f && !f->nameEquals("Content-Type") && !f->nameEquals("Content-Disposition") &&
            !f->nameEquals("Content-Transfer-Encoding"))
            removeFieldAt(i);
    }
}

void MimeHeader::replaceInValues(const char *find, const char *replacement, LogBase &log)
{
    if (!find || !*find)
        return;
    for (int32_t i = 0; i < m_fields.getSize(); ++i) {
        MimeField *f = getFieldAt(i);
        // The replacement happens inside this condition. A count of zero means the value did not
        // change, and then nothing is logged. A null replacement deletes the text found.
        if (!f || f->m_value.replaceAll(find, replacement ? replacement : "") == 0 || !log.m_verboseMime)
            continue;
        StringBuffer line("updated ");
        line.appendSb(f->m_mfName);
        line.append(" to [");
        line.appendSb(f->m_value);
        line.append("]");
        log.logInfo(line.getString());
    }
}

void MimeHeader::setFieldsAllowEncoding(bool flag)
{
    // The flag is stored in the fields present now; fields added later are not affected.
    for (int32_t i = 0; i < m_fields.getSize(); ++i) {
        if (MimeField *f = getFieldAt(i))
            f->m_allowEncoding = flag ? 1 : 0;
    }
}

void MimeHeader::clear()
{
    m_fields.removeAllObjects();
    // Code page detection relies on this zero: a plain 7-bit header leaves m_codePage unset. The
    // folding flag and m_control survive a clear.
    m_codePage = 0;
}

// --- Copying ---

void MimeHeader::copyFrom(const MimeHeader &other)
{
    // Without this test, clear would destroy the source before it was copied.
    if (&other == this)
        return;
    clear();
    for (int32_t i = 0; i < other.m_fields.getSize(); ++i) {
        if (MimeField *f = other.getFieldAt(i))
            appendField(f->clone());
    }
}

void MimeHeader::addNonContentFieldsFrom(const MimeHeader &other, LogBase &)
{
    static const char *const kSkipped[] = {"content-type", "content-transfer-encoding", "received",
                                           "message-id",   "content-disposition",       "content-id"};
    for (int32_t i = 0; i < other.m_fields.getSize(); ++i) {
        MimeField *f = other.getFieldAt(i);
        // The check sees fields added earlier in this same loop, so when other repeats a name that
        // is new here, only its first field is taken over.
        if (!f || hasField(f->m_mfName.getString()))
            continue;
        bool skip = false;
        for (const char *n : kSkipped)
            skip = skip || f->nameEquals(n);
        if (!skip)
            appendField(f->clone());
    }
}

void MimeHeader::replaceFieldsFrom(const MimeHeader &other, LogBase &log)
{
    // Each field replaces its namesake, so the last of several wins: X: 1 and X: 2 in other leave
    // X: 2 here. A blank value removes the field.
    for (int32_t i = 0; i < other.m_fields.getSize(); ++i) {
        if (MimeField *f = other.getFieldAt(i))
            replaceField(f->m_mfName.getString(), f->m_value.getString(), log);
    }
}

bool MimeHeader::getAddBoundary(StringBuffer &out, LogBase &log)
{
    LogContextExitor ctx(log, "getAddBoundary");
    out.clear();
    if (getFieldAttribute("Content-Type", "boundary", out, log) && !out.isEmpty())
        return true;
    out.clear();
    StringBuffer type;
    if (!getFieldValue("Content-Type", type, log) || !type.beginsWithIgnoreCase("multipart"))
        return false;
    BoundaryGen::generate(out);
    if (out.isEmpty())
        return false;
    // Only a multipart type gets this far. multipart/mixed becomes multipart/mixed; boundary=
    // followed by the new text, and the field keeps its position.
    type.append("; boundary=");
    type.appendSb(out);
    replaceField("Content-Type", type.getString(), log);
    return true;
}

// --- Output ---

int32_t MimeHeader::chooseCodePage(const _zdCharset &charset) const
{
    // The caller's charset wins; m_codePage steps in only when that charset has no code page. The
    // result is 0 if neither has one.
    return charset.getCodePage() != 0 || m_codePage == 0 ? charset.getCodePage() : m_codePage;
}

void MimeHeader::getMimeHeaderHttp(StringBuffer &out, _zdCharset &charset, bool skipContentType,
                                   bool skipContentLength, bool skipExpect, bool skipTransferEncoding,
                                   bool skipContentEncoding, bool skipContentTransferEncoding, LogBase &log)
{
    LogContextExitor ctx(log, "getMimeHeaderHttp", log.m_verboseMime);
    _zdCharset cs;
    int32_t cp = chooseCodePage(charset);
    // UTF-7 (65000) is replaced by UTF-8 (65001). The choice goes into a local object, which
    // leaves the caller's charset unchanged.
    cs.setByCodePage(cp == 65000 ? 65001 : cp);
    StringBuffer line;
    for (int32_t i = 0; i < m_fields.getSize(); ++i) {
        MimeField *f = getFieldAt(i);
        if (!f || (skipContentType && f->nameEquals("Content-Type")) ||
            (skipContentLength && f->nameEquals("Content-Length")) ||
            (skipContentEncoding && f->nameEquals("Content-Encoding")) ||
            (skipTransferEncoding && f->nameEquals("Transfer-Encoding")) ||
            (skipContentTransferEncoding && f->nameEquals("Content-Transfer-Encoding")) ||
            (skipExpect && f->nameEquals("Expect")))
            continue;
        // This changes the field itself and is not undone here, so the field stays unfolded in
        // later output as well.
        if (!m_allowFieldFolding)
            f->m_allowFolding = 0;
        f->emitMfEncoded(line, cs, m_control, log);
        if (log.m_verboseMime)
            log.logDataSb("headerField", line);
        out.appendSb(line);
        // Ends the field's line. The blank line that closes a header is not written here.
        out.append("\r\n");
    }
}

void MimeHeader::getMimeHeader(StringBuffer &out, const char *excludedPrefix, _zdCharset &charset,
                               bool contentFieldsOnly, LogBase &log)
{
    LogContextExitor ctx(log, "getMimeHeader");
    _zdCharset cs;
    int32_t cp = chooseCodePage(charset);
    cs.setByCodePage(cp == 65000 ? 65001 : cp);
    // An empty prefix must count as none, or it could match every name. With X- a field such as
    // X-Mailer is left out.
    bool exclude = excludedPrefix && *excludedPrefix;
    StringBuffer line;
    for (int32_t i = 0; i < m_fields.getSize(); ++i) {
        MimeField *f = getFieldAt(i);
        if (!f || (exclude && f->m_mfName.beginsWithIgnoreCase(excludedPrefix)))
            continue;
        if (contentFieldsOnly && !f->nameEquals("Content-Type") && !f->nameEquals("Content-Transfer-Encoding") &&
            !f->nameEquals("Content-Disposition"))
            continue;
        f->emitMfEncoded(line, cs, m_control, log);
        out.appendSb(line);
        out.append("\r\n");
    }
    // Strips the line ends at the end of out, two characters at a time because each is a CR LF
    // pair. The last field therefore ends without one.
    while (out.lastChar() == '\n')
        out.shorten(2);
}

bool MimeHeader::mimeHeaderToXml(ClsXml &parent, _zdCharset &charset, ExtPtrArray *bcc, LogBase &log)
{
    LogContextExitor ctx(log, "mimeHeaderToXml");
    _zdCharset cs;
    cs.setByCodePage(chooseCodePage(charset));
    ClsXml *header = parent.newChild("header", "", &log);
    if (!header)
        return false;
    for (int32_t i = 0; i < m_fields.getSize(); ++i) {
        if (MimeField *f = getFieldAt(i))
            f->mimeFieldToXml(*header, cs, m_control, log);
    }
    // The addresses come from the caller's list, not from the fields. A null or empty list
    // produces no bcc node, and failing to create that node does not fail the call.
    if (bcc && bcc->getSize() > 0) {
        if (ClsXml *b = header->newChild("bcc", "", &log)) {
            for (int32_t i = 0; i < bcc->getSize(); ++i) {
                if (auto *a = static_cast<_zdEmailAddress *>(bcc->elementAt(i)))
                    a->toXml(*b, log);
            }
            ClsBase::releaseIfValid(b);
        }
    }
    // newChild gives out a reference that must be released here; the parent keeps the node in its
    // tree.
    ClsBase::releaseIfValid(header);
    return true;
}

void MimeHeader::logFields(LogBase &log) const
{
    LogContextExitor ctx(log, "mimeHeader");
    for (int32_t i = 0; i < m_fields.getSize(); ++i) {
        if (MimeField *f = getFieldAt(i))
            log.logDataSb(f->m_mfName.getString(), f->m_value);
    }
}

// Invalid entries add nothing, in line with the writers, which skip them.
uint32_t MimeHeader::getEmittedSize() const
{
    uint32_t n = 0;
    for (int32_t i = 0; i < m_fields.getSize(); ++i) {
        if (MimeField *f = getFieldAt(i))
            n += f->getEmittedSize();
    }
    return n;
}
