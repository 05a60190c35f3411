// The Java-serialized streams of a JCEKS secret key: the outer
// SealedObjectForKeyProtector and, inside its encrypted content, a
// SecretKeySpec. One fixed shape of each is read and written; this is not a
// general deserializer.
#include <memory>
#include <new>

#include "core/log/LogBase.h"
#include "crypto/kdf/Pkcs5.h"
#include "crypto/rng/ZandrelRand.h"
#include "pki/asn1/Der.h"
#include "pki/containers/Pkcs8.h"
#include "pki/jks/JksEntries.h"

namespace {

const char kPbeName[] = "PBEWithMD5AndTripleDES";
// sealKey also writes this count as the hex text 14 and as a single DER integer byte, so a new
// value must change that text too and stay at most 127.
const int kSealIterations = 20;

// Stream constants of the Java Object Serialization protocol.
const unsigned char TC_NULL = 0x70, TC_REFERENCE = 0x71, TC_CLASSDESC = 0x72, TC_OBJECT = 0x73, TC_STRING = 0x74,
                    TC_ARRAY = 0x75, TC_ENDBLOCKDATA = 0x78, SC_SERIALIZABLE = 0x02;

// Reading through one offset; every step fails on a missing or different byte.
class StreamReader {
public:
    // Keeps references, so both arguments must outlive the reader, and the caller's own offset
    // moves as it reads.
    StreamReader(const DataBuffer &data, uint32_t &offset) : m_data(data), m_offset(offset) {}

    bool bytes(std::initializer_list<unsigned char> expected)
    {
        for (unsigned char b : expected)
            if (!m_data.readExpectByte(m_offset, b))
                return false;
        return true;
    }
    bool anyByte(unsigned char &out) { return m_data.readByte(m_offset, out); }
    bool u16(uint16_t &out) { return m_data.readUint16(m_offset, false, out); }
    bool u32(uint32_t &out) { return m_data.readUint32(m_offset, false, out); }
    // Appends to out as readJksUtf8 does, so a reused buffer must be cleared first if its text
    // matters.
    bool counted(StringBuffer &out)
    {
        uint16_t n = 0;
        return u16(n) && m_data.readToSb(m_offset, n, out);
    }
    bool skip(uint32_t n)
    {
        DataBuffer ignored;
        return m_data.readToDb(m_offset, n, ignored);
    }
    bool block(DataBuffer &out)
    {
        uint32_t n = 0;
        return u32(n) && m_data.readToDb(m_offset, n, out);
    }
    // A class descriptor's 8-byte serialVersionUID, logged in verbose mode.
    bool uid(const char *tag, LogBase &log)
    {
        // The value is consumed but not compared with an expected one, so a different uid does not
        // stop the parse.
        DataBuffer id;
        if (!m_data.readToDb(m_offset, 8, id))
            return false;
        if (log.m_verboseLogging)
            log.logDataHex(tag, id);
        return true;
    }
    // A field of a class descriptor: its type byte (which, when given, must match) and its name.
    bool fieldHead(int typeCode, LogBase &log)
    {
        // A typeCode of -1 accepts any type byte. The type string that follows an object or array
        // field is left to the caller, since it can be a new string or a reference to an earlier
        // one.
        unsigned char type = 0;
        StringBuffer name;
        if (!anyByte(type) || (typeCode >= 0 && type != typeCode) || !counted(name))
            return false;
        if (log.m_verboseLogging)
            log.logDataSb("fieldName", name);
        return true;
    }
    // TC_ARRAY with a new class descriptor for byte arrays.
    bool byteArrayClass(const char *tag, LogBase &log)
    {
        // Name, uid and field count are consumed without a comparison; only the fixed marker bytes
        // decide. The array's length and contents come next, through block().
        StringBuffer name;
        uint16_t fields = 0;
        return bytes({TC_ARRAY, TC_CLASSDESC}) && counted(name) && uid(tag, log) && bytes({SC_SERIALIZABLE}) &&
               u16(fields) && bytes({TC_ENDBLOCKDATA, TC_NULL});
    }
    bool magic(LogBase &log)
    {
        // Covers the two magic bytes only; the 16-bit stream version after them is read by the
        // caller.
        if (!bytes({0xAC, 0xED})) {
            log.logError("Stream magic for Java serialized object not correct.");
            return false;
        }
        return true;
    }

private:
    const DataBuffer &m_data;
    uint32_t &m_offset;
};

void appendCounted(DataBuffer &out, const char *text)
{
    // The result is dropped because the texts passed here are short literals, far below the
    // 65535-byte limit.
    StringBuffer sb(text);
    writeJksUtf8(sb, out);
}

void appendBytes(DataBuffer &out, std::initializer_list<unsigned char> bytes)
{
    for (unsigned char b : bytes)
        out.appendChar(b);
}

void appendByteArrayClass(DataBuffer &out)
{
    appendBytes(out, {TC_ARRAY, TC_CLASSDESC});
    appendCounted(out, "[B");
    // Eight uid bytes, the flag, a field count of zero, then the end of annotations and no
    // superclass: the sequence byteArrayClass reads.
    appendBytes(out, {0xAC, 0xF3, 0x17, 0xF8, 0x06, 0x08, 0x54, 0xE0, SC_SERIALIZABLE, 0x00, 0x00, TC_ENDBLOCKDATA,
                      TC_NULL});
}

// The SecretKeySpec stream: algorithm name and key bytes.
bool buildSecretKeySpec(const DataBuffer &key, const StringBuffer &algorithm, DataBuffer &out)
{
    // The class descriptor comes first, then the two values in the order of their field heads,
    // algorithm before key. parseSecretKeySpec expects exactly this sequence, so a change here
    // needs the same change there.
    appendBytes(out, {0xAC, 0xED, 0x00, 0x05, TC_OBJECT, TC_CLASSDESC});
    appendCounted(out, "javax.crypto.spec.SecretKeySpec");
    appendBytes(out, {0x5B, 0x47, 0x0B, 0x66, 0xE2, 0x30, 0x61, 0x4D, SC_SERIALIZABLE, 0x00, 0x02, 'L'});
    appendCounted(out, "algorithm");
    out.appendChar(TC_STRING);
    appendCounted(out, "Ljava/lang/String;");
    out.appendChar('[');
    appendCounted(out, "key");
    out.appendChar(TC_STRING);
    appendCounted(out, "[B");
    appendBytes(out, {TC_ENDBLOCKDATA, TC_NULL, TC_STRING});
    if (!writeJksUtf8(algorithm, out))
        return false;
    appendByteArrayClass(out);
    // The length precedes the bytes as 32 bits: a 24-byte key starts with 00 00 00 18.
    return out.appendUint32Be(key.getSize()) && out.appendDb(key);
}

bool parseSecretKeySpec(const DataBuffer &plain, DataBuffer &key, StringBuffer &algorithm, LogBase &log)
{
    // Stream version, class names and uids are read but not compared; the markers and the field
    // count decide whether the shape fits. The algorithm name is appended, so the caller must pass
    // an empty buffer.
    uint32_t offset = 0;
    StreamReader in(plain, offset);
    uint16_t version = 0, fields = 0;
    StringBuffer name, type;
    if (!in.magic(log) || !in.u16(version))
        return false;
    if (log.m_verboseLogging)
        log.logDataLong("streamVersion", version);
    if (!in.bytes({TC_OBJECT, TC_CLASSDESC}) || !in.counted(name) || !in.uid("serialVersionId1", log) ||
        !in.bytes({SC_SERIALIZABLE}) || !in.u16(fields))
        return false;
    if (log.m_verboseLogging)
        log.logDataSb("classDesc1", name);
    if (fields != 2) {
        log.logError("Expected 2 fields.");
        return false;
    }
    if (!in.fieldHead('L', log) || !in.bytes({TC_STRING}) || !in.counted(type) || !in.fieldHead('[', log) ||
        !in.bytes({TC_STRING}) || !in.counted(type) || !in.bytes({TC_ENDBLOCKDATA, TC_NULL, TC_STRING}) ||
        !in.counted(algorithm))
        return false;
    log.logDataSb("algorithm", algorithm);
    if (!in.byteArrayClass("serialVersionId2", log) || !in.block(key))
        return false;
    log.logDataUint32("unsealedKeyLen", key.getSize());
    return true;
}

} // namespace

// Walks the object in one pass and leaves offset just after sealAlg. No total length is read, so
// the parse itself is what finds the object's end. Alias and date are left for the caller to set.
JksSecretKey *readSecretKey(int32_t, const DataBuffer &data, uint32_t &offset, LogBase &log)
{
    std::unique_ptr<JksSecretKey> entry(new (std::nothrow) JksSecretKey());
    if (!entry)
        return nullptr;
    if (log.m_verboseLogging)
        log.logDataUint32("javaSerializedObjectSize", data.getSize() - offset);
    StreamReader in(data, offset);
    StringBuffer name, type;
    uint16_t version = 0, fields = 0, ref = 0;
    // The outer class declares no fields of its own, so its descriptor closes at once and the
    // superclass's descriptor follows inline.
    if (!in.magic(log) || !in.u16(version) || !in.bytes({TC_OBJECT, TC_CLASSDESC}) || !in.counted(name) ||
        !in.uid("serialVersionId1", log) || !in.bytes({SC_SERIALIZABLE, 0x00, 0x00, TC_ENDBLOCKDATA, TC_CLASSDESC}))
        return nullptr;
    if (log.m_verboseLogging)
        log.logDataSb("classDesc1", name);
    // counted() appends, so without this the second class name would follow the first.
    name.clear();
    if (!in.counted(name) || !in.uid("serialVersionId2", log) || !in.bytes({SC_SERIALIZABLE}) || !in.u16(fields) ||
        fields != 4)
        return nullptr;
    if (log.m_verboseLogging)
        log.logDataSb("classDesc2", name);
    // Four field heads, in the order writeSealedObject uses: encodedParams, encryptedContent,
    // paramsAlg, sealAlg. Names and type bytes are not compared here; the string and reference
    // markers between them fix the shape. The second field must refer back to handle 2, the "[B"
    // text of the first.
    if (!in.fieldHead(-1, log) || !in.bytes({TC_STRING, 0x00, 0x02, '[', 'B'}) || !in.fieldHead(-1, log) ||
        !in.bytes({TC_REFERENCE, 0x00, 0x7E, 0x00, 0x02}) || !in.fieldHead(-1, log) || !in.bytes({TC_STRING}) ||
        !in.counted(type) || !in.fieldHead(-1, log) || !in.bytes({TC_REFERENCE, 0x00, 0x7E}) || !in.u16(ref) ||
        !in.bytes({TC_ENDBLOCKDATA, TC_NULL}) || !in.byteArrayClass("serialVersionId3", log) ||
        !in.block(entry->encodedParams))
        return nullptr;
    if (log.m_verboseLogging)
        log.logDataLong("refVal", ref);
    // unsealKey takes the salt and the iteration count from this XML, so an entry whose parameters
    // cannot be converted is refused here.
    if (!Der::der_to_xml(entry->encodedParams, true, false, entry->encodedParamsXml, nullptr, log)) {
        log.logError("Error converting encoded Params DER to XML.");
        return nullptr;
    }
    // The second array refers back to the first one's class descriptor, so just its length and
    // bytes follow. The low half of the handle is read without a comparison.
    if (!in.bytes({TC_ARRAY, TC_REFERENCE, 0x00, 0x7E}) || !in.u16(ref) || !in.block(entry->encryptedContent) ||
        !in.bytes({TC_STRING}) || !in.counted(entry->paramsAlg) || !in.bytes({TC_STRING}) ||
        !in.counted(entry->sealAlg))
        return nullptr;
    return entry.release();
}

bool JksSecretKey::writeSealedObject(DataBuffer &out) const
{
    // Items in the stream get handles counted up from 0x7E0000: outer class 0, superclass 1, "[B"
    // text 2, String type text 3, the object itself 4, byte array class 5. Adding or moving an
    // item shifts these numbers and breaks the references written below.
    appendBytes(out, {0xAC, 0xED, 0x00, 0x05, TC_OBJECT, TC_CLASSDESC});
    appendCounted(out, "com.sun.crypto.provider.SealedObjectForKeyProtector");
    appendBytes(out, {0xCD, 0x57, 0xCA, 0x59, 0xE7, 0x30, 0xBB, 0x53, SC_SERIALIZABLE, 0x00, 0x00, TC_ENDBLOCKDATA,
                      TC_CLASSDESC});
    appendCounted(out, "javax.crypto.SealedObject");
    appendBytes(out, {0x3E, 0x36, 0x3D, 0xA6, 0xC3, 0xB7, 0x54, 0x70, SC_SERIALIZABLE, 0x00, 0x04, '['});
    appendCounted(out, "encodedParams");
    out.appendChar(TC_STRING);
    appendCounted(out, "[B");
    out.appendChar('[');
    appendCounted(out, "encryptedContent");
    appendBytes(out, {TC_REFERENCE, 0x00, 0x7E, 0x00, 0x02, 'L'});
    appendCounted(out, "paramsAlg");
    out.appendChar(TC_STRING);
    appendCounted(out, "Ljava/lang/String;");
    out.appendChar('L');
    appendCounted(out, "sealAlg");
    appendBytes(out, {TC_REFERENCE, 0x00, 0x7E, 0x00, 0x03, TC_ENDBLOCKDATA, TC_NULL});
    appendByteArrayClass(out);
    out.appendUint32Be(encodedParams.getSize());
    out.appendDb(encodedParams);
    appendBytes(out, {TC_ARRAY, TC_REFERENCE, 0x00, 0x7E, 0x00, 0x05});
    out.appendUint32Be(encryptedContent.getSize());
    out.appendDb(encryptedContent);
    out.appendChar(TC_STRING);
    if (!writeJksUtf8(paramsAlg, out))
        return false;
    out.appendChar(TC_STRING);
    return writeJksUtf8(sealAlg, out);
}

bool JksSecretKey::sealKey(const char *password, const DataBuffer &key, StringBuffer &algorithm, LogBase &log)
{
    // The old state goes first, so a failed seal cannot leave new content beside old parameters.
    encodedParams.clearData();
    encodedParamsXml.clear();
    encryptedContent.secureClear();
    paramsAlg.clear();
    sealAlg.clear();
    algorithm.trimWhitespace();
    DataBuffer inner, salt;
    inner.setSecure(true);
    if (!buildSecretKeySpec(key, algorithm, inner) || !ZandrelRand::genRandomBytesLogged(8, salt, log))
        return false;
    // Despite its name the call works both ways: true encrypts here, false decrypts in unsealKey.
    if (!Pkcs5::PBEWithMD5AndTripleDES_decrypt(true, password, salt, kSealIterations, inner, encryptedContent, log))
        return false;
    encodedParamsXml.append("<sequence><octets>");
    encodedParamsXml.appendBase64(salt.getData(), salt.getSize());
    // The integer in this XML is hexadecimal: 14 stands for 20, and unsealKey turns it back with
    // parseHexPrefix.
    encodedParamsXml.append("</octets><int>14</int></sequence>");
    // A DER sequence of 13 bytes (0x0D): 04 08 and the 8 salt bytes make 10, and 02 01 14 makes 3.
    // A salt of another length would need new length bytes.
    appendBytes(encodedParams, {0x30, 0x0D, 0x04, 0x08});
    encodedParams.appendDb(salt);
    appendBytes(encodedParams, {0x02, 0x01, kSealIterations});
    paramsAlg.setString(kPbeName);
    sealAlg.setString(kPbeName);
    return true;
}

bool JksSecretKey::unsealKey(const char *password, DataBuffer &key, StringBuffer &algorithm, LogBase &log)
{
    key.secureClear();
    key.setSecure(true);
    algorithm.clear();
    // Salt and count are taken from encodedParamsXml, not from encodedParams, so both members must
    // describe the same parameters.
    log.logDataSb("encodedParams", encodedParamsXml);
    StringBuffer saltText, countText;
    encodedParamsXml.getBetween("<octets>", "</octets>", saltText);
    encodedParamsXml.getBetween("<int>", "</int>", countText);
    const uint32_t iterations = StringBuffer::parseHexPrefix(countText.getString());
    // The upper bound limits how much work a count from a stored entry can demand; zero is refused
    // as well.
    if (iterations < 1 || iterations > uint32_t(Pkcs8::kMaxIterations)) {
        log.logError("invalid iterationCount");
        return false;
    }
    DataBuffer salt, plain;
    plain.setSecure(true);
    if (!salt.appendEncoded(saltText.getString(), "base64") || salt.getSize() != 8)
        return false;
    if (!Pkcs5::PBEWithMD5AndTripleDES_decrypt(false, password, salt, int(iterations),
                                               encryptedContent, plain, log))
        return false;
    if (log.m_verboseLogging)
        log.logDataUint32("unsealedObjectSize", plain.getSize());
    // Bytes left by a wrong password that still got through decryption are very unlikely to begin
    // with the stream magic, so this parse acts as a second check.
    return parseSecretKeySpec(plain, key, algorithm, log);
}
