#include "api/ZdString.h"

#include <new>

#include "core/strings/XString.h"

ZdString::ZdString() : m_text(XString::createNew()) {}

ZdString::ZdString(const char *utf8, bool) : ZdString()
{
    if (m_text)
        m_text->setFromUtf8(utf8 ? utf8 : "");
}

ZdString::ZdString(const char *ansi) : ZdString()
{
    if (m_text)
        m_text->setFromAnsi(ansi ? ansi : "");
}

ZdString::~ZdString()
{
    delete m_text;
    m_text = nullptr;
}

ZdString *ZdString::createNew() { return new (std::nothrow) ZdString(); }

void ZdString::clear()
{
    if (m_text)
        m_text->clear();
}

bool ZdString::isEmpty() const { return !m_text || m_text->isEmpty(); }

const char *ZdString::getString() { return m_utf8 ? getUtf8() : getAnsi(); }

const char *ZdString::getUtf8() { return m_text ? m_text->getUtf8() : nullptr; }

const char *ZdString::getAnsi() { return m_text ? m_text->getAnsi() : nullptr; }

const char16_t *ZdString::getUtf16() { return m_text ? m_text->getUtf16() : nullptr; }

const wchar_t *ZdString::getWideStr() { return m_text ? m_text->getWideStr() : nullptr; }
