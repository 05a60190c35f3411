#include <gtest/gtest.h>

#include <string>

#include "tests/core/PeerOutput.h"
#include "core/objects/ClsBase.h"
#include "core/buffers/DataBuffer.h"
#include "core/containers/ExtPtrArray.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "os/time/UnixTime64.h"
#include "os/time/ZandrelSysTime.h"

namespace {

// Keeps the last data item.
class LastItem : public LogBase {
public:
    bool logData(const char *tag, const char *value) override
    {
        last = std::string(tag) + "=" + value;
        return true;
    }
    bool logError(const char *text) override
    {
        errors += std::string(text) + "\n";
        return true;
    }
    std::string last;
    std::string errors;
};

const unsigned char *bytesOf(const char *s) { return reinterpret_cast<const unsigned char *>(s); }

std::string pythonOut(const std::string &expr)
{
    zdtest::CommandResult r = zdtest::runCommand(std::string(ZD_PYTHON) + " -c \"import base64, hashlib, quopri, binascii; print(" + expr +
                           ", end='')\"");
    EXPECT_EQ(r.status, 0) << expr;
    return r.out;
}

} // namespace

TEST(LogBaseEncoded, Base64QuotedPrintableAndDigestsMatchPython)
{
    LastItem log;
    log.logDataBase64("b", bytesOf("hello world!?"), 13);
    EXPECT_EQ(log.last, "b=" + pythonOut("base64.b64encode(b'hello world!?').decode()"));
    log.logDataBase64("b", nullptr, 5);
    EXPECT_EQ(log.last, "b=");

    log.logDataQpText("q", "caf\xC3\xA9 = x");
    EXPECT_EQ(log.last, "q=" + pythonOut("quopri.encodestring(b'caf\\xc3\\xa9 = x').decode()"));
    StringBuffer sb("tab\there");
    log.logDataQpSb("q", sb);
    EXPECT_EQ(log.last.rfind("q=tab", 0), 0u);
    log.logDataQp("qp", bytesOf("a=b"), 3);
    EXPECT_EQ(log.last, "qp=[a=3Db]");

    log.logDataHash("h", "sha256", "hex", bytesOf("abc"), 3);
    std::string hex = pythonOut("hashlib.sha256(b'abc').hexdigest()");
    for (char &c : hex)
        c = char(toupper(c));
    EXPECT_EQ(log.last, "h=" + hex);
    log.logDataHash("h", "md5", "base64", bytesOf("abc"), 3);
    EXPECT_EQ(log.last, "h=" + pythonOut("base64.b64encode(hashlib.md5(b'abc').digest()).decode()"));
}

TEST(LogBaseEncoded, QuietLogsFormatNothing)
{
    LastItem log;
    log.m_quiet = true;
    EXPECT_TRUE(log.logDataQpText("q", "x"));
    EXPECT_TRUE(log.logDataHash("h", "sha1", "hex", bytesOf("x"), 1));
    ZandrelSysTime t;
    EXPECT_TRUE(log.logSysTime("t", t));
    EXPECT_EQ(log.last, "");
}

TEST(LogBaseEncoded, TimesInRfc822Form)
{
    LastItem log;
    UnixTime64 epochPlus;
    epochPlus.setFromUnix32(1000000000, 0); // 2001-09-09 01:46:40 UTC
    log.logUnixTime("t", epochPlus);
    EXPECT_NE(log.last.find("09 Sep 2001 01:46:40"), std::string::npos) << log.last;
    ZandrelSysTime st;
    epochPlus.toSysTime(st);
    log.logSysTimeAsUtc("u", st);
    EXPECT_NE(log.last.find("Sun, 09 Sep 2001 01:46:40"), std::string::npos) << log.last;
}

TEST(ClsBaseCharset, BytesToTextAndBack)
{
    ClsBase *obj = new ClsBase();
    LastItem log;
    DataBuffer latin;
    latin.append("caf\xE9", 4);
    XString out;
    XString cs("ISO-8859-1");
    ASSERT_TRUE(obj->charsetBytesToString(cs, latin, out, log));
    EXPECT_STREQ(out.getUtf8(), "caf\xC3\xA9");

    // Code pages 1 to 99 name binary encodings: 1 is base64.
    XString b64;
    ASSERT_TRUE(obj->codePageBytesToString(1, latin, b64, log));
    EXPECT_STREQ(b64.getUtf8(), "Y2Fm6Q==");

    XString text("caf\xC3\xA9");
    DataBuffer bytes;
    XString bomUtf8("bom:UTF-8");
    ASSERT_TRUE(obj->stringToCharsetBytes(bomUtf8, text, bytes, false, false, log));
    EXPECT_EQ(toHex(bytes.getData(), bytes.getSize()), "efbbbf636166c3a9");
    DataBuffer plain;
    XString utf8("utf-8");
    ASSERT_TRUE(obj->stringToCharsetBytes(utf8, text, plain, false, false, log));
    EXPECT_EQ(toHex(plain.getData(), plain.getSize()), "636166c3a9");
    DataBuffer l1;
    ASSERT_TRUE(obj->stringToCharsetBytesCp(cs, text, l1, log));
    EXPECT_EQ(toHex(l1.getData(), l1.getSize()), "636166e9");
    obj->release();
}

TEST(ExtPtrArray, SbTotalMemoryCountsSlotsAndBuffers)
{
    ExtPtrArray arr;
    arr.setOwnsItems(true);
    EXPECT_EQ(arr.sbTotalMemory(), uint32_t(arr.getCapacity()) * 4);
    arr.appendNewSb("abc");
    arr.appendNewSb(std::string(500, 'x').c_str());
    const uint32_t items = arr.sbAt(0)->getTotalMemory() + arr.sbAt(1)->getTotalMemory();
    EXPECT_EQ(arr.sbTotalMemory(), uint32_t(arr.getCapacity()) * 4 + items);
    EXPECT_GT(items, 500u);
}
