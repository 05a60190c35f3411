// StringBuffer: loading and saving files.
#include <cstring>

#include "core/strings/CStrings.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "os/fs/FileSys.h"
#include "os/fs/ZandrelHandle.h"

namespace zandrel {

namespace {

// A UTF-16 text (by its mark) becomes UTF-8; a UTF-8 mark is dropped.
void normalizeLoadedText(StringBuffer &sb)
{
    const uint8_t *p = reinterpret_cast<const uint8_t *>(sb.getString());
    const uint32_t n = sb.getSize();
    if (n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) {
        LogNull log;
        sb.convertEncoding(p[0] == 0xFF ? 1200 : 1201, 65001, log);
    } else if (n > 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        sb.removeRange(0, 3);
    }
}

} // namespace

bool StringBuffer::saveToFile(const char *path, LogBase *log) const
{
    return FileSys::writeEntireFileUtf8(path, m_str, m_length, log);
}

bool StringBuffer::appendToFile(const char *path, LogBase *log) const
{
    XString xpath(path);
    return FileSys::appendToFile(xpath, m_str, m_length, log);
}

bool StringBuffer::loadFileUtf8(XString &path, LogBase *log)
{
    if (!isValidObject())
        return false;
    LogNull nullLog;
    LogBase &lg = log ? *log : nullLog;
    ZandrelHandle file;
    int32_t failKind = 0;
    if (!FileSys::openForReadIntoHandle(file, path, failKind, &lg))
        return false;
    const int32_t size = file.fileSize32(&lg);
    if (size == 0)
        return true;
    if (size < 0) {
        lg.logData("filename", path.getAnsi());
        lg.logError("Failed to get file size when loading string from file");
        return false;
    }
    const uint32_t fileSize = uint32_t(size);
    if (fileSize > UINT32_MAX - m_length - 8 || !ensureRoom(fileSize + 4)) {
        lg.logError("Out of memory reading file into string m_buffer");
        lg.logDataUint32("fileSize", fileSize);
        return false;
    }
    uint32_t numRead = 0;
    bool eof = false;
    const bool ok = file.readBytes(m_str + m_length, fileSize, numRead, eof, &lg);
    if (!ok || numRead != fileSize) {
        m_str[m_length] = 0;
        if (ok) {
            lg.logDataUint32("filesize", fileSize);
            lg.logDataUint32("bytes_received", numRead);
        }
        lg.logData("filename", path.getAnsi());
        lg.logError(ok ? "Failed to read the entire file (3)" : "Failed to read data from file");
        return false;
    }
    m_length += fileSize;
    m_str[m_length] = 0;
    normalizeLoadedText(*this);
    return true;
}

bool StringBuffer::loadFileAnsiPath(const char *path, LogBase *log)
{
    XString xpath;
    xpath.setFromAnsi(path);
    return loadFileUtf8(xpath, log);
}

StringBuffer *StringBuffer::createFromFile(XString &path, LogBase *log)
{
    LogNull nullLog;
    LogBase &lg = log ? *log : nullLog;
    StringBuffer local;
    local.appendN(path.getUtf8(), path.getSizeUtf8() < 999 ? path.getSizeUtf8() : 999);
    // "file:///C|/x" names C:/x; on a path without a drive the third slash is the root.
    if (local.beginsWithIgnoreCase("file:///")) {
        const char drive = local.charAt(9);
        local.removeRange(0, drive == '|' || drive == ':' ? 8 : 7);
    }
    local.replaceChar('|', ':');
    bool sizeOk = false;
    const int64_t size = FileSys::fileSizeUtf8(local.getString(), &lg, sizeOk);
    if (!sizeOk || size < 0)
        return nullptr;
    if (uint64_t(size) + 200 > UINT32_MAX) {
        lg.logError("File too large to hold in memory");
        return nullptr;
    }
    StringBuffer *sb = createNew();
    if (!sb) {
        lg.logError("File too large to hold in memory.");
        return nullptr;
    }
    XString localPath(local.getString());
    if (!sb->loadFileUtf8(localPath, &lg)) {
        delete sb;
        return nullptr;
    }
    return sb;
}

StringBuffer *StringBuffer::createFromFileUtf8(const char *path, LogBase *log)
{
    XString xpath(path);
    return createFromFile(xpath, log);
}

bool StringBuffer::equalsFileContents(const char *path) const
{
    bool ok = false;
    LogNull log;
    const int64_t size = FileSys::fileSizeUtf8(path, &log, ok);
    if (!ok || size != int64_t(m_length))
        return false;
    StringBuffer contents;
    XString xpath(path);
    return contents.loadFileUtf8(xpath, nullptr) && equalsSb(contents);
}

} // namespace zandrel
