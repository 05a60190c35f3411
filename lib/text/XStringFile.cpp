// XString: loading and saving text files in a named charset.
#include "core/strings/CStrings.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "os/fs/FileSys.h"
#include "text/EncodingConvert.h"
#include "text/ZdCharset.h"

namespace {

constexpr int32_t kUtf8 = 65001;

} // namespace

// The old text is cleared before the file is read, so a file that cannot be loaded does not leave
// it in place.
bool XString::loadFileX(XString &path, XString &charset, LogBase *log)
{
    weakClear();
    DataBuffer bytes;
    if (!bytes.loadFile(path.getUtf8(), log))
        return false;
    const int32_t cp = codePageOfCharset(charset.getUtf8());
    // UTF-8 bytes are taken without passing through the converter; both paths append a zero byte
    // before handing the buffer to takeUtf8Db.
    if (cp == kUtf8)
        return bytes.appendChar(0) && takeUtf8Db(bytes);
    LogNull nullLog;
    DataBuffer utf8;
    // The converter's verdict is the result: a file that does not convert is not "loaded".
    EncodingConvert conv;
    const bool ok = conv.EncConvert(cp, kUtf8, bytes.getData(), bytes.getSize(), utf8, log ? *log : nullLog);
    utf8.appendChar(0);
    // takeUtf8Db stands first so that it runs even after a failed conversion: it is given whatever
    // was converted, though the result is false.
    return takeUtf8Db(utf8) && ok;
}

bool XString::loadFile(const char *path, const char *charset, LogBase *log)
{
    XString xpath, xcharset;
    xpath.appendUtf8(path);
    xcharset.appendUtf8(charset);
    return loadFileX(xpath, xcharset, log);
}

bool XString::saveToFileX(XString &path, XString &charset, LogBase *log)
{
    // m_utf8 is read directly below, as the bytes to save or as the converter's input, so this
    // call has to come first.
    makeUtf8Current(true);
    const int32_t cp = codePageOfCharset(charset.getUtf8());
    if (cp == kUtf8)
        return m_utf8.saveToFile(path.getUtf8(), log);
    LogNull nullLog;
    DataBuffer converted;
    EncodingConvert conv;
    conv.EncConvert(kUtf8, cp, m_utf8.getString(), m_utf8.getSize(), converted, log ? *log : nullLog);
    return converted.saveToFile(path.getUtf8(), log);
}

bool XString::saveToFileCharset(const char *path, const char *charsetName, bool withBom)
{
    // withBom has no effect on this path: a null name, or "ansi" in any case, writes the bytes of
    // m_ansi alone.
    if (!charsetName || equalsIgnoreCase(charsetName, "ansi")) {
        makeAnsiCurrent();
        return FileSys::writeEntireFileUtf8(path, m_ansi.getString(), m_ansi.getSize(), nullptr);
    }
    _zdCharset cs;
    cs.setByName(charsetName);
    DataBuffer out;
    if (withBom)
        getConvertedCsWithBom(cs, out);
    else
        getConvertedCs(cs, out);
    return FileSys::writeEntireFileUtf8(path, out.getData(), out.getSize(), nullptr);
}

bool XString::saveToFileWithBom(const char *path, const char *charsetName)
{
    return saveToFileCharset(path, charsetName, true);
}
