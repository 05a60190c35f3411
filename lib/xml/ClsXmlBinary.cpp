// Bytes and protected text in the current element's content: RFC 2047 words,
// entity decoding, the content cipher and binary content.
#include "compress/ZandrelDeflate.h"
#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/XString.h"
#include "crypto/cipher/EasyAes.h"
#include "os/fs/FileSys.h"
#include "text/coding/ContentCoding.h"
#include "xml/ClsXml.h"
#include "xml/TreeNode.h"
#include "xml/XmlMethodFrame.h"

namespace {

// AES-128-CBC, zero IV, key = MD5 of the password's bytes, PKCS#7 padding
// (checked on the way back, so a wrong password fails).
bool contentCipher(bool encrypt, const char *password, const unsigned char *bytes, uint32_t n, DataBuffer &out,
                   LogBase &log)
{
    DataBuffer noKey;
    const char *phrase = password ? password : "";
    return encrypt ? EasyAes::encryptData(128, phrase, noKey, bytes, n, out, log)
                   : EasyAes::decryptData(128, phrase, noKey, bytes, n, out, log);
}

bool base64Lines(const DataBuffer &bytes, StringBuffer &out)
{
    return ContentCoding().encodeBase64ToSb(bytes.getData(), bytes.getSize(), out);
}

void decodeBase64(const TreeNode &node, DataBuffer &out)
{
    ContentCoding::decodeBase64ToDb(node.getContent(), node.getContentLength(), out);
}

} // namespace

bool ClsXml::QEncodeContent(XString &charset, DataBuffer &bytes)
{
    XmlMethodFrame frame(*this, "QEncodeContent");
    if (!frame.ok() || bytes.getSize() == 0)
        return false;
    StringBuffer word;
    ContentCoding().appendQEncodedWord(bytes.getData(), bytes.getSize(), charset.getUtf8(), word);
    return m_tree->setContent(word.getString());
}

bool ClsXml::BEncodeContent(XString &charset, DataBuffer &bytes)
{
    XmlMethodFrame frame(*this, "BEncodeContent");
    if (!frame.ok() || bytes.getSize() == 0)
        return false;
    // The charset goes in as passed, also when empty (the coder's word would name utf-8).
    StringBuffer word("=?");
    word.append(charset.getUtf8());
    word.append("?B?");
    word.appendBase64(bytes.getData(), bytes.getSize());
    word.append("?=");
    return m_tree->setContent(word.getString());
}

bool ClsXml::DecodeEntities(XString &text, XString &out)
{
    XmlMethodFrame frame(*this, "DecodeEntities");
    if (!frame.ok())
        return false;
    StringBuffer sb(text.getUtf8());
    sb.decodeHtmlEntitiesUtf8();
    return out.setFromSbUtf8(sb);
}

bool ClsXml::DecodeContent(DataBuffer &out)
{
    XmlMethodFrame frame(*this, "DecodeContent");
    if (!frame.ok())
        return false;
    if (!m_tree->hasContent())
        return true;
    const StringBuffer &content = *m_tree->contentSbOrNull();
    if (content.containsSubstringNoCase("?Q?") || content.containsSubstringNoCase("?B?")) {
        // An unterminated word just ends the decoding.
        ContentCoding::QB_DecodeToDb(content, out);
        return true;
    }
    return out.append(content.getString(), content.getSize());
}

bool ClsXml::EncryptContent(XString &password)
{
    XmlMethodFrame frame(*this, "EncryptContent");
    if (!frame.ok())
        return false;
    if (!m_tree->hasContent())
        return true;
    DataBuffer cipher;
    const auto *bytes = reinterpret_cast<const unsigned char *>(m_tree->getContent());
    if (!contentCipher(true, password.getUtf8(), bytes, m_tree->getContentLength(), cipher, log()))
        return false;
    StringBuffer text;
    return base64Lines(cipher, text) && m_tree->setContent(text.getString());
}

bool ClsXml::DecryptContent(XString &password)
{
    XmlMethodFrame frame(*this, "DecryptContent");
    if (!frame.ok())
        return false;
    if (!m_tree->hasContent())
        return true;
    DataBuffer cipher, plain;
    decodeBase64(*m_tree, cipher);
    if (cipher.getSize() == 0) {
        log().logError("Failed to decrypt data, Base64 data is invalid");
        return false;
    }
    if (!contentCipher(false, password.getUtf8(), cipher.getData(), cipher.getSize(), plain, log()))
        return false;
    return m_tree->setContentBytes(plain.getData() ? plain.getData() : reinterpret_cast<const unsigned char *>(""),
                                   plain.getSize());
}

bool ClsXml::setBinaryContent(const DataBuffer &bytes, bool compress, bool encrypt, const char *password, LogBase &log)
{
    CritSecExitor lock(this);
    if (!checkTree(log))
        return false;
    DataBuffer data;
    if (!data.appendDb(bytes))
        return false;
    if (compress) {
        DataBuffer packed;
        if (!ZandrelDeflate::deflateFromSource(false, data, packed, 6, false, nullptr, log))
            return false;
        data.takeDb(packed);
    }
    if (encrypt) {
        DataBuffer cipher;
        if (!contentCipher(true, password, data.getData(), data.getSize(), cipher, log))
            return false;
        data.takeDb(cipher);
    }
    StringBuffer text;
    if (!base64Lines(data, text))
        return false;
    CritSecExitor docLocked(docLock());
    return m_tree->setContent(text.getString());
}

bool ClsXml::getBinaryContent(bool decompress, bool decrypt, const char *password, DataBuffer &out, LogBase &log)
{
    out.clearData();
    CritSecExitor lock(this);
    if (!checkTree(log))
        return false;
    CritSecExitor docLocked(docLock());
    if (!m_tree->hasContent())
        return true;
    decodeBase64(*m_tree, out);
    if (decrypt) {
        DataBuffer plain;
        if (!contentCipher(false, password, out.getData(), out.getSize(), plain, log))
            return false;
        out.takeDb(plain);
    }
    if (decompress) {
        DataBuffer inflated;
        // A stream that does not inflate is reported, not handed back as data.
        if (!ZandrelDeflate::inflateData(false, out, inflated, false, nullptr, 0, log))
            return false;
        out.takeDb(inflated);
    }
    return true;
}

bool ClsXml::SetBinaryContent(DataBuffer &bytes, bool compress, bool encrypt, XString &password)
{
    XmlMethodFrame frame(*this, "SetBinaryContent", XmlMethodFrame::kNoCheck);
    return setBinaryContent(bytes, compress, encrypt, password.getUtf8(), log());
}

bool ClsXml::SetBinaryContent2(DataBuffer &bytes, bool compress, bool encrypt, XString &password)
{
    XmlMethodFrame frame(*this, "SetBinaryContent2", XmlMethodFrame::kNoCheck);
    const bool ok = setBinaryContent(bytes, compress, encrypt, password.getUtf8(), log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsXml::SetBinaryContentFromFile(XString &path, bool compress, bool encrypt, XString &password)
{
    XmlMethodFrame frame(*this, "SetBinaryContentFromFile");
    if (!frame.ok())
        return false;
    log().logData("path", path.getUtf8());
    log().logDataLong("zipFlag", compress);
    log().logDataLong("encryptFlag", encrypt);
    DataBuffer bytes;
    if (!bytes.loadFileX(path, log()))
        return false;
    log().logDataUint32("numBytes", bytes.getSize());
    const bool ok = setBinaryContent(bytes, compress, encrypt, password.getUtf8(), log());
    logSuccessFailure(ok);
    return ok;
}

bool ClsXml::GetBinaryContent(bool decompress, bool decrypt, XString &password, DataBuffer &out)
{
    out.clearData();
    XmlMethodFrame frame(*this, "GetBinaryContent", XmlMethodFrame::kNoCheck);
    return getBinaryContent(decompress, decrypt, password.getUtf8(), out, log());
}

bool ClsXml::SaveBinaryContent(XString &path, bool decompress, bool decrypt, XString &password)
{
    XmlMethodFrame frame(*this, "SaveBinaryContent", XmlMethodFrame::kNoCheck);
    DataBuffer bytes;
    return getBinaryContent(decompress, decrypt, password.getUtf8(), bytes, log()) &&
           FileSys::writeEntireFile(path, bytes.getData(), bytes.getSize(), &log());
}
