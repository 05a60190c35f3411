// Encoded, encrypted and binary content against Python's zlib and openssl,
// and the document prologue settings.
#include "tests/xml/XmlTestSupport.h"

#include "core/buffers/DataBuffer.h"

namespace {

// The size is passed along because the data may hold zero bytes, which would end a plain C string
// early.
std::string bytesOf(const DataBuffer &db) { return std::string(reinterpret_cast<const char *>(db.getData()), db.getSize()); }

DataBuffer dbOf(const std::string &s)
{
    DataBuffer db;
    db.append(s.data(), uint32_t(s.size()));
    return db;
}

// printf adds no newline, so the digest covers just the password bytes. The 32 hex digits stand
// for 16 bytes, the key size of AES-128, and substr drops the newline that cut prints.
std::string md5Hex(const std::string &password)
{
    return runPeer("printf %s " + shellQuote(password) + " | openssl dgst -md5 -r | cut -c1-32").out.substr(0, 32);
}

// 6000 bytes: a letter cycling from A to G, then the low byte of the counter. This brings in zero
// bytes and bytes that are not valid UTF-8, yet repeats enough to compress.
const std::string kPayload = [] {
    std::string s;
    for (int i = 0; i < 3000; ++i)
        s += char('A' + i % 7), s += char(i & 0xFF);
    return s;
}();

TEST(ClsXmlContent, BinaryContentLayouts)
{
    XmlHandle x;
    XString pw("secret");
    DataBuffer in = dbOf(kPayload), out;
    ASSERT_TRUE(x->SetBinaryContent(in, false, false, pw));
    const std::string content = x->getContentPtr();
    // The Base64 text breaks after 76 characters and also ends with a line break. Its 6000 input
    // bytes make 8000 characters before the breaks are added.
    EXPECT_EQ(content.substr(76, 2), "\r\n");
    EXPECT_EQ(content.substr(content.size() - 2), "\r\n");
    ASSERT_TRUE(x->GetBinaryContent(false, false, pw, out));
    EXPECT_EQ(bytesOf(out), kPayload);
    // Reading must use the same two flags as writing; the four combinations each have to give the
    // payload back.
    for (const bool compress : {false, true})
        for (const bool encrypt : {false, true}) {
            ASSERT_TRUE(x->SetBinaryContent(in, compress, encrypt, pw));
            ASSERT_TRUE(x->GetBinaryContent(compress, encrypt, pw, out));
            EXPECT_EQ(bytesOf(out), kPayload) << compress << encrypt;
        }
    // A handle without content gives success and no bytes, even when decryption and decompression
    // are asked for.
    XmlHandle empty;
    EXPECT_TRUE(empty->GetBinaryContent(true, true, pw, out));
    EXPECT_EQ(out.getSize(), 0u);
}

TEST(ClsXmlContent, RawDeflateReadByPythonZlib)
{
    if (!havePeer("python3"))
        return;
    XmlHandle x;
    XString pw("");
    DataBuffer in = dbOf(kPayload), raw;
    ASSERT_TRUE(x->SetBinaryContent(in, true, false, pw));
    // Reading without the compress flag undoes just the Base64 layer, which leaves the compressed
    // stream itself for Python.
    ASSERT_TRUE(x->GetBinaryContent(false, false, pw, raw));
    ASSERT_GE(raw.getSize(), 2u);
    // 78 9C is the usual start of a stream with a zlib header. Its absence fits raw deflate.
    EXPECT_FALSE(raw.getData()[0] == 0x78 && raw.getData()[1] == 0x9C);
    TempFile file(".bin");
    file.write(bytesOf(raw));
    // The window argument -15 tells zlib to expect raw deflate, with no header and no checksum.
    const PeerResult r = runPeer("python3 -c \"import sys,zlib;sys.stdout.buffer.write(zlib.decompress(open(sys.argv[1],'rb').read(),-15))\" " + file.path);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kPayload);
    // Python's raw deflate reads back here.
    TempFile plain(".bin");
    plain.write(kPayload);
    const PeerResult enc = runPeer("python3 -c \"import sys,zlib,base64;c=zlib.compressobj(9,zlib.DEFLATED,-15);"
                                   "d=c.compress(open(sys.argv[1],'rb').read())+c.flush();"
                                   "sys.stdout.write(base64.b64encode(d).decode())\" " + plain.path);
    ASSERT_EQ(enc.status, 0);
    x->setContent(enc.out.c_str());
    DataBuffer back;
    ASSERT_TRUE(x->GetBinaryContent(true, false, pw, back));
    EXPECT_EQ(bytesOf(back), kPayload);
}

TEST(ClsXmlContent, CipherMatchesOpenssl)
{
    if (!havePeer("openssl"))
        return;
    // The last password holds a two-byte UTF-8 letter, so the key must come from the UTF-8 bytes
    // for both sides to agree.
    for (const std::string password : {"secret", "", "p\xC3\xA4ss"}) {
        XmlHandle x;
        // 36 bytes do not fill whole 16-byte blocks, so the cipher has to pad to 48 and openssl
        // has to strip that padding again.
        x->setContent("The quick brown fox, sixteen+ bytes.");
        XString pw(password.c_str());
        ASSERT_TRUE(x->EncryptContent(pw));
        TempFile b64(".b64");
        b64.write(x->getContentPtr());
        // The key is the MD5 digest of the password, the mode is AES-128 in CBC, and -a makes
        // openssl read the content as Base64.
        const PeerResult dec = runPeer("openssl enc -d -aes-128-cbc -K " + md5Hex(password) +
                                       " -iv 00000000000000000000000000000000 -a -in " + b64.path);
        EXPECT_EQ(dec.status, 0) << password;
        EXPECT_EQ(dec.out, "The quick brown fox, sixteen+ bytes.");
        // openssl's ciphertext decrypts here.
        TempFile plain(".txt");
        plain.write("from openssl");
        // -A puts the Base64 on a single line, so DecryptContent is also tried on text without the
        // line breaks of its own counterpart.
        const PeerResult enc = runPeer("openssl enc -aes-128-cbc -K " + md5Hex(password) +
                                       " -iv 00000000000000000000000000000000 -a -A -in " + plain.path);
        x->setContent(enc.out.c_str());
        ASSERT_TRUE(x->DecryptContent(pw));
        EXPECT_STREQ(x->getContentPtr(), "from openssl");
    }
}

TEST(ClsXmlContent, WrongPasswordAndBadStreamsFail)
{
    XmlHandle x;
    XString right("right"), wrong("wrong");
    x->setContent("sixteen byte txt");
    ASSERT_TRUE(x->EncryptContent(right));
    DataBuffer decoded;
    ASSERT_TRUE(x->GetBinaryContent(false, false, right, decoded));
    // The text fills exactly one 16-byte block, and padding then adds a whole further block, which
    // makes 32. Both flags are false here, so what is counted is the ciphertext.
    EXPECT_EQ(decoded.getSize(), 32u);
    const std::string encrypted = x->getContentPtr();
    EXPECT_FALSE(x->DecryptContent(wrong));
    // A failed decrypt must leave the content as it was, or the right password could not succeed
    // afterwards.
    EXPECT_EQ(x->getContentPtr(), encrypted);
    EXPECT_TRUE(x->DecryptContent(right));
    EXPECT_STREQ(x->getContentPtr(), "sixteen byte txt");
    x->setContent("!!!");
    EXPECT_FALSE(x->DecryptContent(right));
    DataBuffer out, junk = dbOf("not a deflate stream at all, just text");
    ASSERT_TRUE(x->SetBinaryContent(junk, false, false, right));
    // The junk is stored uncompressed and read as compressed, so inflating must report failure.
    EXPECT_FALSE(x->GetBinaryContent(true, false, right, out));
    ASSERT_TRUE(x->SetBinaryContent(junk, false, true, right));
    EXPECT_FALSE(x->GetBinaryContent(false, true, wrong, out));
}

TEST(ClsXmlContent, EncodedWordsAndEntities)
{
    XmlHandle x;
    XString empty(""), iso("iso-8859-1"), in("a &amp; &eacute; &#65; &#x42; &bogus;"), out;
    // E9 alone is not valid UTF-8. It has to come out of both encodings as the same single byte,
    // since the input is not converted.
    DataBuffer bytes = dbOf("caf\xE9"), decoded;
    // With an empty charset name the Q form is labelled utf-8, while the B form below leaves the
    // label blank.
    EXPECT_TRUE(x->QEncodeContent(empty, bytes));
    EXPECT_STREQ(x->getContentPtr(), "=?utf-8?Q?caf=E9?=");
    EXPECT_TRUE(x->DecodeContent(decoded));
    EXPECT_EQ(bytesOf(decoded), "caf\xE9");
    EXPECT_TRUE(x->BEncodeContent(empty, bytes));
    EXPECT_STREQ(x->getContentPtr(), "=??B?Y2Fm6Q==?=");
    DataBuffer none;
    // No input bytes means failure, even with a charset given.
    EXPECT_FALSE(x->QEncodeContent(iso, none));
    x->setContent("plain");
    // Cleared so that the check below sees just the bytes of the next call. Content that is not an
    // encoded word passes through unchanged.
    decoded.clearData();
    EXPECT_TRUE(x->DecodeContent(decoded));
    EXPECT_EQ(bytesOf(decoded), "plain");
    EXPECT_TRUE(x->DecodeEntities(in, out));
    // 65 and hex 42 become A and B, and the named entity becomes a two-byte UTF-8 letter. The
    // unknown name stays as written.
    EXPECT_STREQ(out.getUtf8(), "a & \xC3\xA9 A B &bogus;");
}

TEST(ClsXmlPrologue, SettingsShared)
{
    XmlHandle x;
    XString doc("<r><c/></r>"), sheet("<?xml-stylesheet type=\"text/xsl\" href=\"s.xsl\"?>"), dt("<!DOCTYPE r>");
    ASSERT_TRUE(x->LoadXml(doc));
    x->AddStyleSheet(sheet);
    // Adding the same style sheet twice is not merged; the output below lists it twice.
    x->AddStyleSheet(sheet);
    x->put_Standalone(true);
    EXPECT_TRUE(x->get_Standalone());
    EXPECT_EQ(xmlOf(*x), "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\r\n"
                         "<?xml-stylesheet type=\"text/xsl\" href=\"s.xsl\" ?>\r\n"
                         "<?xml-stylesheet type=\"text/xsl\" href=\"s.xsl\" ?>\r\n<r>\r\n    <c />\r\n</r>\r\n");
    XmlHandle child(x->GetChild(0));
    // The prologue belongs to the document and not to the handle, so what the child sets is read
    // back through the root.
    child->put_DocType(dt);
    XString back;
    x->get_DocType(back);
    EXPECT_STREQ(back.getUtf8(), "<!DOCTYPE r>");
    x->put_Standalone(false);
    EXPECT_FALSE(x->get_Standalone());
    x->put_CompactOutput(true);
    EXPECT_TRUE(child->get_CompactOutput());
    EXPECT_EQ(xmlOf(*x).find("\r\n<r>"), std::string::npos);
    // Once cut out, the child stands in a document of its own, with a new serial and without the
    // DOCTYPE it had set before.
    child->RemoveFromTree();
    child->get_DocType(back);
    EXPECT_STREQ(back.getUtf8(), "");
    EXPECT_NE(child->getDocumentSerial(), x->getDocumentSerial());
}

} // namespace
