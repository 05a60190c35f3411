// A caller's text argument of a ZdString member turned into the UTF-8 that
// the XString operation works on: char text in the object's mode, wchar_t
// text as UTF-32, another ZdString as its UTF-8 form. A null argument reads
// as empty and remembers that it was null.
#pragma once

#include "api/ZdString.h"
#include "core/strings/XString.h"

class _zdUtf8Arg {
public:
    _zdUtf8Arg(const char *text, bool utf8) : m_null(!text)
    {
        if (!text)
            m_ptr = "";
        else if (utf8)
            m_ptr = text;
        else
            fromX([&] { m_x.setFromAnsi(text); });
    }
    explicit _zdUtf8Arg(const wchar_t *text) : m_null(!text)
    {
        fromX([&] { m_x.setFromUnicode(text ? text : L""); });
    }
    explicit _zdUtf8Arg(const ZdString &other) : m_null(!other.getImplX())
    {
        m_ptr = m_null ? "" : other.getImplX()->getUtf8();
    }
    _zdUtf8Arg(const _zdUtf8Arg &) = delete;
    _zdUtf8Arg &operator=(const _zdUtf8Arg &) = delete;

    const char *get() const { return m_ptr; }
    bool isNull() const { return m_null; }
    bool isEmpty() const { return !*m_ptr; }

private:
    template <typename Set> void fromX(Set &&set)
    {
        set();
        m_ptr = m_x.getUtf8();
    }

    XString m_x;
    const char *m_ptr = "";
    bool m_null;
};

template <typename Method, typename... A> void ZdString::onText(Method method, A... args)
{
    if (m_text)
        (m_text->*method)(args...);
}
