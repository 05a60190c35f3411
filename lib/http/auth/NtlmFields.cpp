// The building blocks of NTLMSSP messages: field descriptors (length, length,
// offset), string fields, the AV pairs of the target information, the version
// structure and the negotiate flags by letter.
#include "http/auth/ClsNtlm.h"

#include "core/strings/CStrings.h"
#include "platform/win32/Version.h"

namespace {

// Letters A to X in table order with the flag each names.
constexpr uint32_t kLetterFlags[24] = {
    0x00000001, 0x00000002, 0x00000004, 0x00000010, 0x00000020, 0x00000040, 0x00000080, 0x00000200,
    0x00000400, 0x00000800, 0x00001000, 0x00002000, 0x00008000, 0x00010000, 0x00020000, 0x00040000,
    0x00080000, 0x00100000, 0x00400000, 0x00800000, 0x02000000, 0x20000000, 0x40000000, 0x80000000,
};

uint32_t letterFlag(char letter)
{
    return letter >= 'A' && letter <= 'X' ? kLetterFlags[letter - 'A'] : 0;
}

void appendAvPair(DataBuffer &msg, uint16_t id, XString &value)
{
    DataBuffer utf16;
    value.getUtf16Le(false, utf16);
    msg.appendUint16Le(id);
    msg.appendUint16Le(static_cast<uint16_t>(utf16.getSize()));
    msg.appendDb(utf16);
}

} // namespace

void ClsNtlm::setSecurityBuffer(DataBuffer &msg, uint32_t pos, uint32_t offset, uint32_t length)
{
    unsigned char *p = msg.getDataAt(pos);
    if (!p || pos + 8 > msg.getSize())
        return;
    storeUint16(true, static_cast<uint16_t>(length), p);
    storeUint16(true, static_cast<uint16_t>(length), p + 2);
    storeUint32(true, offset, p + 4);
}

uint32_t ClsNtlm::appendStringField(XString &text, DataBuffer &msg, uint32_t flags)
{
    DataBuffer bytes;
    if (flags & kFlagUnicode)
        text.getUtf16Le(false, bytes);
    else
        text.getConvertedCp(m_oemCodePage, bytes);
    msg.appendDb(bytes);
    return bytes.getSize();
}

bool ClsNtlm::getBufferField(const unsigned char *msg, uint32_t msgLen, uint32_t pos, DataBuffer &out)
{
    out.clearData();
    if (!msg || uint64_t(pos) + 8 > msgLen)
        return false;
    const uint32_t length = loadUint16(true, msg + pos);
    const uint32_t offset = loadUint32(true, msg + pos + 4);
    if (uint64_t(offset) + length > msgLen)
        return false;
    return length == 0 || out.append(msg + offset, length);
}

bool ClsNtlm::getAnsiField(const unsigned char *msg, uint32_t msgLen, uint32_t pos, XString &out)
{
    out.clear();
    DataBuffer bytes;
    if (!getBufferField(msg, msgLen, pos, bytes))
        return false;
    return out.setFromAnsiN(reinterpret_cast<const char *>(bytes.getData()), bytes.getSize());
}

bool ClsNtlm::getUnicodeField(const unsigned char *msg, uint32_t msgLen, uint32_t pos, XString &out)
{
    out.clear();
    DataBuffer bytes;
    if (!getBufferField(msg, msgLen, pos, bytes))
        return false;
    StringBuffer utf8;
    bytes.utf16LeToUtf8Sb(utf8);
    return out.setFromSbUtf8(utf8);
}

void ClsNtlm::appendTargetInfo(DataBuffer &msg, uint32_t pos)
{
    const uint32_t start = msg.getSize();
    appendAvPair(msg, 2, m_netBiosDomainName);
    appendAvPair(msg, 1, m_netBiosComputerName);
    if (!m_dnsDomainName.isEmpty())
        appendAvPair(msg, 4, m_dnsDomainName);
    if (!m_dnsComputerName.isEmpty())
        appendAvPair(msg, 3, m_dnsComputerName);
    msg.appendUint32Le(0);
    setSecurityBuffer(msg, pos, start, msg.getSize() - start);
}

void ClsNtlm::appendVersion(DataBuffer &out)
{
    win32::OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    win32::GetVersionExA(&info);
    out.appendChar(static_cast<unsigned char>(info.dwMajorVersion));
    out.appendChar(static_cast<unsigned char>(info.dwMinorVersion));
    out.appendUint16Le(static_cast<uint16_t>(info.dwBuildNumber));
    out.appendCharN(0, 3);
    out.appendChar(15); // NTLMSSP revision 15
}

bool ClsNtlm::hasFlagLetter(char letter, uint32_t flags)
{
    const uint32_t flag = letterFlag(letter);
    return flag && (flags & flag);
}

void ClsNtlm::setFlagLetter(char letter, bool on, uint32_t &flags)
{
    const uint32_t flag = letterFlag(letter);
    if (on)
        flags |= flag;
    else
        flags &= ~flag;
}

void ClsNtlm::flagsToLetters(uint32_t flags, StringBuffer &out)
{
    out.clear();
    for (char letter = 'A'; letter <= 'X'; ++letter)
        if (hasFlagLetter(letter, flags))
            out.appendChar(letter);
}
