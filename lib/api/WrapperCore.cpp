#include "api/WrapperCore.h"

#include "core/objects/ClsBase.h"
#include "core/strings/XString.h"
#include "text/UnicodeTransform.h"

void _zdWrapperCore::attach(ClsBase *obj)
{
    if (!obj || obj == m_impl)
        return;
    detach();
    m_impl = obj;
    m_base = obj;
}

void _zdWrapperCore::detach()
{
    ClsBase *held = m_impl;
    m_impl = nullptr;
    m_base = nullptr;
    releaseImpl(held);
}

ClsBase *_zdWrapperCore::liveImpl() const { return m_impl && m_impl->isValidObject() ? m_impl : nullptr; }

bool _zdWrapperCore::verbose() const { return m_base && m_base->get_VerboseLogging(); }

void _zdWrapperCore::setVerbose(bool verbose)
{
    if (m_base)
        m_base->put_VerboseLogging(verbose);
}

bool _zdWrapperCore::lastCallSucceeded() const { return m_base && m_base->get_LastCallSucceeded(); }

void _zdWrapperCore::setLastCallSucceeded(bool success)
{
    if (m_base)
        m_base->put_LastCallSucceeded(success);
}

void _zdWrapperCore::lastLog(LogForm form, XString &out)
{
    if (!m_base) {
        out.appendUtf8("m_base is NULL.");
        return;
    }
    switch (form) {
    case LogForm::Text:
        m_base->get_LastLogText(out);
        break;
    case LogForm::Xml:
        m_base->get_LastLogXml(out);
        break;
    case LogForm::Html:
        m_base->get_LastLogHtml(out);
        break;
    }
}

bool _zdWrapperCore::saveLastLogXml(XString &path) { return m_base && m_base->saveLastLogXml(path); }

void _zdWrapperCore::debugLogPath(XString &out)
{
    if (m_base)
        m_base->get_DebugLogPath(out);
    else
        out.clear();
}

void _zdWrapperCore::setDebugLogPath(XString &path)
{
    if (m_base)
        m_base->put_DebugLogPath(path);
}

void _zdWrapperCore::version(XString &out)
{
    if (m_impl)
        m_impl->get_Version(out);
    else
        out.clear();
}

void applyBindingCode(int32_t code, bool code13EndsFourByteUtf8)
{
    ClsBase::setBindingCode(code);
    if (code == 13 && code13EndsFourByteUtf8)
        fourByteUtf8Allowed.store(false, std::memory_order_relaxed);
}

void readUnits(const char16_t *text, XString &out) { out.setFromUtf16Str(text ? text : u""); }

void readUnits(const wchar_t *text, XString &out) { out.setFromUnicode(text ? text : L""); }

void releaseImpl(ClsBase *obj) { ClsBase::releaseIfValid(obj); }
