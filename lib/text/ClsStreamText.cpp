// ClsStream: the string charset, and reads and writes of text and of
// binary-encoded bytes.
#include "core/log/LogBase.h"
#include "core/strings/ClsStringBuilder.h"
#include "core/strings/StringBuffer.h"
#include "os/io/ClsStream.h"
#include "os/io/ClsStreamCall.h"
#include "os/io/IoParams.h"
#include "os/io/ReadUntilMatchSrc.h"
#include "text/ZdCharset.h"
#include "text/coding/ClsEncode.h"

using namespace streamcall;

// Stores the name as given and the page derived from it, under one lock. Reads convert by the
// page; the name is for messages, so the two must be changed together.
void ClsStream::put_StringCharset(XString &name)
{
    CritSecExitor lock(this);
    m_stringCharset.copyFromX(name);
    _zdCharset cs;
    cs.setByName(name.getUtf8());
    m_stringCodePage = cs.getCodePage();
}

// Uses the charset argument for the conversion, not the StringCharset property; only the choice of
// a byte-order mark comes from the stream.
bool ClsStream::SetSourceString(XString &text, XString &charset)
{
    CritSecExitor lock(this);
    LogContextExitor ctx(*this, "SetSourceString");
    if (!makeSourceBuffer(log())) {
        log().logError("Failed to create stream buf.");
        return false;
    }
    _zdCharset cs;
    cs.setByName(charset.getUtf8());
    DataBuffer bytes;
    const bool converted = m_stringBom ? text.getConvertedCpWithBom(cs.getCodePage(), bytes)
                                       : text.getConvertedCp(cs.getCodePage(), bytes);
    if (!converted)
        return false;
    BufUse buf(m_sourceHolder.getBuf());
    _zdIoParams params;
    const bool ok = buf.buf->appendDb(bytes, true, params, log());
    // The text is all the source will ever hold. Marking the end lets a reader finish after the
    // last byte instead of waiting for more, and it is done even if the append failed.
    buf.buf->setEnded(log());
    return ok;
}

bool ClsStream::appendConverted(const DataBuffer &bytes, XString &out, LogBase &log)
{
    return codePageBytesToString(m_stringCodePage, bytes, out, log);
}

// Expects the caller to have opened the SideMethod scope. The text goes behind what out already
// holds, so ReadString clears it first while ReadSb keeps the builder's content.
bool ClsStream::readStringAppend(XString &out, ProgressEvent *event)
{
    CallParams call(*this, event);
    DataBuffer tmp;
    bool ok = readToBuffer(tmp, uint32_t(m_readTimeoutMs), call.params, m_readLog);
    if (ok)
        ok = appendConverted(tmp, out, m_readLog);
    return finishSide(m_readLog, ok);
}

bool ClsStream::ReadString(XString &out, ProgressEvent *event)
{
    SideMethod m(*this, m_readLog, "ReadString");
    out.clear();
    return readStringAppend(out, event);
}

bool ClsStream::ReadSb(ClsStringBuilder &sb, ProgressEvent *event)
{
    SideMethod m(*this, m_readLog, "ReadSb");
    return readStringAppend(sb.text(), event);
}

// Reads one batch of bytes and encodes it as a unit, so base64 padding, for example, closes each
// result.
bool ClsStream::ReadBytesENC(XString &encoding, XString &out, ProgressEvent *event)
{
    SideMethod m(*this, m_readLog, "ReadBytesENC");
    CallParams call(*this, event);
    out.clear();
    DataBuffer tmp;
    bool ok = readToBuffer(tmp, uint32_t(m_readTimeoutMs), call.params, m_readLog);
    if (ok) {
        _clsEncode enc;
        enc.setEncodingModeByName(encoding);
        ok = enc.encodeBinary(tmp, out, false, m_readLog);
    }
    return finishSide(m_readLog, ok);
}

// The count is in raw bytes, before encoding: 3 bytes read as base64 give 4 characters.
bool ClsStream::ReadNBytesENC(uint32_t count, XString &encoding, XString &out, ProgressEvent *event)
{
    SideMethod m(*this, m_readLog, "ReadNBytesENC");
    CallParams call(*this, event);
    out.clear();
    DataBuffer tmp;
    bool ok = ReadUntilMatchSrc::readNBytes(*this, count, tmp, chunkSize(), uint32_t(m_readTimeoutMs), call.params,
                                            m_readLog);
    if (ok) {
        _clsEncode enc;
        enc.setEncodingModeByName(encoding);
        ok = enc.encodeBinary(tmp, out, false, m_readLog);
    }
    return finishSide(m_readLog, ok);
}

// Returns the text up to a match, or at the end of the stream whatever is left. Reading lines from
// "a\r\nb", the first call stops at the CRLF, the second finds no match but returns "b", and the
// third returns false because nothing remains.
bool ClsStream::readUntilBytes(const unsigned char *match, uint32_t len, XString &out, _zdIoParams &params)
{
    DataBuffer tmp;
    // The text is held in memory: the limit is what a buffer can hold.
    if (ReadUntilMatchSrc::readUntilMatch(*this, match, len, nullptr, 0, tmp, ReadUntilMatchSrc::kMaxUntilMatch,
                                          chunkSize(), uint32_t(m_readTimeoutMs), params, m_readLog))
        return appendConverted(tmp, out, m_readLog);
    // A failed search on a stream that has not ended is a real failure, such as a timeout, and
    // gives no partial text.
    if (!get_EndOfStream() && !isEndOfStream())
        return false;
    DataBuffer rest;
    drainPending(rest, m_readLog);
    appendConverted(rest, out, m_readLog);
    // The callers clear out beforehand, so text in it can only come from this read.
    return !out.isEmpty();
}

bool ClsStream::ReadToCRLF(XString &out, ProgressEvent *event)
{
    SideMethod m(*this, m_readLog, "ReadToCRLF");
    CallParams call(*this, event);
    out.clear();
    // These two bytes are searched for as they stand, without the conversion that ReadUntilMatch
    // applies to its match string.
    return finishSide(m_readLog, readUntilBytes(reinterpret_cast<const unsigned char *>("\r\n"), 2, out, call.params));
}

bool ClsStream::ReadUntilMatch(XString &match, XString &out, ProgressEvent *event)
{
    SideMethod m(*this, m_readLog, "ReadUntilMatch");
    CallParams call(*this, event);
    out.clear();
    if (match.isEmpty()) {
        m_readLog.logError("Match string is zero length.");
        return finishSide(m_readLog, false);
    }
    DataBuffer bytes;
    // The search runs over raw bytes, so the match must be in the encoding of the stream: "é" is
    // C3 A9 in UTF-8 but E9 in Windows-1252.
    match.getConvertedCp(m_stringCodePage, bytes);
    // Characters the page cannot express may leave nothing, and an empty match could not mark a
    // position, so it is refused here as well.
    if (bytes.getSize() == 0) {
        m_readLog.logDataXString("charset", m_stringCharset);
        m_readLog.logDataXString("matchString", match);
        m_readLog.logError("Match string is zero length after converting to charset.");
        return finishSide(m_readLog, false);
    }
    return finishSide(m_readLog, readUntilBytes(bytes.getData(), bytes.getSize(), out, call.params));
}

// Decoding is finished before anything is written, so input that cannot be decoded sends no bytes.
bool ClsStream::WriteBytesENC(XString &encoded, XString &encoding, ProgressEvent *event)
{
    SideMethod m(*this, m_writeLog, "WriteBytesENC");
    CallParams call(*this, event);
    _clsEncode enc;
    enc.setEncodingModeByName(encoding);
    DataBuffer bytes;
    if (!enc.decodeString(encoded, bytes, false, m_writeLog)) {
        m_writeLog.logError("Decoding failed.");
        m_writeLog.logDataXString("encoding", encoding);
        return finishSide(m_writeLog, false);
    }
    return finishSide(m_writeLog, writeInternal(bytes.getData(), bytes.getSize(), call.params, m_writeLog));
}
