/*
 * Tests the base class of the implementation objects through a small subclass whose one method
 * writes a log as real methods do. Calls on that object fill its last-call log, which the tests
 * read back as XML or text and compare with exact strings. The hosted flag, binding code and
 * language text are static and so shared by all objects, which is why the test that changes them
 * sets them back. References are counted by hand: a new object starts with one, and ClsRef, a
 * holder or an explicit releaseIfValid drops it.
 */
#include "core/objects/ClsBase.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "tests/core/PeerOutput.h"
#include "core/objects/ClsBaseHolder.h"
#include "core/buffers/DataBuffer.h"
#include "core/platform/Psdk.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"

namespace {

class SampleCls : public ClsBase {
public:
    // A public method as every implementation class writes it.
    bool Download(bool succeed)
    {
        // The context lives until the method returns, so the url item and the result line both
        // land inside the <Download> element.
        LogContextExitor ctx(*this, "Download");
        // The '<' in the value must be escaped in the XML; methodItemNames would fail on xmllint
        // if it were written raw.
        log().logData("url", "http://example.invalid/a?b<c");
        logSuccessFailure(succeed);
        return succeed;
    }
};

// Holds the reference a new implementation object comes with.
struct ClsRef {
    // Takes over the one reference from new, so the object is released even when an ASSERT leaves
    // the test early.
    SampleCls *p = new SampleCls();
    ~ClsRef() { ClsBase::releaseIfValid(p); }
};

// Returns a std::string copy, because the XString that holds the text dies with this function.
std::string lastXml(ClsBase &obj)
{
    XString x;
    obj.get_LastLogXml(x);
    return x.getUtf8();
}

// The tag names of the direct children of /ZandrelLog/<method>, in order.
std::vector<std::string> methodItemNames(const std::string &xml)
{
    // The process id keeps test processes that run at the same time from overwriting each other's
    // file.
    const std::string path = std::string(ZD_BINARY_DIR) + "/k2_method_" + std::to_string(getpid()) + ".xml";
    FILE *f = fopen(path.c_str(), "wb");
    fwrite(xml.data(), 1, xml.size(), f);
    fclose(f);
    // A log that is not well formed is reported here with xmllint's message, before the parser
    // below turns it into a puzzling list of names.
    const zdtest::CommandResult wf = zdtest::runCommand("xmllint --noout " + path + " 2>&1");
    EXPECT_EQ(wf.status, 0) << wf.out << xml;
    // getElementsByTagName('*')[0] is the first element below the root, which is the method's. The
    // nodeType test skips the whitespace text between its children, and each tag name is printed
    // on its own line.
    const zdtest::CommandResult r = zdtest::runCommand(std::string(ZD_PYTHON) +
                                 " -c \"import sys,xml.dom.minidom as m;d=m.parse(sys.argv[1]);"
                                 "[print(n.tagName) for n in d.documentElement.getElementsByTagName('*')[0].childNodes "
                                 "if n.nodeType==1]\" " + path);
    std::remove(path.c_str());
    std::vector<std::string> names;
    size_t start = 0;
    // Each newline ends one name, so "url\ninfo\n" gives two names and no empty one at the end.
    for (size_t nl; (nl = r.out.find('\n', start)) != std::string::npos; start = nl + 1)
        names.push_back(r.out.substr(start, nl - start));
    return names;
}

} // namespace

TEST(ClsBaseDefaults, NewObjectAndPropertyRules)
{
    ClsRef ref;
    SampleCls &obj = *ref.p;
    EXPECT_EQ(obj.refCount(), 1);
    EXPECT_EQ(obj.get_PercentScale(), 100);
    EXPECT_EQ(obj.get_HeartbeatIntervalMs(), 0);
    EXPECT_TRUE(obj.get_LastCallSucceeded());
    EXPECT_FALSE(obj.get_VerboseLogging());
    EXPECT_TRUE(obj.isValidObject());
    XString v;
    obj.get_Version(v);
    EXPECT_STREQ(v.getUtf8(), "2.1.0.17");

    // The two ends are treated differently: below 10 the value falls back to the default of 100,
    // while above 100000 it is cut to 100000. So 9 gives 100, not 10.
    const std::pair<int32_t, int32_t> scales[] = {{9, 100}, {10, 10}, {-4, 100}, {100000, 100000}, {100001, 100000}};
    for (auto [in, stored] : scales) {
        obj.put_PercentScale(in);
        EXPECT_EQ(obj.get_PercentScale(), stored) << in;
    }
    obj.put_VerboseLogging(true);
    EXPECT_TRUE(obj.get_VerboseLogging());
    XString s;
    EXPECT_FALSE(obj.toString(s));
}

TEST(ClsBaseMethodLog, MethodXmlStartsWithTheEnvironmentItems)
{
    auto *obj = new SampleCls();
    // An abort asked for before a call must not linger: Download is expected to clear the request.
    obj->put_AbortRequested(true);
    obj->Download(true);
    EXPECT_FALSE(obj->get_AbortRequested());
    const std::string xml = lastXml(*obj);
    // The order counts as well as the names. Five environment items come first, then what the
    // method logged itself, then its result.
    const std::vector<std::string> expected = {"DllDate", "ZandrelVersion", "Architecture", "Language",
                                               "VerboseLogging", "url", "info"};
    EXPECT_EQ(methodItemNames(xml), expected) << xml;
    // Indentation and CR LF line ends are part of the expected format, so the searches here
    // include them.
    EXPECT_NE(xml.find("    <DllDate>Aug 30 2017</DllDate>\r\n"), std::string::npos);
    EXPECT_NE(xml.find("<Architecture>Little Endian; 64-bit</Architecture>"), std::string::npos);
    EXPECT_NE(xml.find("<Language>Visual C++ 10.0 (32-bit)</Language>"), std::string::npos);
    EXPECT_NE(xml.find("<VerboseLogging>0</VerboseLogging>"), std::string::npos);
    EXPECT_NE(xml.find("<info>Success.</info>\r\n  </Download>\r\n</ZandrelLog>\r\n"), std::string::npos);

    obj->Download(false); // the log holds only the last call
    const std::string second = lastXml(*obj);
    EXPECT_EQ(second.find("Success."), std::string::npos);
    EXPECT_NE(second.find("<error>Failed.</error>"), std::string::npos);

    XString text;
    obj->get_LastLogText(text);
    // rfind with position 0 can match only at the start, which makes this a "starts with" check.
    EXPECT_EQ(std::string(text.getUtf8()).rfind("ZandrelLog:\r\n  Download:\r\n    DllDate: Aug 30 2017\r\n", 0), 0u);
    ClsBase::releaseIfValid(obj);
}

TEST(ClsBaseMethodLog, HostedEnvironmentAndLanguageText)
{
    ClsRef ref;
    SampleCls &obj = *ref.p;
    ClsBase::setHostedEnvironment(true);
    // Code 15 stands for Python 3.* in the expected texts. In a hosted environment that name moves
    // to an Environment item of its own and Language just says Hosted.
    ClsBase::setBindingCode(15);
    obj.logMethodResult("M", true);
    std::string xml = lastXml(obj);
    EXPECT_NE(xml.find("<Language>Hosted</Language>\r\n    <Environment>Windows Python 3.*</Environment>"),
              std::string::npos)
        << xml;
    ClsBase::setHostedEnvironment(false);
    // A language text wins over the binding code, which is still 15 here.
    ClsBase::setLanguageText("Rust");
    obj.logErrorInContext("E", "boom");
    xml = lastXml(obj);
    EXPECT_NE(xml.find("<Language>Rust</Language>"), std::string::npos);
    EXPECT_NE(xml.find("<error>boom</error>"), std::string::npos);
    // Null removes the text again, so the next log names the language by binding code.
    ClsBase::setLanguageText(nullptr);

    // The item is written now, while the code is still 15. The last check of this test therefore
    // finds Python 3.* although the code has changed twice since.
    obj.logLanguageSuffix("Lang", obj.log());
    ClsBase::setBindingCode(1);
    EXPECT_TRUE(ClsBase::bindingWantsCrlf());
    XString text;
    obj.get_LastLogText(text);
    // With a binding that wants CR LF, line ends that already have their CR must not be given a
    // second one.
    EXPECT_EQ(std::string(text.getUtf8()).find("\r\r"), std::string::npos);
    ClsBase::setBindingCode(0);
    EXPECT_FALSE(ClsBase::bindingWantsCrlf());
    EXPECT_NE(lastXml(obj).find("<Language>Lang Python 3.*</Language>"), std::string::npos);
}

TEST(ClsBaseMethodLog, ActiveXErrorsAndObjectArgs)
{
    ClsRef ref;
    SampleCls &obj = *ref.p;
    // Codes 0 to 4 have texts of their own; 9, outside that run, gets the general failure text.
    const std::pair<int, const char *> codes[] = {
        {0, "<SomethingAsync>"}, {1, "NULL argument."}, {2, "Cannot create CLS object."},
        {3, "Cannot get ActiveX Interface"}, {4, "Cannot get COM object."}, {9, "ActiveX Failure."}};
    for (auto [code, text] : codes) {
        obj.logActiveXError(code);
        EXPECT_NE(lastXml(obj).find(text), std::string::npos) << code;
    }
    _zdLogger log;
    log.enterContext("Caller", true);
    log.enterContext("Inner", true);
    // A refused argument logs the error and also closes the innermost context. That is why "after"
    // appears beside Inner and not in it, and why a caller must not leave that context again after
    // a false.
    EXPECT_FALSE(ClsBase::checkObjectArg(nullptr, log));
    log.logInfo("after");
    StringBuffer sb;
    log.getXml(sb);
    EXPECT_NE(std::string(sb.getString()).find("<error>Invalid Zandrel object arg.</error>\r\n    </Inner>\r\n    <info>after"),
              std::string::npos)
        << sb.getString();
    EXPECT_TRUE(ClsBase::checkObjectArg(&obj, log));
}

TEST(ClsBaseFiles, SaveLastLogXmlAndDebugPath)
{
    ClsRef ref;
    SampleCls &obj = *ref.p;
    obj.Download(true);
    // A path of blanks counts as no path, so nothing is saved.
    XString blanks;
    blanks.setFromUtf8("   ");
    EXPECT_FALSE(obj.saveLastLogXml(blanks));

    const std::string path = std::string(ZD_BINARY_DIR) + "/k2_last_" + std::to_string(getpid()) + ".xml";
    // Blanks around a path are trimmed: the file is opened below under the name without them.
    XString padded;
    padded.setFromUtf8((" " + path + " ").c_str());
    EXPECT_TRUE(obj.saveLastLogXml(padded));
    FILE *f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    std::remove(path.c_str());

    XString dbg;
    dbg.setFromUtf8(path.c_str());
    obj.put_DebugLogPath(dbg);
    XString got;
    obj.get_DebugLogPath(got);
    EXPECT_EQ(std::string(got.getUtf8()), path);
    // The saved file was removed above, so one at this path now can come only from the debug log
    // of this call.
    obj.Download(true);
    f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    std::remove(path.c_str());
    obj.put_DebugLogPath(XString());
    // got still holds the old path, so an empty result also shows that the getter replaces the
    // content and does not append.
    obj.get_DebugLogPath(got);
    EXPECT_TRUE(got.isEmpty());
}

TEST(ClsBaseCharset, CodePageBytesToString)
{
    // Zero clears a code page that an earlier test may have set for the whole process.
    PsdkWin32::setAnsiCodePage(0);
    ClsRef ref;
    SampleCls &obj = *ref.p;
    LogNull log;
    DataBuffer bytes;
    // 0xE9 is e-acute in code page 1252, which is C3 A9 in UTF-8.
    bytes.appendChar(0xE9);
    XString out;
    EXPECT_TRUE(obj.codePageBytesToString(1252, bytes, out, log));
    EXPECT_STREQ(out.getUtf8(), "\xC3\xA9");
    DataBuffer utf8;
    utf8.appendStr("\xED\x95\x9C");
    // The conversion appends: out keeps the first character and gains the three bytes of the
    // second.
    EXPECT_TRUE(obj.codePageBytesToString(65001, utf8, out, log));
    EXPECT_STREQ(out.getUtf8(), "\xC3\xA9\xED\x95\x9C");
}

TEST(ClsBaseHolderTest, ReferencesAreCountedOnce)
{
    auto *a = new SampleCls();
    auto *b = new SampleCls();
    {
        _clsBaseHolder holder;
        holder.setClsRef(a);
        EXPECT_EQ(a->refCount(), 2);
        // Setting the object already held must not add a second reference, nor drop the one in
        // place.
        holder.setClsRef(a);
        EXPECT_EQ(a->refCount(), 2);
        holder.takeCls(b); // releases a's held reference, takes over b's
        EXPECT_EQ(a->refCount(), 1);
        EXPECT_EQ(holder.getCls(), b);
        // The holder now owns the only reference to b. Without this one b would be deleted at the
        // end of the block and the count read below would touch freed memory.
        b->addRef();
    }
    EXPECT_EQ(b->refCount(), 1);
    ClsBase::releaseIfValid(a);
    ClsBase::releaseIfValid(b);
    // The hook count runs on through the whole process, so the test compares it with an earlier
    // reading and not with zero.
    const uint32_t hooks = Psdk::corruptObjectHookCount();
    ClsBase::releaseIfValid(nullptr);
    EXPECT_EQ(Psdk::corruptObjectHookCount(), hooks);
}
