#include "core/log/ZdLogger.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/core/PeerOutput.h"
#include "tests/core/StringTestSupport.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"

namespace {

std::string xmlOf(_zdLogger &log)
{
    StringBuffer sb;
    log.getXml(sb);
    return sb.getString();
}

std::string textOf(_zdLogger &log)
{
    StringBuffer sb;
    log.getText(sb);
    return sb.getString();
}

// The text of //path in the document, as xmllint reads it; fails the test when it is not well-formed.
std::string xmllintString(const std::string &xml, const std::string &xpath)
{
    TempFile file("log.xml");
    file.write(xml);
    const zdtest::CommandResult wf = zdtest::runCommand("xmllint --noout " + file.path + " 2>&1");
    EXPECT_EQ(wf.status, 0) << wf.out << "\n" << xml;
    zdtest::CommandResult r = zdtest::runCommand("xmllint --xpath 'string(" + xpath + ")' " + file.path + " 2>/dev/null");
    if (!r.out.empty() && r.out.back() == '\n')
        r.out.pop_back(); // xmllint ends its answer with a line feed
    return r.out;
}

} // namespace

TEST(ZdLoggerXml, ValuesNeedingCdataStayWellFormed)
{
    struct Case {
        const char *value;
        const char *rendered; // the element's text in the XML as written
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"cr\ronly", "cr\ronly"},
        {"a<b", "<![CDATA[a<b]]>"},
        {"x & y", "<![CDATA[x & y]]>"},
        {"line\nfeed\ttab", "<![CDATA[line\nfeed\ttab]]>"},
        {"end ]]> inside", "<![CDATA[end ]]]]><![CDATA[> inside]]>"},
        {"]]>]]>", "<![CDATA[]]]]><![CDATA[>]]]]><![CDATA[>]]>"},
        {"<![CDATA[already]]>", "<![CDATA[already]]>"},
        {"<![CDATA[a]]> & <b> ]]>", "<![CDATA[<![CDATA[a]]]]><![CDATA[> & <b> ]]]]><![CDATA[>]]>"},
    };
    for (const Case &c : cases) {
        _zdLogger log;
        log.enterContext("Method", true);
        log.logData("value", c.value);
        log.logInfo(c.value);
        log.leaveContext();
        const std::string xml = xmlOf(log);
        EXPECT_NE(xml.find(std::string("<value>") + c.rendered + "</value>\r\n"), std::string::npos) << xml;
        EXPECT_NE(xml.find(std::string("<info>") + c.rendered + "</info>\r\n"), std::string::npos) << xml;
        const std::string expectedText = std::string(c.value) == "<![CDATA[already]]>" ? "already" : c.value;
        std::string parsed = xmllintString(xml, "//value");
        // xmllint normalises CR in content to LF.
        std::string expectedParsed = expectedText;
        for (char &ch : expectedParsed)
            if (ch == '\r')
                ch = '\n';
        EXPECT_EQ(parsed, expectedParsed) << c.value;
    }
}

TEST(ZdLoggerXml, TagsAreCleanedAndEmptyTagsRefused)
{
    _zdLogger log;
    EXPECT_TRUE(log.logData("  my tag  ", "v"));
    EXPECT_FALSE(log.logData("   ", "v"));
    EXPECT_FALSE(log.logData(nullptr, "v"));
    EXPECT_TRUE(log.logData("nullValue", nullptr));
    EXPECT_EQ(xmlOf(log), "<ZandrelLog>\r\n  <my_tag>v</my_tag>\r\n  <nullValue>(NULL)</nullValue>\r\n</ZandrelLog>\r\n");
}

TEST(ZdLoggerTree, EmptyContextsVanishExceptUnderTheRoot)
{
    _zdLogger log;
    log.enterContext("Method", true);
    log.enterContext("empty", true);
    log.leaveContext();
    log.enterContext("kept", true);
    log.logInfo("inside");
    log.leaveContext();
    log.leaveContext();
    log.enterContext("EmptyMethod", true);
    log.leaveContext();
    log.leaveContext(); // never closes the root
    EXPECT_EQ(xmlOf(log), "<ZandrelLog>\r\n"
                          "  <Method>\r\n"
                          "    <kept>\r\n"
                          "      <info>inside</info>\r\n"
                          "    </kept>\r\n"
                          "  </Method>\r\n"
                          "  <EmptyMethod>\r\n"
                          "  </EmptyMethod>\r\n"
                          "</ZandrelLog>\r\n");
}

TEST(ZdLoggerTree, ContextHoldsAtMostTenThousandEntries)
{
    _zdLogger log;
    log.enterContext("Method", true);
    for (int i = 0; i < 10000; ++i)
        log.logInfo("x");
    log.logInfo("dropped");
    log.enterContext("droppedContext", true);
    log.logInfo("lands in Method, which is full");
    log.leaveContext(); // closes Method: the dropped context is not on the stack
    log.logInfo("at root");
    const std::string xml = xmlOf(log);
    EXPECT_EQ(xml.find("dropped"), std::string::npos);
    EXPECT_NE(xml.find("  </Method>\r\n  <info>at root</info>\r\n</ZandrelLog>"), std::string::npos);
}

TEST(ZdLoggerRender, TextAndHtmlForms)
{
    _zdLogger log;
    log.clearLog();
    EXPECT_EQ(textOf(log), "ZandrelLog:\r\n--ZandrelLog\r\n");

    log.enterContext("Download", true);
    log.logData("url", "http://h/?a=1&b=\"2\"");
    log.logError("bad <thing>");
    log.logRawText("<raw/>");
    log.leaveContext();
    EXPECT_EQ(textOf(log), "ZandrelLog:\r\n"
                           "  Download:\r\n"
                           "    url: http://h/?a=1&b=\"2\"\r\n"
                           "    bad <thing>\r\n"
                           "    <raw/>\r\n"
                           "  --Download\r\n"
                           "--ZandrelLog\r\n");
    StringBuffer html;
    html.append("stale text is replaced");
    log.getHtml(html);
    EXPECT_STREQ(html.getString(), "ZandrelLog:<blockquote>\r\n"
                                   "Download:<blockquote>\r\n"
                                   "url: http://h/?a=1&amp;b=&quot;2&quot;<br>\r\n"
                                   "bad &lt;thing&gt;<br>\r\n"
                                   "&lt;raw/&gt;<br>\r\n"
                                   "</blockquote>\r\n"
                                   "</blockquote>\r\n");
    const std::string xml = xmlOf(log);
    EXPECT_NE(xml.find("    <raw/>\r\n"), std::string::npos);
    xmllintString(xml, "/");
}

TEST(ZdLoggerRender, MillisecondsOnlyWhenVerboseAndNonZero)
{
    _zdLogger log;
    log.enterContext("quiet", true);
    log.logInfo("x");
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    log.leaveContext();
    EXPECT_EQ(xmlOf(log).find("ms="), std::string::npos);

    log.clearLog();
    log.m_verboseLogging = true;
    log.enterContext("timed", true);
    log.logInfo("x");
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    log.leaveContext();
    // Still open: its start tick must not show as a duration.
    log.enterContext("open", true);
    log.logInfo("y");
    const std::string xml = xmlOf(log);
    EXPECT_TRUE(containsShape(xml, "<timed ms=\"#\">")) << xml;
    EXPECT_NE(xml.find("<open>"), std::string::npos) << xml;
    EXPECT_TRUE(containsShape(textOf(log), "timed(#ms):"));
}

TEST(ZdLoggerDebugFile, OneLinePerEntryIndentedByDepth)
{
    TempFile file("debug.log");
    _zdLogger log;
    XString path;
    path.setFromUtf8(file.path.c_str());
    log.setDebugLogPath(path);
    XString got;
    log.getDebugLogPath(got);
    EXPECT_EQ(std::string(got.getUtf8()), file.path);

    log.enterContext("Method", true);
    log.logInfo("info line");
    log.logData(" some tag ", "value");
    log.enterContext("Inner", true);
    log.logError("oops");
    log.logRawText("<not-in-file/>");
    log.leaveContext();
    log.leaveContext();
    EXPECT_EQ(file.read(), "Method:\n"
                           "    info line\n"
                           "    some_tag: value\n"
                           "    Inner:\n"
                           "        oops\n"
                           "        (leaveContext)\n"
                           "    (leaveContext)\n");

    log.m_verboseLogging = true;
    log.enterContext("Slow", true);
    log.logInfo("x");
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    log.leaveContext();
    EXPECT_TRUE(endsWithShape(file.read(), "Slow:\n    x\n    (leaveContext #ms)\n"));

    XString none;
    log.setDebugLogPath(none);
    const std::string before = file.read();
    log.logInfo("not written");
    EXPECT_EQ(file.read(), before);
    EXPECT_NE(xmlOf(log).find("not written"), std::string::npos);
    log.getDebugLogPath(got);
    EXPECT_TRUE(got.isEmpty());
}

TEST(ZdLoggerFile, SaveXmlAndTakeEntries)
{
    TempFile file("saved.xml");
    _zdLogger log;
    log.enterContext("Saved", true);
    log.logInfo("line");
    log.leaveContext();
    EXPECT_TRUE(log.saveXml(nullptr, file.path.c_str()));
    EXPECT_EQ(file.read(), xmlOf(log));
    EXPECT_FALSE(log.saveXml(nullptr, "/nonexistent-dir/x.xml"));

    _zdLogger other;
    other.takeEntries(log);
    EXPECT_NE(xmlOf(other).find("<Saved>"), std::string::npos);
    EXPECT_EQ(xmlOf(log), "<ZandrelLog>\r\n</ZandrelLog>\r\n");
}

TEST(ZdLoggerQuiet, QuietLogKeepsNothingButStillClears)
{
    _zdLogger log;
    log.logInfo("before");
    log.m_quiet = true;
    EXPECT_TRUE(log.logError("e"));
    EXPECT_TRUE(log.logData("t", "v"));
    EXPECT_TRUE(log.enterContext("c", true));
    EXPECT_TRUE(log.leaveContext());
    EXPECT_NE(xmlOf(log).find("before"), std::string::npos);
    EXPECT_EQ(xmlOf(log).find("<c>"), std::string::npos);
    EXPECT_TRUE(log.clearLog());
    EXPECT_EQ(xmlOf(log).find("before"), std::string::npos);
}

TEST(ZdLoggerConcurrency, BackgroundWriterAndReader)
{
    _zdLogger log;
    log.enterContext("Task", true);
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            LogContextExitor ctx(log, "step");
            log.logData("i", "v");
        }
    });
    for (int i = 0; i < 50; ++i)
        xmlOf(log);
    writer.join();
    log.leaveContext();
    EXPECT_NE(xmlOf(log).find("<step>"), std::string::npos);
}
