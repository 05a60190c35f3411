// The public string: one owned XString and the object's own UTF-8 mode for
// char text. Only the members the wrapper frame and the task wrappers use are
// here so far.
#pragma once

#include "api/ZdObject.h"

class XString;

class ZdString : public ZdObject {
public:
    // Empty text, ANSI mode.
    ZdString();
    // The text is taken as UTF-8 (the flag is ignored); ANSI mode.
    ZdString(const char *utf8, bool);
    // The text is taken as ANSI.
    explicit ZdString(const char *ansi);
    ~ZdString() override;

    static ZdString *createNew();

    // The inner text that wrapper methods fill or read; null when it could not be made.
    XString *getImplX() const { return m_text; }
    bool get_Utf8() const { return m_utf8; }
    void put_Utf8(bool utf8) { m_utf8 = utf8; }

    void clear();
    bool isEmpty() const;
    // The UTF-8 or ANSI form by the object's mode; null without text.
    const char *getString();
    const char *getUtf8();
    const char *getAnsi();
    const char16_t *getUtf16();
    const wchar_t *getWideStr();

private:
    XString *m_text;
    bool m_utf8 = false;
};
