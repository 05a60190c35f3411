#include "api/ZdMultiByteBase.h"

#include "api/ZdString.h"
#include "api/ZdTask.h"
#include "core/tasks/ClsTask.h"
#include "core/objects/ClsBase.h"
#include "core/strings/XString.h"

namespace {

bool bindingWantsUtf8()
{
    const int32_t code = ClsBase::bindingCode();
    return code == 13 || code == 15;
}

} // namespace

ZdMultiByteBase::ZdMultiByteBase() : m_utf8(bindingWantsUtf8()) {}

ZdMultiByteBase::~ZdMultiByteBase()
{
    m_core.ring().clear();
    m_core.detach();
    m_tag = 0;
}

void ZdMultiByteBase::put_Utf8(bool utf8)
{
    if (isValidWrapper())
        m_utf8 = utf8;
}

bool ZdMultiByteBase::get_VerboseLogging() { return isValidWrapper() && m_core.verbose(); }

void ZdMultiByteBase::put_VerboseLogging(bool verbose)
{
    if (isValidWrapper())
        m_core.setVerbose(verbose);
}

bool ZdMultiByteBase::get_LastCallSucceeded() { return isValidWrapper() && m_core.lastCallSucceeded(); }

void ZdMultiByteBase::put_LastCallSucceeded(bool success)
{
    if (isValidWrapper())
        m_core.setLastCallSucceeded(success);
}

void ZdMultiByteBase::getLog(_zdWrapperCore::LogForm form, ZdString &out)
{
    XString *text = out.getImplX();
    if (!isValidWrapper()) {
        if (text)
            text->setFromUtf8(kNotValidObject);
        return;
    }
    if (text)
        m_core.lastLog(form, *text);
}

const char *ZdMultiByteBase::logRing(_zdWrapperCore::LogForm form)
{
    if (!isValidWrapper())
        return kNotValidObject;
    return ringForm([&](ZdString &s) { getLog(form, s); });
}

void ZdMultiByteBase::get_LastLogText(ZdString &out) { getLog(_zdWrapperCore::LogForm::Text, out); }
void ZdMultiByteBase::get_LastLogXml(ZdString &out) { getLog(_zdWrapperCore::LogForm::Xml, out); }
void ZdMultiByteBase::get_LastLogHtml(ZdString &out) { getLog(_zdWrapperCore::LogForm::Html, out); }
const char *ZdMultiByteBase::lastLogText() { return logRing(_zdWrapperCore::LogForm::Text); }
const char *ZdMultiByteBase::lastLogXml() { return logRing(_zdWrapperCore::LogForm::Xml); }
const char *ZdMultiByteBase::lastLogHtml() { return logRing(_zdWrapperCore::LogForm::Html); }

bool ZdMultiByteBase::SaveLastLogXml(const char *path)
{
    if (!isValidWrapper())
        return false;
    XString p;
    readText(path, p);
    return m_core.saveLastLogXml(p);
}

void ZdMultiByteBase::get_DebugLogPath(ZdString &out)
{
    if (isValidWrapper() && out.getImplX())
        m_core.debugLogPath(*out.getImplX());
}

const char *ZdMultiByteBase::debugLogPath()
{
    if (!isValidWrapper())
        return kNotValidObject;
    return ringForm([&](ZdString &s) { get_DebugLogPath(s); });
}

void ZdMultiByteBase::put_DebugLogPath(const char *path)
{
    if (!isValidWrapper())
        return;
    XString p;
    readText(path, p);
    m_core.setDebugLogPath(p);
}

void ZdMultiByteBase::get_Version(ZdString &out)
{
    XString *text = out.getImplX();
    if (!text)
        return;
    if (!isValidWrapper())
        text->setFromUtf8(kNotValidObject);
    else
        m_core.version(*text);
}

const char *ZdMultiByteBase::version()
{
    if (!isValidWrapper())
        return kNotValidObject;
    return ringForm([&](ZdString &s) { get_Version(s); });
}

void ZdMultiByteBase::setBindingCode(int32_t code)
{
    if (isValidWrapper())
        applyBindingCode(code, true);
}

void ZdMultiByteBase::clearResultStrings()
{
    if (isValidWrapper())
        m_core.ring().clear();
}

void ZdMultiByteBase::readText(const char *text, XString &out) const { out.setFromUtf8OrAnsi(text ? text : "", m_utf8); }

ZdString *ZdMultiByteBase::nextResultString() { return isValidWrapper() ? m_core.ring().next() : nullptr; }

const char *ZdMultiByteBase::resultText(ZdString *s) const
{
    if (!s)
        return nullptr;
    return m_utf8 ? s->getUtf8() : s->getAnsi();
}

bool ZdMultiByteBase::adoptTaskObject(ZdTask &task, int32_t classId)
{
    auto *t = dynamic_cast<ClsTask *>(task.getImpl());
    ClsBase *result = t ? t->GetResultObject(classId) : nullptr;
    if (!result)
        return false;
    if (result != m_core.impl()) {
        result->addRef();
        m_core.attach(result);
    }
    return true;
}
