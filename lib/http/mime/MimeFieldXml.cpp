// The XML form of a field: addresses as "address" children, attribute lists
// as attributes, anything else as the encoded value.
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/objects/ClsBase.h"
#include "http/mime/MimeControl.h"
#include "http/mime/MimeField.h"
#include "http/mime/ZdEmailAddress.h"
#include "xml/ClsXml.h"

bool MimeField::mimeFieldToXml(ClsXml &parent, _zdCharset &charset, MimeControl &control, LogBase &log)
{
    if (!isValid())
        return false;
    LogContextExitor ctx(log, "mimeFieldToXml");
    StringBuffer tag(m_mfName);
    tag.toLowerCase();
    ClsXml *el = parent.newChild(tag.getString(), "", &log);
    if (!el)
        return false;
    bool ok = true;
    if (tag.equals("return-path") || tag.equals("zdx-bounce-address") || tag.equals("from") ||
        tag.equals("sender") || tag.equals("reply-to")) {
        _zdEmailAddress a;
        if (a.loadSingle(m_value.getString(), log))
            ok = a.toXml(*el, log);
    } else if (tag.equals("to") || tag.equals("cc") || tag.equals("bcc") || tag.equals("x-rcpt-to")) {
        ExtPtrArray list;
        list.setOwnsItems(true);
        _zdEmailAddress::parseEmailAddressList(m_value.getString(), list, log);
        if (list.getSize() == 0)
            ok = el->newChild2("description", m_value.getString());
        for (int32_t i = 0; i < list.getSize() && ok; ++i)
            ok = static_cast<_zdEmailAddress *>(list.elementAt(i))->toXml(*el, log);
    } else if (tag.equals("content-type") || tag.equals("content-disposition")) {
        attributesToXml(*el, log);
    } else {
        StringBuffer v;
        emitMfEncodedValue(v, charset, control, log);
        el->setContent(v.getString());
    }
    ClsBase::releaseIfValid(el);
    return ok;
}

bool MimeField::attributesToXml(ClsXml &element, LogBase &)
{
    if (!isValid())
        return false;
    if (!m_value.containsChar(';')) {
        element.setContent(m_value.getString());
        return true;
    }
    ExtPtrArray parts;
    parts.setOwnsItems(true);
    m_value.split(parts, ';', true, true);
    for (int32_t i = 0; i < parts.getSize(); ++i) {
        StringBuffer *part = parts.sbAt(i);
        if (!part)
            continue;
        if (i == 0) {
            element.setContent(part->getString());
            continue;
        }
        StringBuffer name, value;
        if (!part->splitAtFirstChar('=', name, value))
            continue;
        name.trimWhitespace();
        value.trimWhitespace();
        if (value.getSize() >= 2 && value.charAt(0) == '"' && value.lastChar() == '"') {
            value.shorten(1);
            value.removeRange(0, 1);
        }
        if (!name.isEmpty())
            element.addAttribute(name.getString(), value.getString());
    }
    return true;
}
